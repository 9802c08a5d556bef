// The hand-reviewed tables: every key exactly once in its folder, every picture a real OpenMoji file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { contentDir, loadTables } from '../lib/tables.mjs';
import { hasOutline, openmojiDir, parsePicture, partFile, pictureSvg, svgText, whitened } from '../lib/openmoji.mjs';
import { parseScene, sceneSvg } from '../lib/scene.mjs';
import { decodePng, pixelSummary } from '../lib/png.mjs';

const tables = loadTables();
const keyList = (file) =>
  fs.readFileSync(path.join(contentDir, 'keys', file), 'utf8').trim().split('\n').map((l) => l.split('\t').join('/'));
const folderCount = (rows) => new Set(rows.map((r) => r.group)).size;

test('tables hold exactly the keys of the content host, each once, in its folder', () => {
  const cases = [
    ['flashcard', 'flashcard.tsv', 2047, 42],
    ['outline', 'flashcard-outline.tsv', 1652, 28],
  ];
  for (const [name, keys, total, folders] of cases) {
    const rows = tables[name];
    const got = rows.map((r) => `${r.folder}/${r.key}`);
    assert.equal(rows.length, total, name);
    assert.equal(new Set(got).size, total, `${name}: duplicate keys`);
    assert.equal(new Set(rows.map((r) => r.key)).size, total, `${name}: a key in two folders`);
    assert.equal(folderCount(rows), folders, name);
    assert.deepEqual([...got].sort(), keyList(keys).sort(), name);
  }
  // Every outline key names a colour picture too.
  const colourKeys = new Set(tables.flashcard.map((r) => r.key));
  assert.deepEqual(tables.outline.filter((r) => !colourKeys.has(r.key)).map((r) => r.key), []);
  assert.equal(tables.coloring.length, 40);
  assert.equal(folderCount(tables.coloring), 10);
  assert.equal(tables.poems.length, 75);
  assert.deepEqual([...new Set(tables.poems.map((r) => r.set))].sort(), ['gemini', 'gemini-v2', 'gemini-v3']);
  for (const rows of [tables.coloring, tables.poems]) assert.equal(new Set(rows.map((r) => r.key)).size, rows.length);
  for (const rows of Object.values(tables)) for (const r of rows) assert.match(r.path, /^mirelo\/[a-z-]+\/[a-z0-9_-]+\/[a-z0-9-]+\.(png|svg)$/);
});

test('every picture expression names real files: both OpenMoji sets, our drawings, clip art', () => {
  const om = openmojiDir();
  for (const name of ['flashcard', 'outline']) {
    for (const r of tables[name]) {
      const pic = parsePicture(r.picture);
      if (!pic) continue;
      for (const part of [pic.base, pic.badge].filter(Boolean)) {
        if (/^[0-9A-F-]+$/.test(part)) {
          for (const set of ['color', 'black']) assert.ok(fs.existsSync(path.join(om, set, 'svg', `${part}.svg`)), `${name} ${r.key}: ${part} (${set})`);
        } else {
          // Colour-only pictures cannot serve the outline table.
          if (name === 'outline') assert.ok(hasOutline(part), `outline ${r.key}: ${part} has no line form`);
          const file = partFile(part);
          if (file) assert.ok(fs.existsSync(file), `${name} ${r.key}: ${file}`);
          assert.match(svgText(part, 'color'), /<svg[\s\S]*<\/svg>/, `${name} ${r.key}`);
        }
      }
    }
  }
  for (const r of [...tables.coloring, ...tables.poems]) parseScene(r.scene);
});

test('the choices that are easy to get wrong stay right', () => {
  const pick = (key) => tables.flashcard.find((r) => r.key === key).picture;
  const cases = [
    ['apple', '1F34E'], // the red apple, not a brand logo
    ['flag-cn', '1F1E8-1F1F3'],
    ['flag-gb', '1F1EC-1F1E7'],
    ['zodiac-rat', '1F400+1F3EE'], // the rat with a lantern: the plain rat stands in the same rows
    ['7', '0037-FE0F-20E3'],
    ['keycap-asterisk', '002A-FE0F-20E3'], // shares a slug with "keycap: #"
    ['keycap-hashtag', '0023-FE0F-20E3'],
    ['a-is-for-apple', '1F34E'],
    ['blue-jay', 'draw:blue-jay'], // our own drawing: OpenMoji has no jay
    ['rubber-eraser', 'icon:eraser'], // the Iconify set's eraser, not a pencil
    ['cabbage', 'draw:cabbage'], // no longer the leafy-green picture of its neighbours
  ];
  for (const [key, want] of cases) assert.equal(pick(key), want, key);
  for (const r of tables.flashcard) if (r.picture) assert.doesNotMatch(r.picture, /^F8FF/, `${r.key} uses a brand logo`);
});

test('no empty box: every key of the colour and outline tables has a picture', () => {
  for (const name of ['flashcard', 'outline']) {
    assert.deepEqual(tables[name].filter((r) => !r.picture).map((r) => `${r.folder}/${r.key}`), [], name);
  }
  const res = spawnSync(process.execPath, [path.join(contentDir, 'scripts', 'coverage.mjs')], { encoding: 'utf8' });
  assert.match(res.stdout, /== flashcard \(colour pictures\): 2047\/2047 = 100\.0%/);
  assert.match(res.stdout, /== outline \(outline drawings\): 1652\/1652 = 100\.0%/);
  assert.match(res.stdout, /== coloring \(colouring pictures\): 40\/40 = 100\.0%/);
  assert.deepEqual(tables.coloring.filter((r) => !r.scene).map((r) => r.slug), []);
});

