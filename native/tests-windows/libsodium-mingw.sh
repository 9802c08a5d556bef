#!/usr/bin/env bash
# The libsodium source for the mingw-w64 build (Debian packages no libsodium for mingw-w64): its
# Debian source is fetched with apt's own client (a private sources list and state, so the
# system's apt configuration is untouched) and unpacked with dpkg-source into DEST, with the
# version header its MSVC build ships put where its own build would generate one. The cross
# tree compiles it (cross/CMakeLists.txt). A second run finds DEST complete and does nothing.
#   libsodium-mingw.sh DEST
set -euo pipefail
dest=$1
stamp=$dest/.mirelo-built

if [ -f "$stamp" ] && [ -f "$dest/src/libsodium/include/sodium.h" ]; then
  exit 0
fi
for tool in apt-get dpkg-source; do
  if ! command -v "$tool" >/dev/null; then
    echo "libsodium-mingw: $tool is not installed (scripts/setup.sh installs it)" >&2
    exit 1
  fi
done

work=$dest.work
rm -rf "$work" "$dest"
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/src"

# deb-src lines for the mirrors and suites the system's own deb lines use.
list=$work/sources.list
: >"$list"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  awk '
    function flush() { if (deb && uris != "" && suites != "") { n = split(uris, u, " "); m = split(suites, s, " ");
        for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) print "deb-src " u[i] " " s[j] " " (comps == "" ? "main" : comps) }
      deb = 0; uris = ""; suites = ""; comps = "" }
    /^[ \t]*$/ { flush(); next }
    /^Types:/ { deb = ($0 ~ /[ \t]deb([ \t]|$)/) }
    /^URIs:/ { sub(/^URIs:[ \t]*/, ""); uris = $0 }
    /^Suites:/ { sub(/^Suites:[ \t]*/, ""); suites = $0 }
    /^Components:/ { sub(/^Components:[ \t]*/, ""); comps = $0 }
    END { flush() }' "$f" >>"$list"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -n 's/^[ \t]*deb[ \t]\+/deb-src /p' "$f" >>"$list"
done
if [ ! -s "$list" ]; then
  echo "libsodium-mingw: no deb lines in the system's apt sources to take the source lines from" >&2
  exit 1
fi

apt_opts=(-o "Dir::Etc::SourceList=$list" -o "Dir::Etc::SourceParts=-" -o "Dir::State::Lists=$work/lists"
  -o "Dir::Cache=$work/cache" -o "Debug::NoDropPrivs=true" -o "APT::Sandbox::User=root" -o "Acquire::Retries=3")
[ "$(id -u)" -eq 0 ] || apt_opts=(-o "Dir::Etc::SourceList=$list" -o "Dir::Etc::SourceParts=-"
  -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "Acquire::Retries=3")
echo "libsodium-mingw: fetching the libsodium source through apt"
if ! timeout 600 apt-get -q "${apt_opts[@]}" update >"$work/apt.log" 2>&1 ||
  ! (cd "$work/src" && timeout 600 apt-get -q "${apt_opts[@]}" source --download-only libsodium) >>"$work/apt.log" 2>&1; then
  cat "$work/apt.log" >&2
  echo "libsodium-mingw: the mirror gave no libsodium source" >&2
  exit 1
fi
dsc=$(ls "$work"/src/libsodium_*.dsc | head -n 1)
# apt checked the files against the signed source index; the .dsc's own signature is not needed.
if ! (cd "$work/src" && dpkg-source --no-check -x "$dsc" tree) >"$work/unpack.log" 2>&1; then
  cat "$work/unpack.log" >&2
  exit 1
fi
tree=$work/src/tree
if [ ! -f "$tree/builds/msvc/version.h" ] || [ ! -f "$tree/src/libsodium/include/sodium.h" ]; then
  echo "libsodium-mingw: $(basename "$dsc") does not have the layout this build expects" >&2
  exit 1
fi
cp "$tree/builds/msvc/version.h" "$tree/src/libsodium/include/sodium/version.h"
mv "$tree" "$dest"
touch "$stamp"
rm -rf "$work"
echo "libsodium-mingw: $(basename "$dsc" .dsc) unpacked into $dest"
