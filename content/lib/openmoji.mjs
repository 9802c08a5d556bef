// Picture access: the OpenMoji catalogue and its two SVG sets, the named pictures, and the picture expressions of our tables.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);

export function openmojiDir() {
  return path.dirname(require.resolve('openmoji/package.json'));
}

export function openmojiVersion() {
  return JSON.parse(fs.readFileSync(path.join(openmojiDir(), 'package.json'), 'utf8')).version;
}

let catalogue = null;
export function loadCatalogue() {
  if (!catalogue) {
    const data = JSON.parse(fs.readFileSync(path.join(openmojiDir(), 'data', 'openmoji.json'), 'utf8'));
    catalogue = new Map(data.map((e) => [e.hexcode, e]));
  }
  return catalogue;
}

export function annotationOf(hex) {
  const e = loadCatalogue().get(hex);
  return e ? e.annotation : null;
}

// Key-style name of an annotation: "man: bald" -> "man-bald", "one o’clock" -> "one-oclock".
export function slugOf(text) {
  return text
    .toLowerCase()
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[’'.]/g, '')
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-|-$/g, '');
}

const HEX = /^[0-9A-F]{4,6}(-[0-9A-F]{4,6})*$/;
const NAMED = /^(icon|clip|draw):([a-z0-9][a-z0-9_./-]*)$/;

// Where named pictures come from: OpenMoji drawings of the Iconify set that the openmoji package lacks,
// Debian's public-domain openclipart-svg, and our own drawings in content/drawings.
export const OPENCLIPART_DIR = process.env.MIRELO_OPENCLIPART || '/usr/share/openclipart/svg';
export const drawingsDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'drawings');

let iconify = null;
function iconifySet() {
  if (!iconify) iconify = JSON.parse(fs.readFileSync(require.resolve('@iconify-json/openmoji/icons.json'), 'utf8'));
  return iconify;
}

export function iconifyVersion() {
  return JSON.parse(fs.readFileSync(require.resolve('@iconify-json/openmoji/package.json'), 'utf8')).version;
}

function namedFile(kind, name) {
  if (name.split('/').includes('..')) throw new Error(`bad picture name "${kind}:${name}"`);
  return kind === 'clip' ? path.join(OPENCLIPART_DIR, name) : path.join(drawingsDir, `${name}.svg`);
}

// One picture of an expression: an OpenMoji hexcode, or "icon:NAME" (Iconify OpenMoji),
// "clip:PATH" (openclipart, relative to its svg folder) or "draw:NAME" (content/drawings/NAME.svg).
function checkPart(p, expr) {
  if (HEX.test(p)) {
    if (!loadCatalogue().has(p)) throw new Error(`unknown OpenMoji picture ${p}`);
    return;
  }
  const m = NAMED.exec(p);
  if (!m) throw new Error(`bad picture expression "${expr}"`);
  const [, kind, name] = m;
  if (kind === 'icon') {
    if (!iconifySet().icons[name]) throw new Error(`unknown Iconify OpenMoji picture ${name}`);
  } else if (!fs.existsSync(namedFile(kind, name))) {
    throw new Error(`missing picture file for ${p}`);
  }
}

// A picture expression: "PART" (one picture), "PART+PART" (second one as a corner badge),
// optionally followed by "#TEXT" (a short label drawn over the lower part). Empty = no picture.
export function parsePicture(expr) {
  const s = (expr || '').trim();
  if (!s) return null;
  const [pics, label] = s.split('#');
  const parts = pics.split('+');
  if (parts.length > 2) throw new Error(`bad picture expression "${expr}"`);
  for (const p of parts) checkPart(p, expr);
  return { base: parts[0], badge: parts[1] || null, label: label || null };
}

// The source file of a picture part, when it has one (iconify pictures live in one JSON file).
export function partFile(part, set = 'color') {
  if (HEX.test(part)) return path.join(openmojiDir(), set, 'svg', `${part}.svg`);
  const [, kind, name] = NAMED.exec(part);
  return kind === 'icon' ? null : namedFile(kind, name);
}

