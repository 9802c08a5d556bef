// Our own drawings: in the pack's grid, used by the tables, and with outlines a flood fill cannot leak out of.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import crypto from 'node:crypto';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { contentDir, loadTables } from '../lib/tables.mjs';
import { drawingsDir, lineDrawing, svgText, whitened } from '../lib/openmoji.mjs';
import { renderAll as renderAllAt, renderOne } from './render.mjs';

const names = fs.readdirSync(drawingsDir).filter((f) => f.endsWith('.svg')).map((f) => f.slice(0, -4)).sort();
const SIZE = 144;

const render = (svg) => renderOne(svg, SIZE);
const renderAll = (svgs) => renderAllAt(svgs, SIZE);

// Drawings that passed the outline check, by a hash of everything the check reads: the drawing,
// its outline, this file, the libraries and the renderer's version. Kept in the build folder
// (MIRELO_TEST_CACHE), so a run checks again only the drawings that changed.
const here = path.dirname(fileURLToPath(import.meta.url));
function checkerHash() {
  const h = crypto.createHash('sha256');
  for (const f of [fileURLToPath(import.meta.url), path.join(here, 'render.mjs'), path.join(here, '../lib/openmoji.mjs'), path.join(here, '../lib/png.mjs')]) h.update(fs.readFileSync(f));
  h.update(String(spawnSync('rsvg-convert', ['--version']).stdout));
  if (process.env.MIRELO_RASTERISER) h.update(fs.readFileSync(process.env.MIRELO_RASTERISER));
  return h.digest('hex');
}
function passCache(name) {
  const dir = process.env.MIRELO_TEST_CACHE;
  if (!dir) return { has: () => false, save: () => {} };
  const file = path.join(dir, `${name}.json`);
  let known = new Set();
  try {
    known = new Set(JSON.parse(fs.readFileSync(file, 'utf8')));
  } catch {
    // no cache yet, or a broken one: everything is checked
  }
  return {
    has: (key) => known.has(key),
    save: (keys) => {
      fs.mkdirSync(dir, { recursive: true });
      const tmp = `${file}.${process.pid}`;
      fs.writeFileSync(tmp, JSON.stringify([...keys].sort()));
      fs.renameSync(tmp, file);
    },
  };
}

// Paint-bucket from every border pixel through the transparent pixels of a line drawing, as the pattern
// sheet does before it colours the insides. `inside` marks the pixels that belong inside a shape.
export function leak(png, inside) {
  const { width: w, height: h, pixels } = png;
  const clear = (i) => pixels[i * 4 + 3] < 32;
  const seen = new Uint8Array(w * h);
  const stack = [];
  for (let x = 0; x < w; x += 1) stack.push(x, (h - 1) * w + x);
  for (let y = 0; y < h; y += 1) stack.push(y * w, y * w + w - 1);
  while (stack.length) {
    const i = stack.pop();
    if (seen[i] || !clear(i)) continue;
    seen[i] = 1;
    const x = i % w;
    if (x > 0) stack.push(i - 1);
    if (x < w - 1) stack.push(i + 1);
    if (i >= w) stack.push(i - w);
    if (i < w * (h - 1)) stack.push(i + w);
  }
  let total = 0;
  let reached = 0;
  let ink = 0;
  let interior = 0;
  for (let i = 0; i < w * h; i += 1) {
    if (!clear(i)) ink += 1;
    else if (!seen[i]) interior += 1;
    if (!inside[i]) continue;
    total += 1;
    if (seen[i]) reached += 1;
  }
  return { reached, total, ink, interior };
}

