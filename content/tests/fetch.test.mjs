// Fetches a sample of every folder of the four tables through the running local service.
// Needs the built service and pack: MIRELO_LOCALSERVICE and MIRELO_CONTENT override their places.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import http from 'node:http';
import { spawn } from 'node:child_process';
import { contentDir, loadTables } from '../lib/tables.mjs';
import { decodePng, pixelSummary } from '../lib/png.mjs';
import { renderAll } from './render.mjs';

const root = path.resolve(contentDir, '..');
const serviceBin = process.env.MIRELO_LOCALSERVICE || path.join(root, 'build', 'app', 'mirelo-localservice');
const pack = process.env.MIRELO_CONTENT || path.join(root, 'build', 'content');
const ORIGIN = 'mirelo://localhost';
let child;
let base;
let scratch;

before(async () => {
  assert.ok(fs.existsSync(serviceBin), `the local service is not built: ${serviceBin}`);
  assert.ok(fs.existsSync(path.join(pack, '.stamp')), `the picture pack is not built: ${pack}`);
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'mirelo-content-fetch-'));
  const env = { ...process.env, HOME: scratch, XDG_DATA_HOME: path.join(scratch, 'data'), XDG_CONFIG_HOME: path.join(scratch, 'config') };
  child = spawn(serviceBin, ['--port', '0', '--data', path.join(scratch, 'db'), '--outbox', path.join(scratch, 'outbox'), '--content', pack], {
    env,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  base = await new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`service did not start: ${out}`)), 15000);
    child.stdout.on('data', (d) => {
      out += d;
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
    child.stderr.on('data', (d) => (out += d));
    child.on('exit', (code) => reject(new Error(`service exited (${code}): ${out}`)));
  });
  child.stdout.resume();
});

after(() => {
  if (child && child.exitCode === null) child.kill('SIGTERM');
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

// First, middle and last entry with a picture of every folder.
function sample(rows) {
  const byFolder = new Map();
  for (const r of rows) {
    if (!(r.picture || r.scene)) continue;
    if (!byFolder.has(r.group)) byFolder.set(r.group, []);
    byFolder.get(r.group).push(r);
  }
  const picked = [];
  for (const list of byFolder.values()) picked.push(...new Set([list[0], list[Math.floor(list.length / 2)], list[list.length - 1]]));
  return picked;
}

async function get(urlPath) {
  const res = await fetch(`${base}/${urlPath}`, { headers: { Origin: ORIGIN } });
  return { res, body: Buffer.from(await res.arrayBuffer()) };
}

// The path goes out as written (fetch would resolve dot segments before sending).
function rawStatus(rawPath) {
  const { hostname, port } = new URL(base);
  return new Promise((resolve, reject) => {
    const req = http.request({ hostname, port, path: `/${rawPath}`, method: 'GET' }, (res) => {
      res.resume();
      resolve(res.statusCode);
    });
    req.on('error', reject);
    req.end();
  });
}

function checkHeaders(res, type, where) {
  assert.equal(res.status, 200, where);
  assert.equal(res.headers.get('content-type'), type, where);
  const allow = res.headers.get('access-control-allow-origin');
  assert.ok(allow === '*' || allow === ORIGIN, `${where}: Access-Control-Allow-Origin ${allow}`);
  assert.match(res.headers.get('cache-control') || '', /max-age=\d+/, where);
}

const tables = loadTables();

test('colour pictures: transparent 256 px PNGs, the version query ignored', async () => {
  const rows = sample(tables.flashcard);
  assert.ok(rows.length >= 42 * 1);
  for (const r of rows) {
    const { res, body } = await get(`${r.path}?v=20260607`);
    checkHeaders(res, 'image/png', r.path);
    const png = decodePng(body);
    assert.deepEqual([png.width, png.height], [256, 256], r.path);
    const s = pixelSummary(png);
    assert.deepEqual(s.corners, [0, 0, 0, 0], `${r.path}: background not transparent`);
    assert.ok(s.transparent < s.total, `${r.path}: empty picture`);
    const plain = await get(r.path);
    assert.ok(plain.body.equals(body), `${r.path}: the query changed the answer`);
  }
});

test('outline drawings: SVG line drawings that render with a transparent outside', async () => {
  const rows = sample(tables.outline);
  const texts = [];
  for (const r of rows) {
    const { res, body } = await get(r.path);
    checkHeaders(res, 'image/svg+xml', r.path);
    const text = body.toString('utf8');
    assert.match(text, /^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg"/, r.path);
    texts.push(text);
  }
  renderAll(texts, 128).forEach((png, i) => {
    const s = pixelSummary(png);
    assert.deepEqual(s.corners, [0, 0, 0, 0], rows[i].path);
    assert.ok(s.dark > 0, `${rows[i].path}: no lines`);
  });
});

test('colouring pictures and posters: black lines, white insides, transparent outside', async () => {
  const cases = [
    [tables.coloring, [1024, 1024]],
    [tables.poems, [1030, 1364]],
  ];
  for (const [rows, size] of cases) {
    for (const r of sample(rows)) {
      const { res, body } = await get(`${r.path}?v=1`);
      checkHeaders(res, 'image/png', r.path);
      const png = decodePng(body);
      assert.deepEqual([png.width, png.height], size, r.path);
      const s = pixelSummary(png);
      assert.deepEqual(s.corners, [0, 0, 0, 0], r.path);
      assert.ok(s.white > s.total * 0.03, `${r.path}: no white insides (${s.white})`);
      assert.ok(s.dark > s.total * 0.005, `${r.path}: no lines (${s.dark})`);
    }
  }
});

test('unknown keys, keys without a picture and escapes answer 404', async () => {
  // The colour table is complete; a colouring entry without a scene is a key the pack lacks.
  const noPicture = Object.values(tables).flat().find((r) => !r.picture && !r.scene) || { path: 'mirelo/flashcard/fruits/apple-without-picture.png' };
  const cases = [
    'mirelo/flashcard/fruits/no-such-key.png',
    'mirelo/flashcard/no-such-folder/apple.png',
    'mirelo/flashcard-outline/fruits/no-such-key.svg',
    'mirelo/coloring/adventure/no-such-slug.png',
    'mirelo/poems/gemini/no-such-poem.png?v=1',
    noPicture.path,
  ];
  for (const p of cases) {
    const { res } = await get(p);
    assert.equal(res.status, 404, p);
  }
  // The pack's own files and anything outside it stay out of reach.
  const escapes = [
    'mirelo/.stamp',
    'mirelo/flashcard/fruits/../../.stamp',
    'mirelo/flashcard/fruits/%2e%2e/%2e%2e/.stamp',
    'mirelo/flashcard/fruits/..%2f..%2f.stamp',
    'mirelo/../../../../etc/passwd',
  ];
  for (const p of escapes) assert.equal(await rawStatus(p), 404, p);
});
