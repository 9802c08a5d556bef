#!/usr/bin/env bash
# `make run`: starts the local service in the background (when it is built and its port is free),
# then opens the application window; the service stops when the window closes. An update ends the
# program and starts the new one in its place: the run (and the service) lasts until that one ends.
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
follow_pid=""
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
  if [ -n "$follow_pid" ]; then kill "$follow_pid" 2>/dev/null || true; fi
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

app_path=$(realpath "$app")
# The program's processes carry this token in their environment; a relaunched one inherits it.
export MIRELO_RUN_TOKEN="run-$$-$RANDOM$RANDOM"

# A process of this run's program (a relaunch, or the one waiting to start it), if any.
relaunched_pid() {
  local d
  for d in $(find /proc -mindepth 2 -maxdepth 2 -name exe \( -lname "$app_path" -o -lname "$app_path (deleted)" \) \
    -printf '%h\n' 2>/dev/null); do
    if grep -qzx "MIRELO_RUN_TOKEN=$MIRELO_RUN_TOKEN" "$d/environ" 2>/dev/null; then
      echo "${d#/proc/}"
      return
    fi
  done
}

"$app" &
app_pid=$!
status=0
wait "$app_pid" || status=$?
app_pid=""
# After an update the new program runs in the old one's place; follow it until it ends.
while [ "$status" -eq 0 ]; do
  follow_pid=$(relaunched_pid)
  [ -n "$follow_pid" ] || break
  echo "run: the application was relaunched (process $follow_pid); the local service keeps running"
  tail --pid="$follow_pid" -f /dev/null
done
follow_pid=""
exit "$status"
