#!/usr/bin/env node
// Coverage of the four tables: per folder, keys with a picture / keys in the table, then the keys
// without one. With --pack DIR it counts the files actually built there instead of the table entries.
// Usage: node content/scripts/coverage.mjs [--pack DIR] [--quiet]
import fs from 'node:fs';
import path from 'node:path';
import { loadTables } from '../lib/tables.mjs';

const i = process.argv.indexOf('--pack');
const pack = i > 0 ? path.resolve(process.argv[i + 1]) : null;
const quiet = process.argv.includes('--quiet');
const has = (row) => (pack ? fs.existsSync(path.join(pack, row.path)) : Boolean(row.picture || row.scene));

const titles = { flashcard: 'colour pictures', outline: 'outline drawings', coloring: 'colouring pictures', poems: 'poem posters' };
for (const [name, rows] of Object.entries(loadTables())) {
  const folders = new Map();
  for (const r of rows) {
    if (!folders.has(r.group)) folders.set(r.group, []);
    folders.get(r.group).push(r);
  }
  const total = rows.length;
  const withPic = rows.filter(has).length;
  console.log(`\n== ${name} (${titles[name]}): ${withPic}/${total} = ${((100 * withPic) / total).toFixed(1)}%`);
  for (const [folder, list] of folders) {
    const n = list.filter(has).length;
    console.log(`  ${folder.padEnd(20)} ${String(n).padStart(4)}/${String(list.length).padEnd(4)}`);
  }
  const missing = rows.filter((r) => !has(r));
  if (missing.length && !quiet) {
    console.log(`  without a picture (${missing.length}):`);
    for (const [folder, list] of folders) {
      const keys = list.filter((r) => !has(r)).map((r) => r.key);
      if (keys.length) console.log(`    ${folder}: ${keys.join(', ')}`);
    }
  }
}
