#!/usr/bin/env bash
# Serving figures of the local service against nginx on the same files with the same client (wrk):
# pictures of the pack and the JSON template list, at 16 and 64 connections, the two servers run
# in alternating pairs. Prints per case the requests/s and p99 ratios (ours / nginx: min, median,
# max over the pairs) and the time-outs; then how long an ordinary request takes while 64 clients
# send their request bodies a byte a second. Loopback only; every run is bounded.
#   BENCH_RUNS (pairs, default 3), BENCH_SECONDS (per run, default 5), BENCH_THREADS (wrk, default 4)
#   BENCH_CASES (default "files:16 files:64 json:16 json:64"), BENCH_ROWS=1 (print every pair's figures)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/cmake}"
exe="${BENCH_EXE:-$root/build/app/mirelo-localservice}"  # BENCH_EXE: another build, to compare
content="${BENCH_CONTENT:-$root/build/content}"
runs="${BENCH_RUNS:-3}"
seconds="${BENCH_SECONDS:-5}"
threads="${BENCH_THREADS:-4}"
cases="${BENCH_CASES:-files:16 files:64 json:16 json:64}"
py=/usr/bin/python3
[ -x "$py" ] || py=python3

[ -n "${BENCH_EXE:-}" ] || cmake --build "$build" -j 4 --target mirelo-localservice >/dev/null
[ -d "$content/mirelo" ] || { echo "no picture pack at $content (build the 'content' target)" >&2; exit 1; }
if ! command -v wrk >/dev/null || ! [ -x /usr/sbin/nginx ]; then
  [ "$(id -u)" = 0 ] || { echo "needs wrk and nginx: apt-get install wrk nginx-light" >&2; exit 1; }
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends wrk nginx-light >/dev/null
fi

tmp="$(mktemp -d)"
chmod 755 "$tmp"  # nginx's workers run as another user and must read the JSON kept here
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

free_port() { "$py" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_http() {  # bounded: 10 s
  for _ in $(seq 100); do curl -s -o /dev/null "$1" && return 0; sleep 0.1; done
  echo "no answer from $1" >&2; exit 1
}

# Ours, logging to a file as nginx does.
"$exe" --port 0 --data "$tmp/data" --content "$content" >"$tmp/service.log" 2>&1 &
pids+=($!)
ours=""
for _ in $(seq 100); do
  ours=$(sed -n 's/.*listening on http:\/\/127.0.0.1:\([0-9]*\).*/\1/p' "$tmp/service.log")
  [ -n "$ours" ] && break
  sleep 0.1
done
[ -n "$ours" ] || { cat "$tmp/service.log" >&2; exit 1; }
wait_http "http://127.0.0.1:$ours/api/v1/mirelo/template/list"
curl -s "http://127.0.0.1:$ours/api/v1/mirelo/template/list" >"$tmp/template-list.json"

# nginx as Debian ships it (a worker per core, sendfile), on the same files.
theirs=$(free_port)
cat >"$tmp/nginx.conf" <<EOF
worker_processes auto;
daemon off;
pid $tmp/nginx.pid;
error_log $tmp/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log $tmp/nginx-access.log;
  sendfile on;
  tcp_nopush on;
  tcp_nodelay on;
  keepalive_timeout 2;
  types { image/png png; image/svg+xml svg; image/webp webp; image/jpeg jpg jpeg; }
  default_type application/octet-stream;
  server {
    listen 127.0.0.1:$theirs;
    root $content;
    location = /api/v1/mirelo/template/list {
      default_type "application/json; charset=utf-8";
      alias $tmp/template-list.json;
    }
  }
}
EOF
/usr/sbin/nginx -c "$tmp/nginx.conf" -e "$tmp/nginx-error.log" &
pids+=($!)
wait_http "http://127.0.0.1:$theirs/api/v1/mirelo/template/list"

# The same 256 pictures, in the same order, for both.
(cd "$content" && find mirelo -type f \( -name '*.png' -o -name '*.svg' -o -name '*.webp' -o -name '*.jpg' \) | sort |
  awk 'NR % 7 == 1 && ++n <= 256 { print "/" $0 }') >"$tmp/paths.txt"
cat >"$tmp/files.lua" <<EOF
local paths = {}
for line in io.lines("$tmp/paths.txt") do paths[#paths + 1] = line end
local i = 0
request = function()
  i = i % #paths + 1
  return wrk.format("GET", paths[i])
end
EOF
# Both must give the same bytes, or the figures compare different work (an error page is quick).
same() {
  curl -sf "http://127.0.0.1:$ours$1" >"$tmp/a" && curl -sf "http://127.0.0.1:$theirs$1" >"$tmp/b" &&
    cmp -s "$tmp/a" "$tmp/b" || { echo "ours and nginx answer $1 differently" >&2; exit 1; }
}
same /api/v1/mirelo/template/list
same "$(head -1 "$tmp/paths.txt")"
same "$(tail -1 "$tmp/paths.txt")"

run_wrk() {  # name port connections lua|path -> one line: rps p99_ms timeouts errors
  local out
  if [ "$4" = files ]; then
    out=$(wrk -t "$threads" -c "$3" -d "${seconds}s" --latency -s "$tmp/files.lua" "http://127.0.0.1:$2" 2>&1)
  else
    out=$(wrk -t "$threads" -c "$3" -d "${seconds}s" --latency "http://127.0.0.1:$2$4" 2>&1)
  fi
  echo "$out" >>"$tmp/wrk-$1.log"
  echo "$out" | "$py" -c '
import re, sys
t = sys.stdin.read()
def ms(v, u): return float(v) * {"us": 0.001, "ms": 1.0, "s": 1000.0}[u]
rps = float(re.search(r"Requests/sec:\s*([\d.]+)", t).group(1))
p = re.search(r"99%\s+([\d.]+)(us|ms|s)", t)
p99 = ms(p.group(1), p.group(2)) if p else float("nan")
e = re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)", t)
timeouts = int(e.group(4)) if e else 0
other = sum(int(x) for x in e.groups()[:3]) if e else 0
n = re.search(r"Non-2xx or 3xx responses: (\d+)", t)
print(rps, p99, timeouts, other + (int(n.group(1)) if n else 0))'
}

