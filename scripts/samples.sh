#!/usr/bin/env bash
# Renders every registered generator's default sheet (and answer version) to
# build/samples/<code>.pdf and PNG pages, with the real font and, when the picture
# pack and local service are built, the real pictures.
set -euo pipefail
cd "$(dirname "$0")/.."
# SAMPLES_OUT picks another folder and SAMPLES_CODES (comma-separated) a few sheets,
# so that several people can render at once.
out=${SAMPLES_OUT:-build/samples}
rm -rf "$out"
mkdir -p "$out"

service_pid=""
cleanup() { if [ -n "$service_pid" ]; then kill "$service_pid" 2>/dev/null || true; wait "$service_pid" 2>/dev/null || true; fi; }
trap cleanup EXIT

if [ -z "${VITE_CONTENT_HOST:-}" ] && [ -x build/app/mirelo-localservice ] && [ -d build/content ]; then
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  data=$(mktemp -d)
  build/app/mirelo-localservice --port "$port" --data "$data" --content build/content >"$out/localservice.log" 2>&1 &
  service_pid=$!
  for _ in $(seq 50); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
    sleep 0.1
  done
  export VITE_CONTENT_HOST="http://127.0.0.1:$port"
  echo "samples: pictures from $VITE_CONTENT_HOST"
else
  echo "samples: pictures from ${VITE_CONTENT_HOST:-the default content host}"
fi

node scripts/vite-run.mjs scripts/render-samples.ts "$out"
for pdf in "$out"/*.pdf; do
  pdftoppm -r 100 -png "$pdf" "${pdf%.pdf}"
done
echo "samples: $(ls "$out"/*.pdf | wc -l) PDFs, $(ls "$out"/*.png | wc -l) PNG pages in $out"
