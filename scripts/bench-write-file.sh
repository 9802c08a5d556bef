#!/usr/bin/env bash
# Throughput of "plugin:fs|write_file" through the page of the real host (under Xvfb and
# WebKitWebDriver), beside a plain copy of the same bytes on the same disk.
#   scripts/bench-write-file.sh [MB] [rounds]      (defaults: 20 MB, 5 rounds; make build first)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
mb=${1:-20}
rounds=${2:-5}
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
  const times = await host.session.executeAsync<number[] | string>(
    `const [mb, rounds, done] = arguments;
     (async () => {
       const ipc = window.__MIRELO_IPC__;
       await ipc.invoke("plugin:fs|mkdir", { path: "prints", options: { baseDir: 16, recursive: true } });
       const bytes = new Uint8Array(mb * 1024 * 1024);
       for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 2654435761) >>> 24;
       const out = [];
       for (let r = 0; r < rounds; r++) {
         const t0 = performance.now();
         await ipc.invoke("plugin:fs|write_file", bytes, {
           headers: { path: encodeURIComponent("prints/bench.bin"), options: JSON.stringify({ baseDir: 16 }) },
         });
         out.push(performance.now() - t0);
       }
       return out;
     })().then(done, (e) => done(String(e)));`,
    [mb, rounds],
  );
  if (typeof times === "string") throw new Error(times);
  const written = path.join(cache, "prints", "bench.bin");
  const bytes = fs.readFileSync(written);
  if (bytes.length !== mb * 1024 * 1024) throw new Error("the written file has the wrong size");

  // A plain copy of the same bytes beside it, flushed to disk like write_file does.
  const copies: number[] = [];
  for (let r = 0; r < rounds; r++) {
    const t0 = performance.now();
    const fd = fs.openSync(path.join(cache, "prints", "copy.bin"), "w");
    fs.writeSync(fd, fs.readFileSync(written));
    fs.fsyncSync(fd);
    fs.closeSync(fd);
    copies.push(performance.now() - t0);
  }
  const page = mb / (median(times) / 1000);
  const copy = mb / (median(copies) / 1000);
  console.log(`write_file through the page: ${page.toFixed(1)} MB/s (median of ${rounds}, ${mb} MB each)`);
  console.log(`plain file copy:             ${copy.toFixed(1)} MB/s`);
  console.log(`ratio (page / copy):         ${(page / copy).toFixed(2)}`);
} finally {
  await host.stop();
}
TS

# Bundled from the repository root so the e2e helpers resolve; the bundle lives outside it.
npx esbuild --bundle --platform=node --format=esm --target=node20 --loader=ts \
  --sourcefile=bench.ts --outfile="$work/bench.mjs" --log-level=warning < "$work/bench.ts"
export MIRELO_TEST_HOST=${MIRELO_TEST_HOST:-$root/build/app-test/mirelo}
BENCH_MB=$mb BENCH_ROUNDS=$rounds node "$work/bench.mjs"
