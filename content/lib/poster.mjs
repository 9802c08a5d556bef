// Poem posters: the poem (title, dynasty and poet, its lines) set large on a white card, and the
// poem's scene below it as the illustration. Text widths are exact because the font is monospaced
// and every character of the poems is a full-width one (1 em).
import { escapeXml, placed, svgDocument, svgText, whitened } from './openmoji.mjs';
import { POSTER_FONT } from './fonts.mjs';

const INK = { title: '#3b2614', poet: '#6b4f33', line: '#241708', card: '#8c6b47' };
const CARD_INSET = 36;
const SIDE = 70; // text keeps this far from the poster's sides
const TOP = 96; // top of the title's em box
const BOTTOM = 48;
const MIN_SCENE = 260;
const PITCH = 1.5; // line distance in ems
const SCENE_ASPECT = 1030 / 1364; // the scenes are laid out on the poster's own canvas

export function poetLine(poem) {
  return `〔${poem.dynasty}〕${poem.author}`;
}

const chars = (s) => [...s].length;

// Where everything goes: text items with their em boxes (left, top, right, bottom), the card and the scene box.
export function posterLayout(poem, width, height) {
  const room = width - 2 * SIDE;
  const titleSize = Math.min(100, Math.floor(room / chars(poem.title)));
  const poetSize = 44;
  const longest = Math.max(...poem.lines.map(chars));
  const n = poem.lines.length;
  // Title, gap, poet, gap, lines, gap to the card's edge, gap, scene, bottom.
  const fixed = TOP + titleSize + 30 + poetSize + 54 + 40 + CARD_INSET + BOTTOM;
  const byHeight = Math.floor((height - fixed - MIN_SCENE) / ((n - 1) * PITCH + 1));
  const lineSize = Math.min(88, titleSize, Math.floor(room / longest), byHeight);
  const item = (role, text, top, size) => {
    const w = chars(text) * size;
    return { role, text, size, x: width / 2, baseline: top + size * 0.88, box: [width / 2 - w / 2, top, width / 2 + w / 2, top + size] };
  };
  const items = [item('title', poem.title, TOP, titleSize)];
  let y = TOP + titleSize + 30;
  items.push(item('poet', poetLine(poem), y, poetSize));
  y += poetSize + 54;
  poem.lines.forEach((line, i) => items.push(item('line', line, y + i * PITCH * lineSize, lineSize)));
  const textBottom = y + ((n - 1) * PITCH + 1) * lineSize;
  const card = [CARD_INSET, CARD_INSET, width - CARD_INSET, textBottom + 40];
  const sceneTop = card[3] + 24;
  const scene = [SIDE - 10, sceneTop, width - SIDE + 10, height - BOTTOM];
  return { items, card, scene, lineSize };
}

// The scene keeps its vertical composition; a box wider than the canvas's shape spreads it sideways,
// so the pictures are drawn a little larger than the height alone allows and kept inside the box.
function sceneInBox(items, [x0, y0, x1, y1]) {
  const w = x1 - x0;
  const h = y1 - y0;
  const unit = Math.min(w, 1.2 * h * SCENE_ASPECT);
  const clamp = (v, lo, hi) => Math.min(Math.max(v, lo), hi);
  return items.map((it) => {
    const px = Math.min(it.size * unit, w, h);
    const cx = clamp(x0 + it.x * w, x0 + px / 2, x1 - px / 2);
    const cy = clamp(y0 + it.y * h, y0 + px / 2, y1 - px / 2);
    return placed(whitened(svgText(it.hex, 'color')), cx - px / 2, cy - px / 2, px, it.mirror);
  }).join('');
}

export function posterSvg(poem, sceneItems, width, height) {
  const { items, card, scene } = posterLayout(poem, width, height);
  const [cx0, cy0, cx1, cy1] = card;
  const parts = [`<rect x="${cx0}" y="${cy0}" width="${cx1 - cx0}" height="${cy1 - cy0}" rx="28" fill="#ffffff" stroke="${INK.card}" stroke-width="3"/>`];
  for (const it of items) {
    const weight = it.role === 'title' ? 'bold' : 'normal';
    parts.push(`<text x="${it.x}" y="${it.baseline.toFixed(1)}" font-family="${POSTER_FONT}" font-size="${it.size}" font-weight="${weight}" fill="${INK[it.role]}" text-anchor="middle" data-role="${it.role}">${escapeXml(it.text)}</text>`);
  }
  if (sceneItems) parts.push(sceneInBox(sceneItems, scene));
  return svgDocument(width, height, parts.join(''));
}

// Every character the posters of these poems draw, for the font check.
export function posterText(poems) {
  return poems.map((p) => [p.title, poetLine(p), ...p.lines].join('')).join('');
}
