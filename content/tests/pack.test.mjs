// The built pack holds exactly the pictures of the tables, in the sizes and forms the sheets expect.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { contentDir, loadTables } from '../lib/tables.mjs';
import { decodePng, pixelSummary } from '../lib/png.mjs';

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