// Inside = white in the drawing with every fill turned white (each shape keeps its line).
function insideFromPng({ width, height, pixels }) {
  const inside = new Uint8Array(width * height);
  for (let i = 0; i < width * height; i += 1) {
    const [r, g, b, a] = pixels.subarray(i * 4, i * 4 + 4);
    inside[i] = a > 200 && r > 200 && g > 200 && b > 200 ? 1 : 0;
  }
  return inside;
}
test('the leak check itself: a closed square holds the fill, one with a gap does not', () => {
  const doc = (d) => `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 72 72"><path d="${d}" fill="#FFFFFF" stroke="#000000" stroke-width="2"/></svg>`;
  const closedSvg = doc('M16 16h40v40h-40z');
  // Filled as a closed shape, but its line leaves a gap on the left side.
  const openSvg = doc('M16 16h40v40h-40v-18');
  // Rendered as the drawings are, so the check is shown to work with their renderer.
  const [closedLine, closedWhite, openLine, openWhite] = renderAll([lineDrawing(closedSvg, 'a'), whitened(closedSvg), lineDrawing(openSvg, 'b'), whitened(openSvg)]);
  const closed = leak(closedLine, insideFromPng(closedWhite));
  assert.ok(closed.total > 4000 && closed.reached === 0, JSON.stringify(closed));
  const open = leak(openLine, insideFromPng(openWhite));
  assert.ok(open.reached > open.total * 0.5, JSON.stringify(open));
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
  const salt = checkerHash();
  const cache = passCache('content-drawings');
  const drawings = names.map((name) => {
    const source = fs.readFileSync(path.join(drawingsDir, `${name}.svg`), 'utf8');
    const outline = svgText(`draw:${name}`, 'black');
    const key = crypto.createHash('sha256').update(salt).update(source).update('\0').update(outline).digest('hex');
    return { name, source, outline, key };
  });
  const todo = drawings.filter((d) => !cache.has(d.key));
  const pngs = renderAll(todo.flatMap((d) => [d.outline, whitened(d.source)]));
  const passed = new Set(drawings.filter((d) => cache.has(d.key)).map((d) => d.key));
  todo.forEach(({ name, key }, j) => {
    const before = faults.length;
    const png = pngs[2 * j];
    const { reached, total, ink, interior } = leak(png, insideFromPng(pngs[2 * j + 1]));
    let light = 0;
    for (let i = 0; i < png.pixels.length; i += 4) if (png.pixels[i + 3] > 128 && png.pixels[i] > 100) light += 1;
    check(light === 0, `${name}: the outline shows ${light} pixels that are not black line`);
    check(total > SIZE * SIZE * 0.02, `${name}: almost no inside (${total} px)`);
    check(reached <= total * 0.01, `${name}: the fill leaks into ${reached} of ${total} inside pixels`);
    // The pattern sheet takes a drawing with little inside and much ink for a silhouette.
    check(interior >= SIZE * SIZE * 0.08 || ink <= SIZE * SIZE * 0.25, `${name}: reads as a silhouette (ink ${ink}, inside ${interior})`);
    if (faults.length === before) passed.add(key);
  });
  cache.save(passed);
  assert.deepEqual(faults, []);
});

test('every drawing is used by the tables, and every draw: part names a drawing', () => {
  const used = new Set();
  for (const rows of [loadTables().flashcard, loadTables().outline]) {
    for (const r of rows) for (const m of r.picture.matchAll(/draw:([a-z0-9-]+)/g)) used.add(m[1]);
  }
  // Colouring scenes and poster scenes may place drawings too.
  for (const rows of [loadTables().coloring, loadTables().poems]) {
    for (const r of rows) for (const m of (r.scene || '').matchAll(/draw:([a-z0-9-]+)/g)) used.add(m[1]);
  }
  assert.deepEqual(names.filter((n) => !used.has(n)), []);
  assert.deepEqual([...used].filter((n) => !names.includes(n)), []);
});

test('drawings in the folders whose white the sheets clear use no near-white fill', () => {
  const cleared = ['country-flags', 'chinese-festival', 'solar-terms', 'chinese-zodiac'];
  const rows = loadTables().flashcard.filter((r) => cleared.includes(r.folder) && r.picture.includes('draw:'));
  assert.ok(rows.length > 0);
  for (const r of rows) {
    for (const [, name] of r.picture.matchAll(/draw:([a-z0-9-]+)/g)) {
      const svg = fs.readFileSync(path.join(drawingsDir, `${name}.svg`), 'utf8');
      for (const [, hex] of svg.matchAll(/fill="#([0-9A-Fa-f]{6})"/g)) {
        const [red, green, blue] = [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16));
        assert.ok(Math.min(red, green, blue) < 235, `${r.folder}/${r.key}: #${hex} would turn transparent`);
      }
    }
  }
});
