// The built pack holds exactly the pictures of the tables, in the sizes and forms the sheets expect.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { contentDir, loadTables } from '../lib/tables.mjs';
import { decodePng, pixelSummary } from '../lib/png.mjs';
import { parsePicture, pictureSvg } from '../lib/openmoji.mjs';
import { coverShare, groundShare, leakShare, openLeakShare, outsideOf, svgAlpha } from '../lib/outlineFill.mjs';

const pack = process.env.MIRELO_CONTENT || path.join(contentDir, '..', 'build', 'content');

function filesUnder(dir) {
  const out = [];
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) out.push(...filesUnder(p));
    else out.push(path.relative(pack, p).split(path.sep).join('/'));
  }
  return out;
}

test('one file per table entry with a picture, and nothing else', () => {
  assert.ok(fs.existsSync(path.join(pack, '.stamp')), `the pack is not built: ${pack}`);
  const want = Object.values(loadTables()).flat().filter((r) => r.picture || r.scene).map((r) => r.path).sort();
  assert.deepEqual(filesUnder(path.join(pack, 'mirelo')).sort(), want);
});

test('composed colour pictures keep a transparent background', () => {
  // Badges and labels go through our own SVG, not the OpenMoji file as it stands.
  const rows = loadTables().flashcard.filter((r) => /[+#]/.test(r.picture));
  assert.ok(rows.length > 0);
  for (const r of rows) {
    const s = pixelSummary(decodePng(fs.readFileSync(path.join(pack, r.path))));
    assert.deepEqual(s.corners, [0, 0, 0, 0], r.path);
    assert.ok(s.transparent > s.total * 0.1 && s.transparent < s.total * 0.95, r.path);
  }
});

test('the pack stays small', () => {
  let bytes = 0;
  for (const f of filesUnder(path.join(pack, 'mirelo'))) bytes += fs.statSync(path.join(pack, f)).size;
  assert.ok(bytes < 60 * 1024 * 1024, `${(bytes / 1048576).toFixed(1)} MB`);
});

test('coverage script: per-folder counts of the tables and of the built files agree', async () => {
  const { spawnSync } = await import('node:child_process');
  const script = path.join(contentDir, 'scripts', 'coverage.mjs');
  const fromTables = spawnSync(process.execPath, [script], { encoding: 'utf8' });
  const fromPack = spawnSync(process.execPath, [script, '--pack', pack], { encoding: 'utf8' });
  assert.equal(fromTables.status, 0, fromTables.stderr);
  assert.equal(fromPack.stdout, fromTables.stdout);
  const rows = loadTables().flashcard.filter((r) => r.folder === 'birds');
  const n = rows.filter((r) => r.picture).length;
  assert.match(fromTables.stdout, new RegExp(`\\n  birds +${n}/${rows.length} *\\n`));
  const missing = rows.filter((r) => !r.picture).map((r) => r.key).join(', ');
  if (missing) assert.ok(fromTables.stdout.includes(`    birds: ${missing}\n`));
  else assert.doesNotMatch(fromTables.stdout, /\n {4}birds: /);
  for (const t of ['flashcard', 'outline', 'coloring', 'poems']) assert.match(fromTables.stdout, new RegExp(`== ${t} .*: \\d+/\\d+ = [\\d.]+%`));
});

test('contact sheet: one PNG with a cell per key of the folder', async () => {
  const { spawnSync } = await import('node:child_process');
  const os = await import('node:os');
  const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'mirelo-sheet-')), 'shapes.png');
  const res = spawnSync(process.execPath, [path.join(contentDir, 'scripts', 'contact-sheet.mjs'), 'flashcard', 'shapes', '--pack', pack, '--out', out, '--cols', '3'], { encoding: 'utf8' });
  assert.equal(res.status, 0, res.stderr);
  assert.match(res.stdout, /6\/6 pictures/);
  const png = decodePng(fs.readFileSync(out));
  assert.deepEqual([png.width, png.height], [3 * 140, 2 * 152 + 40]);
  const bad = spawnSync(process.execPath, [path.join(contentDir, 'scripts', 'contact-sheet.mjs'), 'flashcard', 'no-such-folder', '--pack', pack, '--out', out]);
  assert.equal(bad.status, 2);
  fs.rmSync(path.dirname(out), { recursive: true, force: true });
});

test('every outline is closed by the pattern sheet\'s fill rule', async () => {
  // The fill from the corners (alpha < 32) may reach at most 1 % of the inside: what the picture's
  // colour form covers and the outline does not ink. Scenes on a square ground are checked for
  // what their own lines enclose only, and must not come out as one closed square.
  const rows = loadTables().outline.filter((r) => r.picture);
  assert.ok(rows.length > 1600, `${rows.length} outlines`);
  const open = [];
  const grounds = [];
  for (const r of rows) {
    const outline = await svgAlpha(fs.readFileSync(path.join(pack, r.path), 'utf8'));
    const colour = await svgAlpha(pictureSvg(parsePicture(r.picture), 'color'));
    if (coverShare(colour) >= groundShare) {
      const outside = outsideOf(outline);
      let reached = 0;
      for (const o of outside) reached += o;
      grounds.push(r.key);
      if (reached < outside.length * 0.25) open.push(`${r.key}: a closed square`);
      continue;
    }
    const leak = leakShare(outline, colour);
    if (leak > openLeakShare) open.push(`${r.key} ${(leak * 100).toFixed(1)} %`);
  }
  assert.deepEqual(open, []);
  assert.ok(grounds.length < 12, grounds.join(', '));
});

test('the fill rule finds a gap: a ring with a cut is open, the ring closed', async () => {
  const ring = (cut) =>
    `<svg xmlns="http://www.w3.org/2000/svg" width="72" height="72" viewBox="0 0 72 72"><circle cx="36" cy="36" r="24" fill="none" stroke="#000" stroke-width="2"${cut ? ' stroke-dasharray="140 11"' : ''}/></svg>`;
  const disc = await svgAlpha('<svg xmlns="http://www.w3.org/2000/svg" width="72" height="72" viewBox="0 0 72 72"><circle cx="36" cy="36" r="25" fill="#f00"/></svg>');
  assert.ok(leakShare(await svgAlpha(ring(true)), disc) > 0.9);
  assert.ok(leakShare(await svgAlpha(ring(false)), disc) < 0.001);
});
