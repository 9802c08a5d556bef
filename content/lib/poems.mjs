// The poem texts of the posters, read from the sheet's own table so that there is one copy of them.
// The table is TypeScript, but its rows are JSON arrays; anything else in them fails loudly.
import fs from 'node:fs';
import path from 'node:path';
import { contentDir } from './tables.mjs';

export const poemDataFile = path.join(contentDir, '..', 'web', 'generators', 'literacy', 'poem75Data.ts');

export function parsePoemRows(source, file = poemDataFile) {
  const fail = (why) => { throw new Error(`[content] ${file}: ${why}`); };
  const decl = source.indexOf('export const poemRows');
  if (decl < 0) fail('no "export const poemRows"');
  const open = source.indexOf('= [', decl);
  const close = source.indexOf('\n];', open);
  if (open < 0 || close < 0) fail('poemRows is not an array literal ending in "];" on its own line');
  let rows;
  try {
    rows = JSON.parse(source.slice(open + 2, close + 2).replace(/,(\s*)\]$/, '$1]'));
  } catch (e) {
    fail(`poemRows is not plain rows of strings and numbers (${e.message})`);
  }
  const seen = new Set();
  return rows.map((row, i) => {
    const kinds = ['string', 'string', 'string', 'string', 'number', 'string', 'string'];
    if (!Array.isArray(row) || row.length !== 7 || row.some((v, j) => typeof v !== kinds[j])) fail(`row ${i + 1} is not [slug, title, author, dynasty, grade, set, text]`);
    const [slug, title, author, dynasty, grade, set, text] = row;
    // The sheet splits the text the same way: one blank between lines.
    const lines = text.split(' ').filter(Boolean);
    if (!slug || !title || !lines.length) fail(`row ${i + 1} (${slug}) has no slug, title or text`);
    if (seen.has(slug)) fail(`slug ${slug} twice`);
    seen.add(slug);
    return { slug, title, author, dynasty, grade, set, lines };
  });
}

export function loadPoems(file = poemDataFile) {
  return parsePoemRows(fs.readFileSync(file, 'utf8'), file);
}
