#!/usr/bin/env bash
# `make run`: starts the local service in the background (when it is built and its port is free),
# then opens the application window; the service stops when the window closes.
set -euo pipefail
cd "$(dirname "$0")/.."
app=build/app/mirelo
service=build/app/mirelo-localservice
if [ ! -x "$app" ]; then
  echo "run: $app is missing; run make build first" >&2
  exit 1
fi

service_pid=""
app_pid=""
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
  if [ -n "$service_pid" ]; then
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

port_busy() { (exec 3<>/dev/tcp/127.0.0.1/10003) 2>/dev/null; }

if [ -x "$service" ]; then
  if port_busy; then
    echo "run: something already listens on 127.0.0.1:10003; using it"
  else
    state=build/run
    mkdir -p "$state/data"
    "$service" --port 10003 --data "$state/data" --outbox "$state/outbox.txt" >"$state/localservice.log" 2>&1 &
    service_pid=$!
    for _ in $(seq 50); do port_busy && break; sleep 0.1; done
    echo "run: local service on 127.0.0.1:10003 (log: $state/localservice.log, sign-in codes: $state/outbox.txt)"
  fi
fi

"$app" &
app_pid=$!
status=0
wait "$app_pid" || status=$?
app_pid=""
exit "$status"
