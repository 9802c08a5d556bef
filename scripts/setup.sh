#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks. Cheap when everything is there.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t wanted < <(grep -v '^\s*#' scripts/packages.txt | grep -v '^\s*$')
missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "[setup] installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The page's tools need Node.js 20.19 or newer (Vite's floor; 22 LTS is best, pdfjs-dist asks for
# 22.13+ and only warns on 20). Debian 12's own nodejs is 18, so it is not installed from here.
need_node=20.19.0
node_help="Install Node.js 22 LTS (or 20.19+) with npm, for example from NodeSource's Debian packages, then run make again."
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  echo "[setup] Node.js ${need_node} or newer with npm is needed, and node or npm is not on PATH. ${node_help}" >&2
  exit 1
fi
have_node=$(node -p 'process.versions.node')
if [ "$(printf '%s\n%s\n' "$need_node" "$have_node" | sort -V | head -n1)" != "$need_node" ]; then
  echo "[setup] Node.js ${have_node} is too old: the page needs ${need_node} or newer (Debian 12's own nodejs is 18). ${node_help}" >&2
  exit 1
fi

# npm ci only when the lock file changed since the last install.
stamp=node_modules/.mirelo-lock-stamp
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  echo "[setup] npm ci"
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
