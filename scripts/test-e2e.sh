#!/usr/bin/env bash
# Runs the end-to-end suites (tests/e2e/**/*.e2e.ts). The suites start their own Xvfb,
# WebKitWebDriver, headless Chromium and servers; `make build` must have run.
#
# Several suites need 127.0.0.1:10003 to themselves, so with no arguments the files are
# split into shards that each run in a network namespace of their own (loopback only),
# where every port is private. Without namespaces (no privilege) they run one after another.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -x build/app-test/mirelo ]; then
  echo "test-e2e: build/app-test/mirelo is missing; run make build first" >&2
  exit 1
fi
config=tests/e2e/vitest.config.ts
# The runner itself, not through npx, which costs each of the many runs below half a second of CPU.
vitest=node_modules/vitest/vitest.mjs
[ -f "$vitest" ] || { echo "test-e2e: $vitest is missing; run make setup first" >&2; exit 1; }
if [ $# -gt 0 ]; then
  exec node "$vitest" run --config "$config" "$@"
fi

if ! unshare -n sh -c 'ip link set lo up' 2>/dev/null; then
  echo "test-e2e: no network namespaces here; running the suites one after another"
  exec node "$vitest" run --config "$config"
fi

jobs=${E2E_JOBS:-$(( $(nproc) / 2 ))}
[ "$jobs" -ge 1 ] || jobs=1
[ "$jobs" -le 4 ] || jobs=4
# The slowest files first (by their times on an idle machine), then the rest largest first, so the
# pool ends at about the same time; each file gets a namespace of its own, so no suite meets a
# port another left behind.
slowest=(
  tests/e2e/updater/updater.e2e.ts
  tests/e2e/pages/pages.e2e.ts
  tests/e2e/host/release.e2e.ts
  tests/e2e/framework/determinism.e2e.ts
  tests/e2e/framework/pictures.e2e.ts
  tests/e2e/output/sheets-1.e2e.ts
  tests/e2e/output/sheets-2.e2e.ts
  tests/e2e/output/sheets-3.e2e.ts
  tests/e2e/output/sheets-4.e2e.ts
  tests/e2e/output/sheets-5.e2e.ts
  tests/e2e/shell/shell.e2e.ts
)
mapfile -t files < <(
  for f in "${slowest[@]}"; do [ -f "$f" ] && echo "$f"; done
  find tests/e2e -name '*.e2e.ts' -printf '%s %p\n' | sort -rn | cut -d' ' -f2 | grep -vxF -f <(printf '%s\n' "${slowest[@]}")
)
logdir=$(mktemp -d)
trap 'rm -rf "$logdir"' EXIT
pending=()
failures=()
finish() {
  local i=$1 status=FAILED
  [ "$(cat "$logdir/$i.rc")" = 0 ] && status=passed || failures+=("$i")
  echo "===== test-e2e ${files[i]}: $status $(tail -n 1 "$logdir/$i.time" 2>/dev/null) ====="
  cat "$logdir/$i.log"
}
reap() {  # reports the files that have ended; leaves the others pending
  local still=() i
  for i in "${pending[@]}"; do
    if [ -e "$logdir/$i.rc" ]; then finish "$i"; else still+=("$i"); fi
  done
  pending=("${still[@]}")
}
for i in "${!files[@]}"; do
  while [ ${#pending[@]} -ge "$jobs" ]; do sleep 1; reap; done
  (
    rc=0
    # Each file's wall and CPU time (its processes and theirs), to see where the stage's time goes.
    timed=()
    [ -x /usr/bin/time ] && timed=(/usr/bin/time -o "$logdir/$i.time" -f "%e s wall, %U s user + %S s system")
    "${timed[@]}" unshare -n sh -c 'ip link set lo up && exec node "$0" run --config "$1" "$2"' "$vitest" "$config" "${files[i]}" \
      >"$logdir/$i.log" 2>&1 || rc=$?
    echo "$rc" >"$logdir/$i.rc"
  ) &
  pending+=("$i")
done
wait
reap
if [ ${#failures[@]} -eq 0 ]; then echo "test-e2e: all ${#files[@]} files passed"; exit 0; fi
for i in "${failures[@]}"; do echo "test-e2e FAILED: ${files[i]}"; done
echo "test-e2e: ${#failures[@]} of ${#files[@]} files FAILED"
exit 1
