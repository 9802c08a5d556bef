#!/usr/bin/env bash
# Prints, per sheet, the first default document after a fresh start and the median warm rebuild,
# each sheet in its own process so that "first" really is the first.
# Usage: scripts/bench-sheets.sh [runs] [memory|http] [code,code,...]
#   memory: the real pack served from memory; http: a local service on a spare port serves it.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-7}"
mode="${2:-memory}"
codes="${3:-}"
if [[ -z "$codes" ]]; then
  codes=$(node scripts/vite-run.mjs scripts/bench-sheets.ts 0 list | paste -sd, -)
fi
svc_pid=""
cleanup() { [[ -n "$svc_pid" ]] && kill "$svc_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [[ "$mode" == "http" ]]; then
  port=$((20000 + RANDOM % 20000))
  data=$(mktemp -d)
  build/app/mirelo-localservice --port "$port" --data "$data" --content build/content >/dev/null 2>&1 &
  svc_pid=$!
  for _ in $(seq 50); do curl -fs -o /dev/null "http://127.0.0.1:$port/mirelo/flashcard/fruits/apple.png" && break; sleep 0.1; done
  export VITE_CONTENT_HOST="http://127.0.0.1:$port"
fi
first=1
IFS=, read -ra list <<<"$codes"
for code in "${list[@]}"; do
  out=$(node scripts/vite-run.mjs scripts/bench-sheets.ts "$runs" "$mode" "$code")
  if [[ $first == 1 ]]; then head -2 <<<"$out"; first=0; fi
  tail -1 <<<"$out"
done
