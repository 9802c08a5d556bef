// The built pack holds exactly the pictures of the tables, in the sizes and forms the sheets expect.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import os from 'node:os';
import crypto from 'node:crypto';
import { contentDir, loadTables } from '../lib/tables.mjs';
import { decodePng, pixelSummary } from '../lib/png.mjs';
import { parsePicture, pictureSvg } from '../lib/openmoji.mjs';
import { groundShare, leakShare, openLeakShare, outlineCheckCode, outlineMeasures, svgAlpha } from '../lib/outlineFill.mjs';
import { checkCache } from '../lib/checkCache.mjs';
import { alphaPool } from '../lib/alphaPool.mjs';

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
  // What is measured of a drawing is kept by its text and the measuring code (outlineFill.mjs and
  // the renderer), so only outlines that changed are drawn again.
  const known = checkCache('outline-measures', outlineCheckCode);
  const pool = alphaPool();
  let measured;
  try {
    measured = await Promise.all(
      rows.map(async (r) => {
        const parts = [fs.readFileSync(path.join(pack, r.path), 'utf8'), pictureSvg(parsePicture(r.picture), 'color')];
        const kept = known.get(parts);
        if (kept && typeof kept.cover === 'number' && typeof kept.leak === 'number' && typeof kept.outside === 'number') return kept;
        const [outline, colour] = await Promise.all(parts.map((svg) => pool.alpha(svg)));
        const m = outlineMeasures(outline, colour);
        known.set(parts, m);
        return m;
      }),
    );
  } finally {
    await pool.close();
  }
  for (const [i, r] of rows.entries()) {
    const m = measured[i];
    if (m.cover >= groundShare) {
      grounds.push(r.key);
      if (m.outside < 0.25) open.push(`${r.key}: a closed square`);
      continue;
    }
    if (m.leak > openLeakShare) open.push(`${r.key} ${(m.leak * 100).toFixed(1)} %`);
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

// Where the sheets bring keys together: every array or object literal of the page's sources (pools,
// themes, alternates, rows), read as the keys it names; the catalogues that name every key are no meeting.
const webDir = path.join(contentDir, '..', 'web');
const catalogues = new Set(['framework/pictureNamesData.ts', 'framework/pictureTable.ts']);

function sourceFiles(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) return e.name === 'dist' ? [] : sourceFiles(p);
    return /\.tsx?$/.test(e.name) && !/\.test\.tsx?$/.test(e.name) ? [p] : [];
  });
}

