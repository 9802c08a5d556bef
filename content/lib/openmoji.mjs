// OpenMoji access: the catalogue, the two SVG sets, and the picture expressions of our tables.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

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

// A picture expression: "HEX" (one picture), "HEX+HEX" (second one as a corner badge),
// optionally followed by "#TEXT" (a short label drawn over the lower part). Empty = no picture.
export function parsePicture(expr) {
  const s = (expr || '').trim();
  if (!s) return null;
  const [pics, label] = s.split('#');
  const parts = pics.split('+');
  if (parts.length > 2 || !parts.every((p) => HEX.test(p))) throw new Error(`bad picture expression "${expr}"`);
  for (const p of parts) if (!loadCatalogue().has(p)) throw new Error(`unknown OpenMoji picture ${p}`);
  return { base: parts[0], badge: parts[1] || null, label: label || null };
}

export function svgText(hex, set) {
  return fs.readFileSync(path.join(openmojiDir(), set, 'svg', `${hex}.svg`), 'utf8');
}

// Inner markup of an OpenMoji SVG (everything inside the root element).
function inner(svg) {
  const open = svg.indexOf('>', svg.indexOf('<svg')) + 1;
  return svg.slice(open, svg.lastIndexOf('</svg>'));
}

// Colour picture turned into a line drawing with white insides: every fill outside the line
// groups becomes white, so enclosed areas are white while the outside stays transparent.
export function whitened(svg) {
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
    if (lineDepth >= 0) return tag;
    return tag
      .replace(/fill="(?!none)[^"]*"/g, 'fill="#FFFFFF"')
      .replace(/stroke="(?!none)[^"]*"/g, 'stroke="#000000"');
  });
}

// One picture placed in a box: x, y = top-left, size in the same units as the canvas.
export function placed(markup, x, y, size, mirror = false) {
  const body = inner(markup);
  const flip = mirror ? ` transform="translate(72 0) scale(-1 1)"` : '';
  return `<svg x="${x}" y="${y}" width="${size}" height="${size}" viewBox="0 0 72 72"><g${flip}>${body}</g></svg>`;
}

export function svgDocument(width, height, body) {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}">${body}</svg>\n`;
}

// The SVG of a picture expression in one set ("color" or "black"), on a 72-unit square.
export function pictureSvg(pic, set) {
  let body;
  if (!pic.badge) {
    body = placed(svgText(pic.base, set), 0, 0, 72);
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
