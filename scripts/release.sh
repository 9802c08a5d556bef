#!/usr/bin/env bash
# Builds signed release packages of the application for the local service's releases folder:
#   <releases>/<version>/mirelo-<version>-linux-x86_64.tar.gz (+ .minisig) and manifest.json.
# The package holds one top folder, mirelo-<version>/, with the programs of an install: the host
# and the viewer beside it. Beside it, the Windows package:
#   <releases>/<version>/mirelo-<version>-windows-x86_64-setup.exe (+ .minisig)
# an NSIS installer (packaging/windows/mirelo.nsi) of the programs cross-built with mingw-w64 for
# the release's version, host and key: for now the Windows updater, mirelo-updater.exe.
#
#   scripts/release.sh [--app DIR] [--version V] [--releases DIR] [--key FILE] [--notes TEXT] [--date ISO] [--no-windows]
#
# Without --app the host is built again for the release's version (CMake target mirelo_release in
# build/cmake), so the installed program reports that version; the viewer is build/app's.
# --app DIR packages DIR's programs as they are (they must already be of that version), and makes
# no Windows package; --no-windows makes none either.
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
windows=1
while [ $# -gt 0 ]; do
  case "$1" in
    --app) app=$2; shift 2 ;;
    --version) version=$2; shift 2 ;;
    --releases) releases=$2; shift 2 ;;
    --key) key=$2; shift 2 ;;
    --notes) notes=$2; shift 2 ;;
    --date) date=$2; shift 2 ;;
    --no-windows) windows=0; shift ;;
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
  windows=0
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
packages=("$target" "$name")

if [ "$windows" -eq 1 ]; then
  # The cross tree builds the Windows programs with the settings the main tree was configured
  # with (service host, updater key) and this release's version.
  if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || [ ! -f /usr/src/googletest/CMakeLists.txt ]; then
    echo "release: mingw-w64 or the GoogleTest sources are missing, so there is no Windows package" >&2
    exit 1
  fi
  if ! command -v makensis >/dev/null; then
    echo "release: makensis is not installed (scripts/setup.sh installs nsis)" >&2
    exit 1
  fi
  echo "release: building the Windows programs for version $version"
  cmake --build "$root/build/cmake" --target mirelo_windows_release >"$work/windows-build.log" 2>&1 || {
    cat "$work/windows-build.log" >&2
    echo "release: building the Windows programs failed" >&2
    exit 1
  }
  win_target=windows-x86_64
  win_name=mirelo-$version-$win_target-setup.exe
  makensis -V2 -DVERSION="$version" -DAPP_DIR="$root/build/cmake/native/tests-windows/cross/release-app" \
    -DOUT_FILE="$work/$version/$win_name" "$root/packaging/windows/mirelo.nsi" >"$work/makensis.log" 2>&1 || {
    cat "$work/makensis.log" >&2
    echo "release: makensis failed" >&2
    exit 1
  }
  minisign -S -s "$key" -m "$work/$version/$win_name" -x "$work/$version/$win_name.minisig" \
    -t "mirelo $version $win_target $win_name" >/dev/null </dev/null
  packages+=("$win_target" "$win_name")
fi

node -e '
  const [version, notes, date, ...pairs] = process.argv.slice(1);
  const packages = {};
  for (let i = 0; i < pairs.length; i += 2) packages[pairs[i]] = pairs[i + 1];
  process.stdout.write(JSON.stringify({ version, notes, pub_date: date, packages }, null, 2) + "\n");
' "$version" "$notes" "$date" "${packages[@]}" >"$work/$version/manifest.json"

# Publishing is one rename, so the service never sees half a release.
if [ -e "$releases/$version" ]; then
  mv "$releases/$version" "$work/replaced"
fi
mv "$work/$version" "$releases/$version"
echo "release: $releases/$version/$name"
[ "$windows" -eq 0 ] || echo "release: $releases/$version/$win_name"
