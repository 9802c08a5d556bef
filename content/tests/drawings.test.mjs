// Our own drawings: in the pack's grid, used by the tables, and with outlines a flood fill cannot leak out of.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { contentDir, loadTables } from '../lib/tables.mjs';
import { drawingsDir, svgText, whitened } from '../lib/openmoji.mjs';
import { decodePng } from '../lib/png.mjs';

const names = fs.readdirSync(drawingsDir).filter((f) => f.endsWith('.svg')).map((f) => f.slice(0, -4)).sort();
const SIZE = 144;

function render(svg) {
  const res = spawnSync('rsvg-convert', ['-w', String(SIZE), '-h', String(SIZE)], { input: svg, maxBuffer: 1 << 26 });
  assert.equal(res.status, 0, String(res.stderr));
  return decodePng(res.stdout);
}

// Paint-bucket from every border pixel over everything that is not line; returns how many white
// inside pixels it reached and how many there are.
export function leak(png) {
  const { width: w, height: h, pixels } = png;
  const at = (i) => [pixels[i * 4], pixels[i * 4 + 1], pixels[i * 4 + 2], pixels[i * 4 + 3]];
  const isLine = (i) => {
    const [r, g, b, a] = at(i);
    return a > 100 && r + g + b < 3 * 120;
  };
  const isWhite = (i) => {
    const [r, g, b, a] = at(i);
    return a > 200 && r > 200 && g > 200 && b > 200;
  };
  const seen = new Uint8Array(w * h);
  const stack = [];
  for (let x = 0; x < w; x += 1) stack.push(x, (h - 1) * w + x);
  for (let y = 0; y < h; y += 1) stack.push(y * w, y * w + w - 1);
  let reached = 0;
  while (stack.length) {
    const i = stack.pop();
    if (seen[i] || isLine(i)) continue;
    seen[i] = 1;
    if (isWhite(i)) reached += 1;
    const x = i % w;
    if (x > 0) stack.push(i - 1);
    if (x < w - 1) stack.push(i + 1);
    if (i >= w) stack.push(i - w);
    if (i < w * (h - 1)) stack.push(i + w);
  }
  let white = 0;
  for (let i = 0; i < w * h; i += 1) if (isWhite(i)) white += 1;
  return { reached, white };
}

test('the leak check itself: a closed ring holds the fill, a ring with a gap does not', () => {
  const doc = (d) => `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 72 72"><path d="${d}" fill="#FFFFFF" stroke="#000000" stroke-width="2"/></svg>`;
  const closed = leak(render(doc('M16 16h40v40h-40z')));
  assert.ok(closed.white > 4000 && closed.reached === 0, JSON.stringify(closed));
  const open = leak(render(doc('M16 16h40v40h-40v-18').replace('fill="#FFFFFF"', 'fill="#FFFFFF" stroke-linecap="butt"').replace('/>', '/>') + ''));
  // The open path is still filled white, but its line leaves a gap on the left side.
  assert.ok(open.reached > open.white * 0.5, JSON.stringify(open));
});

test('every drawing sits on the 72-unit grid with 2-unit black lines', () => {
  assert.ok(names.length > 0);
  for (const name of names) {
    const svg = fs.readFileSync(path.join(drawingsDir, `${name}.svg`), 'utf8');
    assert.match(svg, /^<svg xmlns="http:\/\/www.w3.org\/2000\/svg" viewBox="0 0 72 72"/, name);
    for (const m of svg.matchAll(/stroke-width="([0-9.]+)"/g)) assert.equal(m[1], '2', name);
    for (const m of svg.matchAll(/stroke="(#[0-9A-Fa-f]{6})"/g)) assert.equal(m[1], '#000000', name);
    assert.doesNotMatch(svg, /<(image|text|script|linearGradient|radialGradient|filter)\b|href=/, `${name}: flat shapes only`);
  }
});

test('every outline is closed: a flood fill from the border reaches no inside', () => {
  const faults = [];
  const check = (ok, text) => ok || faults.push(text);
  for (const name of names) {
    const outline = render(whitened(fs.readFileSync(path.join(drawingsDir, `${name}.svg`), 'utf8')));
    const { reached, white } = leak(outline);
    check(white > SIZE * SIZE * 0.02, `${name}: almost no inside (${white} px)`);
    check(reached <= white * 0.01, `${name}: the fill leaks into ${reached} of ${white} inside pixels`);
    // The colour picture is what the outline shows, filled.
    const colour = render(svgText(`draw:${name}`, 'color'));
    let opaque = 0;
    for (let i = 3; i < colour.pixels.length; i += 4) if (colour.pixels[i] > 200) opaque += 1;
    check(opaque >= white, `${name}: colour ${opaque} px, outline inside ${white} px`);
  }
  assert.deepEqual(faults, []);
});

test('every drawing is used by the tables, and every draw: part names a drawing', () => {
  const used = new Set();
  for (const rows of [loadTables().flashcard, loadTables().outline]) {
    for (const r of rows) for (const m of r.picture.matchAll(/draw:([a-z0-9-]+)/g)) used.add(m[1]);
  }
  assert.deepEqual(names.filter((n) => !used.has(n)), []);
  assert.deepEqual([...used].filter((n) => !names.includes(n)), []);
});
