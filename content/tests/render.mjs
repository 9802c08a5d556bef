// Renders SVG texts to decoded PNGs of one size: with the pack's batch rasteriser (the same
// librsvg, one process for the whole list) when MIRELO_RASTERISER names it, else with one
// rsvg-convert per picture. Spawning a renderer per picture is what a loaded machine makes slow.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { decodePng } from '../lib/png.mjs';

export function renderOne(svg, size) {
  const res = spawnSync('rsvg-convert', ['-w', String(size), '-h', String(size)], { input: svg, maxBuffer: 1 << 26 });
  assert.equal(res.status, 0, String(res.stderr));
  return decodePng(res.stdout);
}

export function renderAll(svgs, size) {
  const rasteriser = process.env.MIRELO_RASTERISER;
  if (!rasteriser) return svgs.map((svg) => renderOne(svg, size));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mirelo-render-'));
  try {
    const jobs = svgs.map((svg, i) => {
      fs.writeFileSync(path.join(dir, `${i}.svg`), svg);
      return `${size} ${size} ${path.join(dir, `${i}.svg`)} ${path.join(dir, `${i}.png`)}`;
    });
    fs.writeFileSync(path.join(dir, 'jobs'), `${jobs.join('\n')}\n`);
    const res = spawnSync(rasteriser, [path.join(dir, 'jobs')], { encoding: 'utf8' });
    assert.equal(res.status, 0, `${rasteriser}: ${res.stderr}`);
    return svgs.map((_, i) => decodePng(fs.readFileSync(path.join(dir, `${i}.png`))));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
