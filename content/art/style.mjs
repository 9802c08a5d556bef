// Shape helpers for our own drawings, in the look of OpenMoji: a 72-unit square, flat fills from its
// palette, one 2-unit black line round every shape. Each shape carries its own line, so shapes drawn
// later cover the lines of those behind them, and turning every fill white gives the outline drawing
// with closed insides. Black details (eyes, seeds) go in "line" groups so that they stay black.

export const C = {
  white: '#FFFFFF', lgrey: '#D0CFCE', grey: '#9B9B9A', dgrey: '#3F3F3F', black: '#000000',
  red: '#EA5A47', dred: '#D22F27', orange: '#F4AA41', dorange: '#E27022',
  yellow: '#FCEA2B', gold: '#F1B31C', lime: '#B1CC33', green: '#5C9E31',
  lblue: '#92D3F5', blue: '#61B2E4', dblue: '#1E50A0', lpurple: '#B399C8', purple: '#8967AA',
  brown: '#A57939', dbrown: '#6A462F', pink: '#FFA7C0', skin: '#FADCBC', tan: '#DEBB90',
  cream: '#FFF3D6', sand: '#E9C98F', mint: '#C6E8B4', rose: '#E67A94',
};

const LINE = 'stroke="#000000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"';
const n = (v) => (Math.round(v * 100) / 100).toString();

export const path = (d, fill) => `<path d="${d}" fill="${fill}" ${LINE}/>`;
export const line = (d) => `<path d="${d}" fill="none" ${LINE}/>`;
export const circle = (cx, cy, r, fill) => `<circle cx="${n(cx)}" cy="${n(cy)}" r="${n(r)}" fill="${fill}" ${LINE}/>`;
export const ellipse = (cx, cy, rx, ry, fill, rot = 0) =>
  `<ellipse cx="${n(cx)}" cy="${n(cy)}" rx="${n(rx)}" ry="${n(ry)}" fill="${fill}"${rot ? ` transform="rotate(${rot} ${n(cx)} ${n(cy)})"` : ''} ${LINE}/>`;
export const rect = (x, y, w, h, fill, rx = 0) =>
  `<rect x="${n(x)}" y="${n(y)}" width="${n(w)}" height="${n(h)}"${rx ? ` rx="${n(rx)}"` : ''} fill="${fill}" ${LINE}/>`;
export const poly = (pts, fill) => `<polygon points="${pts.map(([x, y]) => `${n(x)},${n(y)}`).join(' ')}" fill="${fill}" ${LINE}/>`;
export const g = (transform, ...items) => `<g transform="${transform}">${items.flat().join('')}</g>`;

// Black marks that must stay black in the outline too.
let marks = 0;
export const black = (...items) => `<g id="line-${++marks}">${items.flat().join('')}</g>`;
export const dot = (cx, cy, r = 1.6) => black(`<circle cx="${n(cx)}" cy="${n(cy)}" r="${n(r)}" fill="#000000"/>`);
export const blackPath = (d) => black(`<path d="${d}" fill="#000000" stroke="none"/>`);

export function svg(...items) {
  marks = 0;
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 72 72" width="72" height="72">\n${items.flat().join('\n')}\n</svg>\n`;
}

// Points on a circle, for stars, flowers and wheels.
export const around = (cx, cy, r, k, start = -90) =>
  Array.from({ length: k }, (_, i) => [cx + r * Math.cos(((start + (360 * i) / k) * Math.PI) / 180), cy + r * Math.sin(((start + (360 * i) / k) * Math.PI) / 180)]);

// A flat patch of colour without a line (texture, highlights); white in the outline.
export const spot = (cx, cy, r, fill) => `<circle cx="${n(cx)}" cy="${n(cy)}" r="${n(r)}" fill="${fill}"/>`;
export const patch = (d, fill) => `<path d="${d}" fill="${fill}"/>`;
