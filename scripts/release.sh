#!/usr/bin/env bash
# Builds a signed release package of the application for the local service's releases folder:
#   <releases>/<version>/mirelo-<version>-linux-x86_64.tar.gz (+ .minisig) and manifest.json.
# The package holds one top folder, mirelo-<version>/, with the programs of an install: the host
# and the viewer beside it.
#
#   scripts/release.sh [--app DIR] [--version V] [--releases DIR] [--key FILE] [--notes TEXT] [--date ISO]
#
# Without --app the host is built again for the release's version (CMake target mirelo_release in
# build/cmake), so the installed program reports that version; the viewer is build/app's.
# --app DIR packages DIR's programs as they are (they must already be of that version).
# Defaults: one patch version above both the project's version and the newest release already
# published, build/run/data/releases (what `make run` serves), the deployment's key in build/keys
# (made by scripts/updater-key.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
app=""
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
  # The next patch version above everything known, so the release is offered to every install.
  newest=$(sed -n 's/^project(mirelo VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
  if [ -d "$releases" ]; then
    for d in "$releases"/*/; do
      v=$(basename "$d")
      [[ "$v" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || continue
      newest=$(printf '%s\n%s\n' "$newest" "$v" | sort -t. -k1,1n -k2,2n -k3,3n | tail -1)
    done
  fi
  IFS=. read -r major minor patch <<<"$newest"
  version=$major.$minor.$((patch + 1))
fi
if ! [[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+(-[0-9A-Za-z.-]+)?$ ]]; then
  echo "release: \"$version\" is not a version" >&2
  exit 2
fi
if [ -z "$key" ]; then
  "$root/scripts/updater-key.sh" >/dev/null
  key=$root/build/keys/updater.key
fi
viewer=""
if [ -z "$app" ]; then
  if [ ! -f "$root/build/cmake/CMakeCache.txt" ] || [ ! -x "$root/build/app/SumatraPDF" ]; then
    echo "release: build/app is missing; run make build first" >&2
    exit 1
  fi
  echo "release: building the program for version $version"
  cmake -S "$root" -B "$root/build/cmake" -DMIRELO_RELEASE_VERSION="$version" >/dev/null
  cmake --build "$root/build/cmake" --target mirelo_release -j "${JOBS:-4}" >/dev/null
  program=$root/build/cmake/release-app/mirelo
  viewer=$root/build/app/SumatraPDF
else
  program=$app/mirelo
  viewer=$app/SumatraPDF
fi
for f in "$program" "$viewer"; do
  if [ ! -x "$f" ]; then
    echo "release: $f is missing; run make build first" >&2
    exit 1
  fi
done
[ -n "$notes" ] || notes="禾页 $version"

target=linux-x86_64
name=mirelo-$version-$target.tar.gz
mkdir -p "$releases"
work=$(mktemp -d "$releases/.release-$version-XXXXXX")
trap 'rm -rf "$work"' EXIT
top=mirelo-$version
mkdir -p "$work/app/$top" "$work/$version"
cp "$program" "$viewer" "$work/app/$top/"
chmod 0755 "$work/app/$top/mirelo" "$work/app/$top/SumatraPDF"
tar -czf "$work/$version/$name" -C "$work/app" --format=ustar --owner=0 --group=0 --numeric-owner --sort=name "$top"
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
