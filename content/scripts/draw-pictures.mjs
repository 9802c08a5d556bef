#!/usr/bin/env node
// Writes our own drawings from the definitions in content/art/<topic>.mjs to content/drawings/<key>.svg,
// the sources the build step reads. The SVG files are then reviewed (and may be edited) by hand:
// existing files are kept unless --force is given.
// Usage: node content/scripts/draw-pictures.mjs [topic…] [--force]
import fs from 'node:fs';
import path from 'node:path';
import { contentDir } from '../lib/tables.mjs';

const artDir = path.join(contentDir, 'art');
const outDir = path.join(contentDir, 'drawings');
const force = process.argv.includes('--force');
const only = process.argv.slice(2).filter((a) => !a.startsWith('--'));
const topics = fs.readdirSync(artDir).filter((f) => f.endsWith('.mjs') && f !== 'style.mjs').map((f) => f.slice(0, -4));
fs.mkdirSync(outDir, { recursive: true });
let written = 0;
let kept = 0;
for (const topic of topics.sort()) {
  if (only.length && !only.includes(topic)) continue;
  const { drawings } = await import(path.join(artDir, `${topic}.mjs`));
  for (const [name, make] of Object.entries(drawings)) {
    const file = path.join(outDir, `${name}.svg`);
    if (fs.existsSync(file) && !force) {
      kept += 1;
      continue;
    }
    fs.writeFileSync(file, make());
    written += 1;
  }
}
console.log(`[drawings] ${written} written, ${kept} kept (use --force to rewrite)`);
