#!/usr/bin/env node
// Builds the picture pack laid out by the content host's paths:
//   mirelo/flashcard/<folder>/<key>.png          colour pictures, 256 px, transparent background
//   mirelo/flashcard-outline/<folder>/<key>.svg  black-line drawings, transparent outside
//   mirelo/coloring/<topic>/<slug>.png           line drawings with white insides, 1024 px
//   mirelo/poems/<set>/<slug>.png                posters: the poem's text over its scene, 1030 x 1364 px
// Skipped when the tables, this code and the OpenMoji release are unchanged (stamp file).
// Rasterising runs in parallel: N batch processes of mirelo-rasterise (--rasteriser FILE), else one
// rsvg-convert per picture, N at a time.
// Usage: node content/scripts/build-pack.mjs [--out DIR] [--jobs N] [--rasteriser FILE] [--force]
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { spawn } from 'node:child_process';
import { iconifyVersion, openmojiDir, openmojiVersion, parsePicture, partFile, pictureSvg, withClosingBand } from '../lib/openmoji.mjs';
import { closedOutline, openLeakShare, outlineCheckCode } from '../lib/outlineFill.mjs';
import { checkCache } from '../lib/checkCache.mjs';
import { alphaPool } from '../lib/alphaPool.mjs';
import { contentDir, loadTables } from '../lib/tables.mjs';
import { parseScene, sceneSvg } from '../lib/scene.mjs';
import { loadPoems, poemDataFile } from '../lib/poems.mjs';
import { checkFont, POSTER_FONT } from '../lib/fonts.mjs';
import { posterSvg, posterText } from '../lib/poster.mjs';

export const SIZES = { flashcard: 256, coloring: [1024, 1024], poems: [1030, 1364] };

function arg(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
}

const outDir = path.resolve(arg('--out', path.join(contentDir, '..', 'build', 'content')));
const jobs = Math.max(1, Number(arg('--jobs', os.availableParallelism?.() ?? os.cpus().length)));
const rasteriser = arg('--rasteriser', null);
const stampFile = path.join(outDir, '.stamp');

function inputsHash() {
  const h = crypto.createHash('sha256');
  h.update(`openmoji ${openmojiVersion()} iconify ${iconifyVersion()}\n`);
  // Clip art lives outside the tree: the files the tables name are part of the inputs.
  for (const row of loadTables().flashcard) {
    const pic = parsePicture(row.picture);
    for (const part of pic ? [pic.base, pic.badge] : []) {
      if (part && part.startsWith('clip:')) h.update(fs.readFileSync(partFile(part)));
    }
  }
  h.update(fs.readFileSync(poemDataFile));
  for (const dir of ['tables', 'lib', 'scripts', 'drawings']) {
    for (const f of fs.readdirSync(path.join(contentDir, dir)).sort()) {
      h.update(`${dir}/${f}\n`);
      h.update(fs.readFileSync(path.join(contentDir, dir, f)));
    }
  }
  return h.digest('hex');
}

function runChild(cmd, argv) {
  return new Promise((resolve, reject) => {
    const child = spawn(cmd, argv, { stdio: ['ignore', 'ignore', 'pipe'] });
    let err = '';
    child.stderr.on('data', (d) => (err += d));
    child.on('error', (e) => reject(new Error(`[content] cannot run ${cmd}: ${e.message}`)));
    child.on('close', (code) => (code === 0 ? resolve() : reject(new Error(`[content] ${cmd} failed (${code}): ${err.trim()}`))));
  });
}

// Batches of "<w> <h> <svg> <png>" lines, one rasteriser process per batch.
async function runBatches(tasks, limit, work) {
  const lines = tasks.map(([, w, , h, , png, svg]) => `${w} ${h} ${svg} ${png}`);
  const n = Math.min(limit, lines.length);
  const runs = [];
  for (let i = 0; i < n; i += 1) {
    const file = path.join(work, `jobs-${i}.txt`);
    write(file, lines.filter((_, j) => j % n === i).join('\n') + '\n');
    runs.push(runChild(rasteriser, [file]));
  }
  await Promise.all(runs);
}

function runPool(tasks, limit) {
  return new Promise((resolve, reject) => {
    let next = 0;
    let running = 0;
    let failed = null;
    const start = () => {
      if (failed) return;
      if (next >= tasks.length && running === 0) return resolve();
      while (running < limit && next < tasks.length) {
        const argv = tasks[next++];
        running += 1;
        const child = spawn('rsvg-convert', argv, { stdio: ['ignore', 'ignore', 'pipe'] });
        let err = '';
        child.stderr.on('data', (d) => (err += d));
        child.on('error', (e) => { failed = e; reject(new Error(`[content] cannot run rsvg-convert: ${e.message}`)); });
        child.on('close', (code) => {
          running -= 1;
          if (code !== 0 && !failed) {
            failed = true;
            return reject(new Error(`[content] rsvg-convert ${argv.join(' ')} failed (${code}): ${err.trim()}`));
          }
          start();
        });
      }
    };
    start();
  });
}

function write(file, text) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text);
}