: >"$tmp/results.txt"
for case in $cases; do
  kind=${case%%:*}
  conns=${case#*:}
  target=files
  [ "$kind" = json ] && target=/api/v1/mirelo/template/list
  for i in $(seq "$runs"); do
    # Alternate who goes first, so neither always meets a warmer or a busier machine.
    if [ $((i % 2)) = 1 ]; then order="ours nginx"; else order="nginx ours"; fi
    declare -A got=()
    for who in $order; do
      port=$ours
      [ "$who" = nginx ] && port=$theirs
      got[$who]=$(run_wrk "$who" "$port" "$conns" "$target")
    done
    echo "$kind $conns ${got[ours]} ${got[nginx]}" >>"$tmp/results.txt"
    [ "${BENCH_ROWS:-0}" != 1 ] || echo "pair $i: $kind c=$conns ours ${got[ours]}  nginx ${got[nginx]}  (req/s p99_ms time-outs errors)"
    unset got
  done
done

"$py" - "$tmp/results.txt" <<'EOF'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1]) if l.strip()]
def trio(xs):
    return f"{min(xs):.2f} / {statistics.median(xs):.2f} / {max(xs):.2f}"
print("local service against nginx, same files, same client (wrk); ratio ours/nginx, min / median / max")
print(f"{'case':<14}{'req/s ratio':<22}{'p99 ratio':<22}{'ours req/s':>11}{'nginx req/s':>12}"
      f"{'ours p99':>10}{'time-outs':>11}{'errors':>10}")
for kind, conns in dict.fromkeys((r[0], r[1]) for r in rows):
    sel = [r for r in rows if r[0] == kind and r[1] == conns]
    o_rps = [float(r[2]) for r in sel]; o_p99 = [float(r[3]) for r in sel]
    n_rps = [float(r[6]) for r in sel]; n_p99 = [float(r[7]) for r in sel]
    to = sum(int(r[4]) for r in sel); nto = sum(int(r[8]) for r in sel)
    err = sum(int(r[5]) for r in sel); nerr = sum(int(r[9]) for r in sel)
    print(f"{kind + ' c=' + conns:<14}{trio([a / b for a, b in zip(o_rps, n_rps)]):<22}"
          f"{trio([a / b for a, b in zip(o_p99, n_p99)]):<22}{statistics.median(o_rps):>11.0f}"
          f"{statistics.median(n_rps):>12.0f}{statistics.median(o_p99):>8.2f}ms{to:>6} ({nto})"
          f"{err:>6} ({nerr})")
print("time-outs: ours (nginx's), summed over the runs; errors: ours (nginx's), socket errors and non-2xx answers")
EOF

# An ordinary request while 64 clients send their request bodies a byte a second.
"$py" - "$ours" <<'EOF'
import socket, sys, threading, time, urllib.request
port = int(sys.argv[1])
head = (b"POST /api/v1/user/send-code HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        b"Content-Type: application/json\r\nContent-Length: 200\r\n\r\n")
slow = []
for _ in range(64):
    s = socket.create_connection(("127.0.0.1", port), timeout=5)
    s.sendall(head)
    slow.append(s)
stop = threading.Event()
def trickle():
    while not stop.is_set():
        for s in slow:
            try: s.send(b"{")
            except OSError: pass
        stop.wait(1.0)
t = threading.Thread(target=trickle); t.start()
time.sleep(1.5)
times = []
for _ in range(5):
    t0 = time.monotonic()
    try:
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/api/v1/mirelo/template/list", timeout=20) as r:
            r.read()
            ok = r.status == 200
    except Exception:
        ok = False
    times.append(time.monotonic() - t0 if ok else float("inf"))
    time.sleep(0.5)
stop.set(); t.join()
for s in slow: s.close()
print(f"64 clients trickling bodies at 1 byte/s: an ordinary request answered in at most {max(times):.3f} s "
      f"(5 tries; target within 1 s)")
EOF

# BENCH_LOAD=1: also the mixed API load test's own figures (16 clients x 500 requests).
if [ "${BENCH_LOAD:-0}" = 1 ]; then
  cmake --build "$build" -j 4 --target localservice_tests >/dev/null
  "$build/localservice/tests/localservice_tests" --gtest_filter='Load.*' | grep '^\[load\]'
fi
