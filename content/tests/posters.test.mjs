// Poem posters carry the poem: title, dynasty and poet, and every line, in the poster font, inside the
// poster, above the scene. Checked on the SVG the build writes and on the built pictures themselves.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { contentDir, loadTables } from '../lib/tables.mjs';
import { parseScene } from '../lib/scene.mjs';
import { loadPoems, parsePoemRows, poemDataFile } from '../lib/poems.mjs';
import { checkFont, parseCharset, POSTER_FONT } from '../lib/fonts.mjs';
import { posterLayout, posterSvg, posterText, poetLine } from '../lib/poster.mjs';
import { decodePng } from '../lib/png.mjs';

const pack = process.env.MIRELO_CONTENT || path.join(contentDir, '..', 'build', 'content');
const [W, H] = [1030, 1364];
const rows = loadTables().poems;
const poems = new Map(loadPoems().map((p) => [p.slug, p]));
const unescape = (s) => s.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&');

// The text elements of a poster SVG with the em box each covers (full-width characters, centred).
function svgTexts(svg) {
  return [...svg.matchAll(/<text ([^>]*)>([^<]*)<\/text>/g)].map(([, attrs, body]) => {
    const a = Object.fromEntries([...attrs.matchAll(/([\w-]+)="([^"]*)"/g)].map((m) => [m[1], m[2]]));
    const text = unescape(body);
    const size = Number(a['font-size']);
    const x = Number(a.x);
    const y = Number(a.y);
    const half = ([...text].length * size) / 2;
    return { text, size, family: a['font-family'], anchor: a['text-anchor'], box: [x - half, y - 0.88 * size, x + half, y + 0.12 * size] };
  });
}
const inside = ([a0, b0, a1, b1], [c0, d0, c1, d1]) => a0 >= c0 && b0 >= d0 && a1 <= c1 && b1 <= d1;
const overlap = ([a0, b0, a1, b1], [c0, d0, c1, d1]) => a0 < c1 && c0 < a1 && b0 < d1 && d0 < b1;

test('the poem texts come from the sheet\'s table, one for each poster, in its set', () => {
  const source = fs.readFileSync(poemDataFile, 'utf8');
  assert.equal(poems.size, 75);
  assert.deepEqual(rows.map((r) => r.slug).sort(), [...poems.keys()].sort());
  for (const r of rows) {
    const p = poems.get(r.slug);
    assert.equal(p.set, r.set, r.slug);
    assert.equal(p.title, r.title, r.slug);
    // The lines, joined back with blanks, are the text as the sheet's table spells it.
    assert.ok(source.includes(`${JSON.stringify(p.title)}, ${JSON.stringify(p.author)}, ${JSON.stringify(p.dynasty)}`), r.slug);
    assert.ok(source.includes(JSON.stringify(p.lines.join(' '))), r.slug);
    for (const line of p.lines) assert.match(line, /[，。？！；、]$/, `${r.slug}: ${line}`);
  }
  assert.deepEqual(poems.get('jing-ye-si').lines, ['床前明月光，', '疑是地上霜。', '举头望明月，', '低头思故乡。']);
  assert.equal(poems.get('chang-ge-xing').lines.length, 10);
});

test('the table reader refuses what it cannot read for sure', () => {
  const good = 'export const poemRows: readonly PoemRow[] = [\n  ["a", "甲", "乙", "唐", 1, "gemini", "一， 二。"],\n];\n';
  assert.deepEqual(parsePoemRows(good, 'x.ts')[0].lines, ['一，', '二。']);
  const cases = [
    ['no table', 'export const other = [\n];\n', /no "export const poemRows"/],
    ['a comment inside', good.replace('[\n', '[\n  // note\n'), /not plain rows/],
    ['a row too short', good.replace(', "gemini"', ''), /row 1 is not/],
    ['grade as text', good.replace('1, "gemini"', '"1", "gemini"'), /row 1 is not/],
    ['no text', good.replace('"一， 二。"', '" "'), /row 1 \(a\) has no/],
    ['a slug twice', good.replace('\n];', '\n  ["a", "丙", "乙", "唐", 1, "gemini", "三。"],\n];'), /slug a twice/],
  ];
  for (const [name, src, msg] of cases) assert.throws(() => parsePoemRows(src, 'x.ts'), msg, name);
});

test('every poster SVG has its title, poet and every line, large, in the poster font, inside the card, above the scene', () => {
  for (const r of rows) {
    const p = poems.get(r.slug);
    const svg = posterSvg(p, parseScene(r.scene), W, H);
    const texts = svgTexts(svg);
    assert.deepEqual(texts.map((t) => t.text), [p.title, `〔${p.dynasty}〕${p.author}`, ...p.lines], r.slug);
    const { card, scene, lineSize } = posterLayout(p, W, H);
    assert.ok(inside(card, [0, 0, W, H]) && inside(scene, [0, 0, W, H]), r.slug);
    assert.ok(card[3] < scene[1], `${r.slug}: the scene overlaps the poem`);
    // On the sheet the poster is printed at half a point per pixel: lines of at least 20 pt.
    assert.ok(lineSize >= 40, `${r.slug}: lines at ${lineSize} px`);
    assert.ok(texts[0].size >= lineSize, r.slug);
    texts.forEach((t, i) => {
      assert.equal(t.family, POSTER_FONT, r.slug);
      assert.equal(t.anchor, 'middle', r.slug);
      assert.ok(inside(t.box, [card[0] + 20, card[1] + 20, card[2] - 20, card[3] - 20]), `${r.slug}: "${t.text}" leaves the card`);
      if (i > 0) assert.ok(!overlap(texts[i - 1].box, t.box), `${r.slug}: "${t.text}" overlaps the text above`);
    });
    // The scene's pictures lie inside the scene box.
    const pics = [...svg.matchAll(/<svg x="([\d.e-]+)" y="([\d.e-]+)" width="([\d.e-]+)"/g)].map((m) => m.slice(1).map(Number));
    assert.equal(pics.length, parseScene(r.scene).length, r.slug);
    for (const [x, y, s] of pics) assert.ok(inside([x, y, x + s, y + s], scene.map((v, j) => v + (j < 2 ? -0.01 : 0.01))), `${r.slug}: a picture outside the scene`);
  }
});

test('the poster font is there and covers every character the posters draw; a missing one fails', () => {
  const text = posterText([...poems.values()]);
  assert.ok(text.includes('床前明月光') && text.includes(poetLine(poems.get('jing-ye-si'))));
  checkFont(POSTER_FONT, text);
  assert.throws(() => checkFont('No Such Poster Font', '静'), /font "No Such Poster Font:weight=regular" not found/);
  assert.throws(() => checkFont(POSTER_FONT, '静\u{10FFFD}夜'), /lacks \u{10FFFD}/u);
  const has = parseCharset('20-7e a0 4e00-9fff');
  assert.deepEqual(['a', '\u00a0', '\u00a1', '静', '\u3002'].map((c) => has(c.codePointAt(0))), [true, true, false, true, false]);
});

test('every built poster shows ink in each text box and none elsewhere on the card', () => {
  assert.ok(fs.existsSync(path.join(pack, '.stamp')), `the pack is not built: ${pack}`);
  for (const r of rows) {
    const p = poems.get(r.slug);
    const { width, height, pixels } = decodePng(fs.readFileSync(path.join(pack, r.path)));
    assert.deepEqual([width, height], [W, H], r.path);
    const dark = (x, y) => {
      const i = (y * width + x) * 4;
      return pixels[i + 3] >= 200 && pixels[i] < 120 && pixels[i + 1] < 120 && pixels[i + 2] < 120;
    };
    const { items, card } = posterLayout(p, W, H);
    // Glyphs may reach a little past their em box.
    const boxes = items.map(({ box: [x0, y0, x1, y1], size }) => [x0 - size * 0.1, y0 - size * 0.15, x1 + size * 0.1, y1 + size * 0.15]);
    const inkIn = boxes.map(() => 0);
    let stray = 0;
    for (let y = Math.ceil(card[1] + 12); y < card[3] - 12; y += 1) {
      for (let x = Math.ceil(card[0] + 12); x < card[2] - 12; x += 1) {
        if (!dark(x, y)) continue;
        const k = boxes.findIndex(([x0, y0, x1, y1]) => x >= x0 && x < x1 && y >= y0 && y < y1);
        if (k < 0) stray += 1;
        else inkIn[k] += 1;
      }
    }
    assert.equal(stray, 0, `${r.path}: ink on the card outside the text`);
    items.forEach((it, k) => {
      // A glyph covers well over 5 % of its em square; a line of boxes or blanks would not match the count.
      assert.ok(inkIn[k] > [...it.text].length * it.size * it.size * 0.05, `${r.path}: "${it.text}" is not drawn (${inkIn[k]})`);
    });
  }
});