// The count-topic pools of the sheets, read from the page's catalogue: a row of twelve pictures to count
// must not show two keys with one picture under different names.
function countTopicPools() {
  const src = fs.readFileSync(path.join(contentDir, '..', 'web', 'framework', 'countTopicsData.ts'), 'utf8');
  return [...src.matchAll(/key: "([^"]+)"[\s\S]*?pool: \[([\s\S]*?)\]/g)].map((m) => [m[1], [...m[2].matchAll(/"([^"]+)"/g)].map((k) => k[1])]);
}

test('no two keys of one count-topic pool draw the same picture', () => {
  const pools = countTopicPools();
  assert.equal(pools.length, 29);
  assert.equal(pools.reduce((n, [, keys]) => n + keys.length, 0), 1078);
  const picture = new Map(tables.flashcard.map((r) => [r.key, r.picture]));
  const shared = [];
  for (const [topic, keys] of pools) {
    const byPicture = new Map();
    for (const key of keys) {
      assert.ok(picture.get(key), `${topic}: ${key} has no picture`);
      byPicture.set(picture.get(key), [...(byPicture.get(picture.get(key)) || []), key]);
    }
    for (const [pic, same] of byPicture) if (same.length > 1) shared.push(`${topic}: ${same.join(' = ')} (${pic})`);
  }
  assert.deepEqual(shared, []);
});

test('picture expressions: parse, reject and compose', () => {
  assert.equal(parsePicture(''), null);
  assert.deepEqual(parsePicture('1F9D1-200D-1F373+1F956'), { base: '1F9D1-200D-1F373', badge: '1F956', label: null });
  assert.deepEqual(parsePicture('1F5D3#一'), { base: '1F5D3', badge: null, label: '一' });
  for (const bad of ['1F34E+1F34E+1F34E', 'apple', '1F34E; rm -rf', 'FFFFF']) assert.throws(() => parsePicture(bad), bad);
  // Named pictures: Iconify OpenMoji names, clip-art files, our drawings; nothing outside their folders.
  assert.deepEqual(parsePicture('icon:rubber-duck'), { base: 'icon:rubber-duck', badge: null, label: null });
  assert.equal(parsePicture('draw:lychee+1F37C').badge, '1F37C');
  for (const bad of ['icon:no-such-picture', 'draw:no-such-drawing', 'clip:../../etc/passwd', 'draw:../tables/poems', 'web:apple', 'draw:Lychee']) {
    assert.throws(() => parsePicture(bad), bad);
  }
  assert.throws(() => svgText('icon:rubber-duck', 'black'), /no line drawing/);
  for (const bad of ['1F34E', '1F34E@1.5,0.5,0.2', '1F34E@0.5,0.5,0', '../x@0.5,0.5,0.5', 'draw:no-such-drawing@0.5,0.5,0.5',
                     'draw:../tables/poems@0.5,0.5,0.5', 'icon:rubber-duck@0.5,0.5,0.5']) assert.throws(() => parseScene(bad), bad);
  // A scene may place one of our drawings, whitened like the OpenMoji ones.
  const drawn = parseScene('draw:zongzi-tied@0.5,0.54,0.84 1F33F@0.2,0.2,0.2,m');
  assert.deepEqual(drawn.map((it) => [it.hex, it.mirror]), [['draw:zongzi-tied', false], ['1F33F', true]]);
  const scene = sceneSvg(drawn.slice(0, 1), 200, 200);
  assert.ok(!/fill="#5C9E31"/i.test(scene), 'the drawing keeps a colour fill');
  assert.ok(/fill="#FFFFFF"/i.test(scene));
  const svg = pictureSvg(parsePicture('1F9D1-200D-1F373+1F956'), 'color');
  assert.equal((svg.match(/<svg x=/g) || []).length, 2);
});

test('whitening keeps the lines black and turns every other fill white', () => {
  const src =
    '<svg id="emoji" viewBox="0 0 72 72"><g id="color"><path fill="#E27022" stroke="none" d="M1 1"/>' +
    '<g id="inner"><path fill="#00FF00" stroke="#123456" d="M2 2"/></g></g>' +
    '<g id="line"><path fill="#000000" d="M3 3"/><path fill="none" stroke="#000000" d="M4 4"/></g>' +
    '<g id="skin"><path fill="#FCEA2B" d="M5 5"/></g></svg>';
  const out = whitened(src);
  assert.match(out, /fill="#FFFFFF" stroke="none" d="M1 1"/);
  assert.match(out, /fill="#FFFFFF" stroke="#000000" d="M2 2"/);
  assert.match(out, /fill="#000000" d="M3 3"/);
  assert.match(out, /fill="none" stroke="#000000" d="M4 4"/);
  assert.match(out, /fill="#FFFFFF" d="M5 5"/);
  assert.doesNotMatch(out, /E27022|00FF00|FCEA2B/);
});

test('a composed scene renders as black lines with white insides on a transparent ground', () => {
  const svg = sceneSvg(parseScene('1F34E@0.5,0.5,0.8'), 200, 200);
  const res = spawnSync('rsvg-convert', ['-w', '200', '-h', '200'], { input: svg });
  assert.equal(res.status, 0, String(res.stderr));
  const s = pixelSummary(decodePng(res.stdout));
  assert.deepEqual(s.corners, [0, 0, 0, 0]);
  assert.ok(s.white > s.total * 0.1, `white ${s.white}`);
  assert.ok(s.dark > s.total * 0.02, `dark ${s.dark}`);
  assert.ok(s.transparent > s.total * 0.3, `transparent ${s.transparent}`);
});