async function main() {
  const hash = inputsHash();
  if (!process.argv.includes('--force') && fs.existsSync(stampFile) && fs.readFileSync(stampFile, 'utf8').trim() === hash) {
    console.log('[content] picture pack up to date');
    return;
  }
  const t0 = Date.now();
  const tables = loadTables();
  // Built aside and swapped in at the end, so that a failed or concurrent build never leaves half a pack.
  const scratch = path.join(outDir, `.build-${process.pid}`);
  const work = path.join(scratch, 'work');
  const staged = path.join(scratch, 'pack');
  fs.rmSync(scratch, { recursive: true, force: true });
  fs.mkdirSync(staged, { recursive: true });
  const omColor = path.join(openmojiDir(), 'color', 'svg');
  const tasks = [];
  const raster = (svgFile, pngFile, w, h) => {
    fs.mkdirSync(path.dirname(pngFile), { recursive: true });
    tasks.push(['-w', String(w), '-h', String(h), '-o', pngFile, svgFile]);
  };

  let counts = { flashcard: 0, outline: 0, closed: 0, coloring: 0, poems: 0 };
  for (const row of tables.flashcard) {
    const pic = parsePicture(row.picture);
    if (!pic) continue;
    let src = path.join(omColor, `${pic.base}.svg`);
    if (pic.badge || pic.label || !/^[0-9A-F-]+$/.test(pic.base)) {
      src = path.join(work, `${row.path}.svg`);
      write(src, pictureSvg(pic, 'color'));
    }
    raster(src, path.join(staged, row.path), SIZES.flashcard, SIZES.flashcard);
    counts.flashcard += 1;
  }
  // Outlines are closed here, so that the pattern sheet's fill from the corners tints the inside
  // of every picture and not the page around it; one that stays open stops the build.
  const stillOpen = [];
  const pool = alphaPool(jobs);
  const known = checkCache('outline-closing', [...outlineCheckCode, fileURLToPath(new URL('../lib/openmoji.mjs', import.meta.url))]);
  const closing = async (outlineSvg, colourSvg) => {
    const kept = known.get([outlineSvg, colourSvg]);
    if (kept && typeof kept.closed === 'boolean' && (kept.leak === null || typeof kept.leak === 'number'))
      return { svg: kept.closed ? withClosingBand(outlineSvg, colourSvg) : outlineSvg, closed: kept.closed, leak: kept.leak };
    const made = await closedOutline(outlineSvg, colourSvg, withClosingBand, pool.alpha);
    known.set([outlineSvg, colourSvg], { closed: made.closed, leak: made.leak });
    return made;
  };
  try {
    const outlines = tables.outline.map((row) => [row, parsePicture(row.picture)]).filter(([, pic]) => pic);
    const made = await Promise.all(outlines.map(([, pic]) => closing(pictureSvg(pic, 'black'), pictureSvg(pic, 'color'))));
    outlines.forEach(([row], i) => {
      const m = made[i];
      if (m.leak !== null && m.leak > openLeakShare) stillOpen.push(`${row.path} (${(m.leak * 100).toFixed(1)} %)`);
      write(path.join(staged, row.path), m.svg);
      counts.outline += 1;
      if (m.closed) counts.closed += 1;
    });
  } finally {
    await pool.close();
  }
  if (stillOpen.length) throw new Error(`[content] outlines still open after closing: ${stillOpen.join(', ')}`);
  {
    const [w, h] = SIZES.coloring;
    for (const row of tables.coloring) {
      const items = parseScene(row.scene);
      if (!items) continue;
      const src = path.join(work, `${row.path}.svg`);
      write(src, sceneSvg(items, w, h));
      raster(src, path.join(staged, row.path), w, h);
      counts.coloring += 1;
    }
  }
  {
    // A poster is the poem itself; its scene is the illustration.
    const [w, h] = SIZES.poems;
    const poems = new Map(loadPoems().map((p) => [p.slug, p]));
    const used = [];
    for (const row of tables.poems) {
      const poem = poems.get(row.slug);
      if (!poem) throw new Error(`[content] poems.tsv line ${row.line}: ${row.slug} is not in ${path.basename(poemDataFile)}`);
      if (poem.set !== row.set) throw new Error(`[content] poems.tsv line ${row.line}: ${row.slug} is in set ${row.set}, the sheet fetches it from ${poem.set}`);
      const items = parseScene(row.scene);
      if (!items) continue;
      used.push(poem);
      const src = path.join(work, `${row.path}.svg`);
      write(src, posterSvg(poem, items, w, h));
      raster(src, path.join(staged, row.path), w, h);
      counts.poems += 1;
    }
    checkFont(POSTER_FONT, posterText(used));
  }
  if (rasteriser) await runBatches(tasks, jobs, work);
  else await runPool(tasks, jobs);
  const pack = path.join(outDir, 'mirelo');
  for (let attempt = 0; ; attempt += 1) {
    // Move the old pack (or one another build just placed) aside, then put ours in its place.
    try {
      fs.renameSync(pack, path.join(scratch, `old-${attempt}`));
    } catch (e) {
      if (e.code !== 'ENOENT') throw e;
    }
    try {
      fs.renameSync(path.join(staged, 'mirelo'), pack);
      break;
    } catch (e) {
      if (!['ENOTEMPTY', 'EEXIST'].includes(e.code) || attempt >= 4) throw e;
    }
  }
  fs.rmSync(scratch, { recursive: true, force: true });
  fs.writeFileSync(stampFile, hash + '\n');
  const secs = ((Date.now() - t0) / 1000).toFixed(1);
  console.log(`[content] picture pack built in ${secs}s with ${jobs} jobs: flashcard ${counts.flashcard}, outline ${counts.outline} (${counts.closed} closed), coloring ${counts.coloring}, poems ${counts.poems}`);
}

main().catch((e) => {
  fs.rmSync(path.join(outDir, `.build-${process.pid}`), { recursive: true, force: true });
  console.error(e.message || e);
  process.exit(1);
});
