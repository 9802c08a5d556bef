// The hand-reviewed tables in content/tables: tab-separated, one row per key, "#" starts a comment line.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const contentDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const tablesDir = path.join(contentDir, 'tables');

export function readTsv(file) {
  const lines = fs.readFileSync(file, 'utf8').split('\n').filter((l) => l.trim() && !l.startsWith('#'));
  const header = lines.shift().split('\t');
  return lines.map((line, i) => {
    const cells = line.split('\t');
    const row = {};
    header.forEach((h, j) => (row[h] = (cells[j] ?? '').trim()));
    row.line = i + 2;
    return row;
  });
}

export function writeTsv(file, header, rows, comment) {
  const out = [];
  if (comment) for (const c of comment.split('\n')) out.push(`# ${c}`);
  out.push(header.join('\t'));
  for (const r of rows) out.push(header.map((h) => r[h] ?? '').join('\t'));
  fs.writeFileSync(file, out.join('\n') + '\n');
}

// The four tables with the URL path of each entry on the content host.
export function loadTables() {
  const t = (name) => readTsv(path.join(tablesDir, name));
  return {
    flashcard: t('flashcard.tsv').map((r) => ({ ...r, group: r.folder, path: `mirelo/flashcard/${r.folder}/${r.key}.png` })),
    outline: t('flashcard-outline.tsv').map((r) => ({ ...r, group: r.folder, path: `mirelo/flashcard-outline/${r.folder}/${r.key}.svg` })),
    coloring: t('coloring.tsv').map((r) => ({ ...r, group: r.topic, key: r.slug, path: `mirelo/coloring/${r.topic}/${r.slug}.png` })),
    poems: t('poems.tsv').map((r) => ({ ...r, group: r.set, key: r.slug, path: `mirelo/poems/${r.set}/${r.slug}.png` })),
  };
}
