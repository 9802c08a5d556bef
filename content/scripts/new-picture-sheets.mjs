#!/usr/bin/env node
// Contact sheets for reviewing the pictures that are not plain OpenMoji hexcodes (our drawings, the
// Iconify set, clip art): one sheet per folder that holds any, with all its neighbours, at the size the
// flash cards show them (112 px) and at the 18 pt of a counting row (38 px at 150 dpi).
// Usage: node content/scripts/new-picture-sheets.mjs [--pack DIR] [--out DIR]
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { contentDir, loadTables } from '../lib/tables.mjs';

const opt = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const pack = path.resolve(opt('--pack', path.join(contentDir, '..', 'build', 'content')));
const out = path.resolve(opt('--out', path.join(contentDir, '..', 'build', 'contact-sheets', 'new')));
const script = path.join(contentDir, 'scripts', 'contact-sheet.mjs');
let failed = false;
for (const table of ['flashcard', 'outline']) {
  const folders = [...new Set(loadTables()[table].filter((r) => /(^|\+)(draw|icon|clip):/.test(r.picture)).map((r) => r.group))];
  for (const folder of folders) {
    for (const [size, cols, suffix] of [[112, 10, ''], [38, 14, '-18pt']]) {
      const file = path.join(out, `${table}-${folder}${suffix}.png`);
      const res = spawnSync(process.execPath, [script, table, folder, '--pack', pack, '--out', file, '--size', String(size), '--cols', String(cols)], { encoding: 'utf8' });
      process.stdout.write(res.stdout);
      if (res.status !== 0) {
        failed = true;
        process.stderr.write(res.stderr);
      }
    }
  }
}
process.exit(failed ? 1 : 0);
