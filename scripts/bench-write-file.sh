#!/usr/bin/env bash
# Time of "plugin:fs|write_file" through the page of the real host (under Xvfb and
# WebKitWebDriver) against the anchor: a bare POST of the same bytes, with the same headers, to
# the test build's scheme that reads and drops them. The two alternate in pairs in one run; the
# ratio is given per pair (min/median/max). write_file sends a large body in parts, so the same
# parts sent to the anchor are timed too (what the split alone gains). The disk's own share (the
# same bytes replaced durably from memory) is shown beside it, and what is left above anchor + disk.
#   scripts/bench-write-file.sh [MB] [pairs]      (defaults: 20 MB, 11 pairs; make build first)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
mb=${1:-20}
rounds=${2:-11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/bench.ts" <<'TS'
import fs from "node:fs";
import path from "node:path";
import { launchHost } from "./tests/e2e/lib/host";

const mb = Number(process.env.BENCH_MB);
const rounds = Number(process.env.BENCH_ROUNDS);
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const host = await launchHost();
try {
  const cache = path.join(host.home.env.XDG_CACHE_HOME, "dore.mirelo.app");
  const result = await host.session.executeAsync<{ write: number[]; anchor: number[]; parts: number[] } | string>(
    `const [mb, rounds, done] = arguments;
     (async () => {
       const ipc = window.__MIRELO_IPC__;
       await ipc.invoke("plugin:fs|mkdir", { path: "prints", options: { baseDir: 16, recursive: true } });
       const bytes = new Uint8Array(mb * 1024 * 1024);
       for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 2654435761) >>> 24;
       const headers = { path: encodeURIComponent("prints/bench.bin"), options: JSON.stringify({ baseDir: 16 }) };
       const write = () => ipc.invoke("plugin:fs|write_file", bytes, { headers });
       const anchor = async () => {
         const res = await fetch("mirelo-anchor://localhost/plugin%3Afs%7Cwrite_file", {
           method: "POST",
           headers: { ...headers, "Content-Type": "application/octet-stream", "X-Mirelo-Ipc-Token": "0".repeat(48),
                      "X-Mirelo-Body-Length": String(bytes.byteLength) },
           body: bytes,
         });
         if (!res.ok) throw new Error("anchor: " + res.status + " " + (await res.text()));
         if ((await res.json()) !== bytes.byteLength) throw new Error("the anchor did not get every byte");
       };
       // The same bytes in the parts write_file sends them in (2 MiB, 8 in flight), also dropped:
       // what the split alone gains in transfer.
       const anchorParts = async () => {
         const part = 2 * 1024 * 1024;
         let next = 0;
         const lane = async () => {
           while (next < bytes.byteLength) {
             const at = next;
             next += part;
             const res = await fetch("mirelo-anchor://localhost/plugin%3Afs%7Cwrite_file", {
               method: "POST", headers: { "Content-Type": "application/octet-stream" },
               body: bytes.subarray(at, Math.min(at + part, bytes.byteLength)),
             });
             if (!res.ok) throw new Error("anchor part: " + res.status);
             await res.json();
           }
         };
         await Promise.all(Array.from({ length: 8 }, lane));
       };
       const timed = async (f) => {
         const t0 = performance.now();
         await f();
         return performance.now() - t0;
       };
       await write();
       await anchor();  // both roads warm (preflights cached) before timing
       await anchorParts();
       const out = { write: [], anchor: [], parts: [] };
       for (let r = 0; r < rounds; r++) {
         // Which goes first alternates, so a drift of the machine weighs on both alike.
         if (r % 2 === 0) {
           out.anchor.push(await timed(anchor));
           out.write.push(await timed(write));
         } else {
           out.write.push(await timed(write));
           out.anchor.push(await timed(anchor));
         }
         out.parts.push(await timed(anchorParts));
       }
       return out;
     })().then(done, (e) => done(String(e)));`,
    [mb, rounds],
  );
  if (typeof result === "string") throw new Error(result);
  const written = path.join(cache, "prints", "bench.bin");
  const bytes = fs.readFileSync(written);
  if (bytes.length !== mb * 1024 * 1024) throw new Error("the written file has the wrong size");
  for (let i = 0; i < bytes.length; i += 4093) {
    if (bytes[i] !== (i * 2654435761) >>> 24) {
      throw new Error(`the written file differs at byte ${i}`);
    }
  }

  // The disk alone: the same bytes from memory replaced the way write_file does it (temporary
  // file, flushed, renamed over the old one), so what write_file costs above anchor + disk shows.
  const disk: number[] = [];
  const floor = path.join(cache, "prints", "floor.bin");
  for (let r = 0; r < rounds; r++) {
    const t0 = performance.now();
    const tmp = floor + ".tmp";
    const fd = fs.openSync(tmp, "w");
    fs.writeSync(fd, bytes);
    fs.fsyncSync(fd);
    fs.closeSync(fd);
    fs.renameSync(tmp, floor);
    disk.push(performance.now() - t0);
  }
  const ratios = result.write.map((w, i) => w / result.anchor[i]).sort((x, y) => x - y);
  const rate = (ms: number) => (mb / (ms / 1000)).toFixed(1);
  console.log(`write_file through the page: ${median(result.write).toFixed(1)} ms median, ${rate(median(result.write))} MB/s (${rounds} pairs, ${mb} MB each)`);
  console.log(`anchor (bare POST, dropped): ${median(result.anchor).toFixed(1)} ms median, ${rate(median(result.anchor))} MB/s`);
  console.log(`ratio write_file / anchor:   min ${ratios[0].toFixed(2)}  median ${median(ratios).toFixed(2)}  max ${ratios[ratios.length - 1].toFixed(2)}  (per pair)`);
  const partRatios = result.write.map((w, i) => w / result.parts[i]).sort((x, y) => x - y);
  console.log(`anchor in write_file's parts: ${median(result.parts).toFixed(1)} ms median; write_file / that: min ${partRatios[0].toFixed(2)}  median ${median(partRatios).toFixed(2)}  max ${partRatios[partRatios.length - 1].toFixed(2)}`);
  console.log(`disk alone (durable replace from memory): ${median(disk).toFixed(1)} ms median`);
  console.log(`write_file - anchor - disk: ${(median(result.write) - median(result.anchor) - median(disk)).toFixed(1)} ms (medians)`);
} finally {
  await host.stop();
}
TS

# Bundled from the repository root so the e2e helpers resolve; the bundle lives outside it.
npx esbuild --bundle --platform=node --format=esm --target=node20 --loader=ts \
  --sourcefile=bench.ts --outfile="$work/bench.mjs" --log-level=warning < "$work/bench.ts"
export MIRELO_TEST_HOST=${MIRELO_TEST_HOST:-$root/build/app-test/mirelo}
BENCH_MB=$mb BENCH_ROUNDS=$rounds node "$work/bench.mjs"
