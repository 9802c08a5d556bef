#!/usr/bin/env node
// Renders one folder of a table from the built pack into a single PNG, each picture with its key
// underneath (keys without a picture are shown as an empty box with the key in red).
// Keys whose picture is one of our own or another named picture (not an OpenMoji hexcode) are labelled in blue.
// Usage: node content/scripts/contact-sheet.mjs <flashcard|outline|coloring|poems> <folder[,folder…]|*> [--pack DIR] [--out FILE] [--cols N] [--size PX]
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { contentDir, loadTables } from '../lib/tables.mjs';
import { escapeXml, svgDocument } from '../lib/openmoji.mjs';

const [table, folder] = process.argv.slice(2);
const opt = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const tables = loadTables();
if (!tables[table]) {
  console.error(`usage: contact-sheet.mjs <${Object.keys(tables).join('|')}> <folder> [--pack DIR] [--out FILE] [--cols N]`);
  process.exit(2);
}
// One folder, several separated by commas, or "*" for the whole table.
const wanted = new Set((folder || '').split(','));
const rows = tables[table].filter((r) => folder === '*' || wanted.has(r.group));
if (!rows.length) {
  console.error(`no folder "${folder}" in ${table}; folders: ${[...new Set(tables[table].map((r) => r.group))].join(', ')}`);
  process.exit(2);
}
const pack = path.resolve(opt('--pack', path.join(contentDir, '..', 'build', 'content')));
const out = path.resolve(opt('--out', path.join(pack, '..', 'contact-sheets', `${table}-${folder === '*' ? 'all' : folder.replace(/,/g, '+')}.png`)));
const big = table === 'coloring' || table === 'poems';
const cols = Number(opt('--cols', big ? 5 : 10));
const pic = Number(opt('--size', big ? 240 : 112));
const picH = table === 'poems' ? Math.round(pic * 1364 / 1030) : pic;
const cellW = Math.max(pic + 28, 84);
const cellH = picH + 40;
const W = cols * cellW;
const H = Math.ceil(rows.length / cols) * cellH + 40;

let body = `<rect width="${W}" height="${H}" fill="#F4F1EA"/>`;
body += `<text x="10" y="26" font-family="sans-serif" font-size="18" fill="#333">${escapeXml(`${table} / ${folder} (${rows.length})`)}</text>`;
let shown = 0;
rows.forEach((r, i) => {
  const x = (i % cols) * cellW + (cellW - pic) / 2;
  const y = Math.floor(i / cols) * cellH + 40;
  const file = path.join(pack, r.path);
  body += `<rect x="${x - 4}" y="${y - 4}" width="${pic + 8}" height="${picH + 8}" fill="#FFFFFF" stroke="#DDD"/>`;
  if (fs.existsSync(file)) {
    const data = fs.readFileSync(file).toString('base64');
    const mime = file.endsWith('.svg') ? 'image/svg+xml' : 'image/png';
    body += `<image x="${x}" y="${y}" width="${pic}" height="${picH}" href="data:${mime};base64,${data}"/>`;
    shown += 1;
  }
  const max = Math.max(10, Math.floor(cellW / 6.5));
  const label = wanted.size > 1 || folder === '*' ? `${r.group.slice(0, 6)}/${r.key}`.slice(0, 24) : r.key.length > max ? `${r.key.slice(0, max - 1)}…` : r.key;
  const named = /(^|\+)(draw|icon|clip):/.test(r.picture || '');
  const colour = !fs.existsSync(file) ? '#C62828' : named ? '#1E50A0' : '#222';
  body += `<text x="${x + pic / 2}" y="${y + picH + 22}" font-family="sans-serif" font-size="11" text-anchor="middle" fill="${colour}">${escapeXml(label)}</text>`;
});
fs.mkdirSync(path.dirname(out), { recursive: true });
const res = spawnSync('rsvg-convert', ['-o', out], { input: svgDocument(W, H, body), maxBuffer: 1 << 28 });
if (res.status !== 0) {
  console.error(`rsvg-convert failed: ${res.stderr}`);
  process.exit(1);
}
console.log(`${out}: ${shown}/${rows.length} pictures`);