// Only OpenMoji pictures and our own drawings have a line form; the others are colour only.
export function hasOutline(part) {
  return HEX.test(part) || part.startsWith('draw:');
}

// Editor metadata of openclipart files uses namespaces our composed documents do not declare.
function cleanClip(svg) {
  return svg
    .replace(/<\?xml[^>]*\?>|<!DOCTYPE[^>]*(\[[\s\S]*?\])?\s*>|<!--[\s\S]*?-->/g, '')
    .replace(/<metadata[\s\S]*?<\/metadata>/g, '')
    .replace(/<([a-zA-Z]+):([a-zA-Z-]+)\b[^>]*\/>/g, '')
    .replace(/<([a-zA-Z]+):([a-zA-Z-]+)\b[\s\S]*?<\/\1:\2>/g, '')
    .replace(/\s(?!xlink:href)[a-zA-Z]+:[a-zA-Z-]+="[^"]*"/g, '')
    .replace(/\s[a-zA-Z:-]+="&[a-zA-Z_]+;"/g, '');
}

export function svgText(part, set) {
  if (HEX.test(part)) return fs.readFileSync(partFile(part, set), 'utf8');
  const [, kind, name] = NAMED.exec(part);
  if (set !== 'color' && kind !== 'draw') throw new Error(`${part} has no line drawing`);
  if (kind === 'icon') {
    const icons = iconifySet();
    const w = icons.icons[name].width || icons.width || 72;
    const h = icons.icons[name].height || icons.height || 72;
    return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${w} ${h}">${icons.icons[name].body}</svg>`;
  }
  const text = fs.readFileSync(namedFile(kind, name), 'utf8');
  if (kind === 'clip') return cleanClip(text);
  // Every shape of our drawings carries its own black line, so the lines alone give the outline.
  return set !== 'color' ? lineDrawing(text, `lines-${name}`) : text;
}

// The root viewBox of a picture (openclipart files often give only width and height).
export function viewBoxOf(svg) {
  const root = svg.slice(svg.indexOf('<svg'), svg.indexOf('>', svg.indexOf('<svg')) + 1);
  const vb = /viewBox="([^"]+)"/.exec(root);
  if (vb) return vb[1].trim().split(/[\s,]+/).map(Number);
  const num = (a) => Number((new RegExp(`\\s${a}="([0-9.]+)`).exec(root) || [])[1]);
  const w = num('width');
  const h = num('height');
  return w > 0 && h > 0 ? [0, 0, w, h] : [0, 0, 72, 72];
}

// Inner markup of an OpenMoji SVG (everything inside the root element).
function inner(svg) {
  const open = svg.indexOf('>', svg.indexOf('<svg')) + 1;
  return svg.slice(open, svg.lastIndexOf('</svg>'));
}

// Colour picture turned into a line drawing with white insides: every fill outside the line
// groups becomes white, so enclosed areas are white while the outside stays transparent.
export function whitened(svg) {
  return recoloured(svg, '#FFFFFF', '#000000', null);
}

