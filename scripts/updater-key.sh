#!/usr/bin/env bash
# The update signing key of this deployment: made once with minisign into build/keys (never
# committed), then reused. Prints the public key as the build setting MIRELO_UPDATER_PUBKEY
# wants it: the Base64 of the public-key file.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${MIRELO_KEY_DIR:-build/keys}
key=$dir/updater.key
pub=$dir/updater.pub
if [ ! -s "$key" ] || [ ! -s "$pub" ]; then
  if ! command -v minisign >/dev/null; then
    echo "updater-key: minisign is not installed (scripts/setup.sh installs it)" >&2
    exit 1
  fi
  mkdir -p "$dir"
  chmod 700 "$dir"
  minisign -G -f -W -p "$pub" -s "$key" >/dev/null
  chmod 600 "$key"
fi
base64 -w0 "$pub"