// Groups of keys standing in one literal. An array holds its strings and the single keys of the
// records in it; a record or a call with two keys or more (a theme row) is a group of its own,
// arrays inside it included; a property name is a key only as the head of the array it names
// (spot-the-difference alternates: "toy-drum": ["drum"]).
export function meetingGroups(src, isKey) {
  const groups = [];
  const stack = [{ kind: 'top', keys: [] }];
  let pending = null;
  const close = () => {
    const n = stack.pop();
    const parent = stack[stack.length - 1];
    if (n.kind === '[') {
      groups.push(n.keys);
      if (parent.kind !== '[') parent.keys.push(...n.keys);
    } else if (new Set(n.keys).size >= 2) groups.push(n.keys);
    else parent.keys.push(...n.keys);
  };
  for (let i = 0; i < src.length; i++) {
    const c = src[i];
    if (c === '/' && src[i + 1] === '/') {
      const end = src.indexOf('\n', i);
      i = end < 0 ? src.length : end;
    } else if (c === '/' && src[i + 1] === '*') {
      const end = src.indexOf('*/', i + 2);
      i = end < 0 ? src.length : end + 1;
    } else if (c === '"' || c === "'" || c === '`') {
      let j = i + 1;
      while (j < src.length && src[j] !== c && (c === '`' || src[j] !== '\n')) j += src[j] === '\\' ? 2 : 1;
      if (src[j] !== c) continue;
      const text = src.slice(i + 1, j);
      const after = src.slice(j + 1, j + 24);
      if (isKey(text)) {
        if (!/^\s*:/.test(after)) stack[stack.length - 1].keys.push(text);
        else if (/^\s*:\s*\[/.test(after)) pending = text;
      }
      i = j;
    } else if (c === '[' || c === '{' || c === '(') {
      stack.push({ kind: c, keys: c === '[' && pending ? [pending] : [] });
      pending = null;
    } else if ((c === ']' || c === '}' || c === ')') && stack.length > 1) close();
  }
  return groups;
}

test('the meeting reader: pools, theme rows, records and alternates, not property names', () => {
  const isKey = (k) => ['a', 'b', 'c', 'd', 'e', 'f'].includes(k);
  const src = `const t = [{ start: "a", end: "b", pool: ["c"] }, { start: "d", end: "e" }];
    const names = { "a": "x", "f": "y" }; // "c" "d" in a comment
    const alt = { "e": ["f"] }; const rows = [{ key: "c" }, { key: "f" }];`;
  const sets = meetingGroups(src, isKey).map((g) => [...new Set(g)].sort().join(''));
  assert.ok(sets.includes('abc'), sets);
  assert.ok(sets.includes('de'), sets);
  assert.ok(sets.includes('ef'), sets);
  assert.ok(sets.includes('cf'), sets);
  assert.ok(!sets.some((s) => s.includes('a') && s.includes('f')), sets);
  assert.ok(!sets.some((s) => s.includes('b') && s.includes('d')), sets);
});

test('no two keys that meet in a pool, theme or topic of a sheet share picture bytes', () => {
  const digest = new Map();
  for (const r of loadTables().flashcard) {
    if (r.picture) digest.set(r.key, crypto.createHash('sha256').update(fs.readFileSync(path.join(pack, r.path))).digest('hex'));
  }
  const isKey = (k) => digest.has(k);
  const groups = [];
  for (const file of sourceFiles(webDir)) {
    const rel = path.relative(webDir, file).split(path.sep).join('/');
    if (catalogues.has(rel)) continue;
    const src = fs.readFileSync(file, 'utf8');
    for (const keys of meetingGroups(src, isKey)) groups.push([rel, keys]);
    // Count topics are mixed on one page ("random", the odd one out from another topic): one group.
    if (rel === 'framework/countTopicsData.ts') groups.push([rel, [...src.matchAll(/"([a-z0-9-]+)"/g)].map((m) => m[1]).filter(isKey)]);
  }
  // Pairs the sheets are known to put side by side (peekaboo, who hid it, spot the difference).
  const known = [['toy-drum', 'drum'], ['chipmunk', 'squirrel'], ['coconut-drink', 'coconut-fruit'], ['automobile', 'toy-car'], ['bamboo', 'tanabata-tree'],
    ['budgie', 'parrot'], ['alpaca', 'llama'], ['dog-face', 'puppy'], ['firecracker', 'firecracker-string']];
  for (const pair of known) groups.push(['known pairs', pair]);
  assert.ok(groups.length > 500, `${groups.length} groups`);
  assert.ok(groups.some(([rel, keys]) => rel.startsWith('generators/puzzles/spotDiff') && keys.includes('toy-drum') && keys.includes('drum')));
  const shared = new Set();
  for (const [rel, keys] of groups) {
    const byBytes = new Map();
    for (const k of new Set(keys)) byBytes.set(digest.get(k), [...(byBytes.get(digest.get(k)) || []), k]);
    for (const same of byBytes.values()) if (same.length > 1) shared.add(`${rel}: ${same.sort().join(' = ')}`);
  }
  assert.deepEqual([...shared].sort(), []);
});

test('the worker pool draws what svgAlpha draws, and a drawing it cannot parse fails its call only', async () => {
  const disc = '<svg xmlns="http://www.w3.org/2000/svg" width="72" height="72" viewBox="0 0 72 72"><circle cx="30" cy="40" r="20" fill="#f00"/></svg>';
  const pool = alphaPool(2);
  try {
    const [a, b] = await Promise.all([pool.alpha(disc), pool.alpha(disc, 64)]);
    assert.deepEqual(a, await svgAlpha(disc));
    assert.deepEqual(b, await svgAlpha(disc, 64));
    await assert.rejects(pool.alpha('<svg xmlns="http://www.w3.org/2000/svg"><circle'));
    assert.deepEqual(await pool.alpha(disc), a);
  } finally {
    await pool.close();
  }
});

test('the check cache gives back what was kept under the same drawings and code, nothing under others', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mirelo-check-cache-'));
  try {
    const codeA = path.join(dir, 'a.mjs');
    fs.writeFileSync(codeA, 'export const rule = 1;');
    const cache = checkCache('kind', [codeA], dir);
    assert.equal(cache.get(['<svg/>', 'x']), null);
    cache.set(['<svg/>', 'x'], { leak: 0.5 });
    assert.deepEqual(cache.get(['<svg/>', 'x']), { leak: 0.5 });
    // The parts are told apart by their lengths too: "ab","c" is not "a","bc".
    cache.set(['ab', 'c'], { leak: 1 });
    assert.equal(cache.get(['a', 'bc']), null);
    assert.equal(checkCache('other kind', [codeA], dir).get(['<svg/>', 'x']), null);
    fs.writeFileSync(codeA, 'export const rule = 2;');
    assert.equal(checkCache('kind', [codeA], dir).get(['<svg/>', 'x']), null);
    // A broken entry is no answer.
    fs.writeFileSync(codeA, 'export const rule = 1;');
    const again = checkCache('kind', [codeA], dir);
    const files = fs.readdirSync(path.join(dir, 'kind'), { recursive: true }).filter((f) => String(f).endsWith('.json'));
    for (const f of files) fs.writeFileSync(path.join(dir, 'kind', String(f)), '{"leak":');
    assert.equal(again.get(['<svg/>', 'x']), null);
    assert.equal(checkCache('kind', [codeA], null).get(['<svg/>', 'x']), null);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