// Walks the tags of a picture: fills and strokes outside the "line" groups get `fill` and `stroke`,
// those inside them get `mark` (null keeps them as they are).
function recoloured(svg, fill, stroke, mark) {
  let depth = 0;
  let lineDepth = -1;
  return svg.replace(/<\/g>|<g\b[^>]*>|<[a-zA-Z][^>]*>/g, (tag) => {
    if (tag === '</g>') {
      if (lineDepth === depth) lineDepth = -1;
      depth -= 1;
      return tag;
    }
    if (tag.startsWith('<g')) {
      depth += 1;
      if (lineDepth < 0 && /id="line/.test(tag)) lineDepth = depth;
    }
    if (lineDepth >= 0) {
      if (!mark) return tag;
      return tag.replace(/fill="(?!none)[^"]*"/g, `fill="${mark}"`).replace(/stroke="(?!none)[^"]*"/g, `stroke="${mark}"`);
    }
    return tag.replace(/fill="(?!none)[^"]*"/g, `fill="${fill}"`).replace(/stroke="(?!none)[^"]*"/g, `stroke="${stroke}"`);
  });
}

// The outline of one of our drawings as the sheets want it: black lines on a transparent ground, insides
// transparent too (the pattern sheet fills them with a colour). Shapes still hide the lines behind them:
// the drawing itself, with fills black and lines white, is the mask through which black shows.
export function lineDrawing(svg, id) {
  const [vx, vy, vw, vh] = viewBoxOf(svg);
  const mask = recoloured(inner(svg), '#000000', '#FFFFFF', '#FFFFFF');
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="${vx} ${vy} ${vw} ${vh}" width="${vw}" height="${vh}">` +
    `<defs><mask id="${id}" maskUnits="userSpaceOnUse" x="${vx}" y="${vy}" width="${vw}" height="${vh}">${mask}</mask></defs>` +
    `<rect x="${vx}" y="${vy}" width="${vw}" height="${vh}" fill="#000000" mask="url(#${id})"/></svg>\n`
  );
}

// A line that closes an outline: a band along the inside edge of the colour picture's silhouette,
// drawn black over the line drawing. Where the drawing has a line there, the band lies under it;
// where the line stops short (a stem, a tail, a coloured area with no line), the band closes it.
export function closingBand(colourSvg, id, width = 1.5) {
  const body = inner(colourSvg);
  const paint = (colour) => `<g fill="${colour}">${body.replace(/fill="(?!none)[^"]*"/g, `fill="${colour}"`).replace(/stroke="(?!none)[^"]*"/g, `stroke="${colour}"`)}</g>`;
  const [vx, vy, vw, vh] = viewBoxOf(colourSvg);
  return (
    `<defs><filter id="${id}-in" x="-10%" y="-10%" width="120%" height="120%"><feMorphology operator="erode" radius="${width}"/></filter>` +
    `<mask id="${id}" maskUnits="userSpaceOnUse" x="${vx}" y="${vy}" width="${vw}" height="${vh}">${paint('#FFFFFF')}<g filter="url(#${id}-in)">${paint('#000000')}</g></mask></defs>` +
    `<rect x="${vx}" y="${vy}" width="${vw}" height="${vh}" fill="#000000" mask="url(#${id})"/>`
  );
}

/** The outline document with a closing band added over it. */
export function withClosingBand(outlineSvg, colourSvg) {
  const end = outlineSvg.lastIndexOf('</svg>');
  return outlineSvg.slice(0, end) + closingBand(colourSvg, 'closing') + outlineSvg.slice(end);
}

// One picture placed in a box: x, y = top-left, size in the same units as the canvas.
export function placed(markup, x, y, size, mirror = false) {
  const body = inner(markup);
  const [vx, vy, vw, vh] = viewBoxOf(markup);
  const flip = mirror ? ` transform="translate(${2 * vx + vw} 0) scale(-1 1)"` : '';
  return `<svg x="${x}" y="${y}" width="${size}" height="${size}" viewBox="${vx} ${vy} ${vw} ${vh}"><g${flip}>${body}</g></svg>`;
}

export function svgDocument(width, height, body) {
  return `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}">${body}</svg>\n`;
}

// The SVG of a picture expression in one set ("color" or "black"), on a 72-unit square.
export function pictureSvg(pic, set) {
  let body;
  if (!pic.badge) {
    // Clip art runs to its edges; OpenMoji and our drawings keep a margin of their own.
    body = pic.base.startsWith('clip:') ? placed(svgText(pic.base, set), 4, 4, 64) : placed(svgText(pic.base, set), 0, 0, 72);
  } else {
    // Main picture a little smaller and to the upper left, badge in the lower right corner.
    body = placed(svgText(pic.base, set), 0, 0, 60) + placed(svgText(pic.badge, set), 37, 37, 35);
  }
  if (pic.label) {
    // A white card over the middle keeps the label clear of the picture's own details.
    body +=
      `<rect x="19" y="26" width="34" height="30" rx="3" fill="#FFFFFF"/>` +
      `<text x="36" y="50" font-family="LXGW WenKai Mono, LXGW WenKai, sans-serif" font-size="26" ` +
      `text-anchor="middle" fill="#000000">${escapeXml(pic.label)}</text>`;
  }
  return svgDocument(72, 72, body);
}

export function escapeXml(s) {
  return s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}
