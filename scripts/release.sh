#!/usr/bin/env bash
# Builds a signed release package of the application for the local service's releases folder:
#   <releases>/<version>/mirelo-<version>-linux-x86_64.tar.gz (+ .minisig) and manifest.json.
# The package holds the install folder's programs (the host and the viewer beside it) at its top.
#
#   scripts/release.sh [--app DIR] [--version V] [--releases DIR] [--key FILE] [--notes TEXT] [--date ISO]
#
# Defaults: build/app, the project's version, build/run/data/releases (what `make run` serves),
# the deployment's key in build/keys (made by scripts/updater-key.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
app=$root/build/app
version=""
releases=$root/build/run/data/releases
key=""
notes=""
date=$(date -u +%Y-%m-%dT%H:%M:%SZ)
while [ $# -gt 0 ]; do
  case "$1" in
    --app) app=$2; shift 2 ;;
    --version) version=$2; shift 2 ;;
    --releases) releases=$2; shift 2 ;;
    --key) key=$2; shift 2 ;;
    --notes) notes=$2; shift 2 ;;
    --date) date=$2; shift 2 ;;
    *) echo "release: unknown option $1" >&2; exit 2 ;;
  esac
done
if [ -z "$version" ]; then
  version=$(sed -n 's/^project(mirelo VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
fi
if ! [[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+(-[0-9A-Za-z.-]+)?$ ]]; then
  echo "release: \"$version\" is not a version" >&2
  exit 2
fi
if [ -z "$key" ]; then
  "$root/scripts/updater-key.sh" >/dev/null
  key=$root/build/keys/updater.key
fi
for f in mirelo SumatraPDF; do
  if [ ! -x "$app/$f" ]; then
    echo "release: $app/$f is missing; run make build first" >&2
    exit 1
  fi
done
[ -n "$notes" ] || notes="禾页 $version"

target=linux-x86_64
name=mirelo-$version-$target.tar.gz
mkdir -p "$releases"
work=$(mktemp -d "$releases/.release-$version-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/app" "$work/$version"
cp -p "$app/mirelo" "$app/SumatraPDF" "$work/app/"
tar -czf "$work/$version/$name" -C "$work/app" --owner=0 --group=0 --numeric-owner --sort=name mirelo SumatraPDF
minisign -S -s "$key" -m "$work/$version/$name" -x "$work/$version/$name.minisig" \
  -t "mirelo $version $target $(basename "$name")" >/dev/null </dev/null
node -e '
  const [version, notes, date, target, name] = process.argv.slice(1);
  process.stdout.write(JSON.stringify({ version, notes, pub_date: date, packages: { [target]: name } }, null, 2) + "\n");
' "$version" "$notes" "$date" "$target" "$name" >"$work/$version/manifest.json"

# Publishing is one rename, so the service never sees half a release.
if [ -e "$releases/$version" ]; then
  mv "$releases/$version" "$work/replaced"
fi
mv "$work/$version" "$releases/$version"
echo "release: $releases/$version/$name"
