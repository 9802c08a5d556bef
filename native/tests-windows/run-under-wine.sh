#!/usr/bin/env bash
# Runs the Windows test program under Wine in a prefix of its own, made here and removed after.
# Exit 77 (ctest: skipped) when Wine is not installed; a Wine that cannot start its prefix fails.
#   run-under-wine.sh <mirelo_windows_tests.exe> [gtest arguments]
set -u
exe=$1
shift

wine=$(command -v wine || true)
[ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
if [ -z "$wine" ]; then
  echo "wine is not installed: the Windows tests are skipped"
  exit 77
fi
# Wine now and then cannot start a process when address-space randomization has put a mapping
# where its shared user data must go ("failed to map the shared user data"; the parent's
# CreateProcess then fails with ERROR_INTERNAL_ERROR): its programs run with randomization off.
run_wine=("$wine")
setarch "$(uname -m)" -R true 2>/dev/null && run_wine=(setarch "$(uname -m)" -R "$wine")
server=$(command -v wineserver || echo /usr/lib/wine/wineserver)

prefix=$(mktemp -d "${TMPDIR:-/tmp}/mirelo-wine-XXXXXX")
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
swapper=
cleanup() {
  [ -n "$swapper" ] && kill "$swapper" 2>/dev/null
  "$server" -k >/dev/null 2>&1
  rm -rf "$prefix"
}
trap cleanup EXIT

start=$(date +%s%N)
seconds() { local ms=$((($(date +%s%N) - start) / 1000000)); printf "%d.%03d" $((ms / 1000)) $((ms % 1000)); }
if ! timeout 180 "${run_wine[@]}" wineboot -i </dev/null >"$prefix/boot.log" 2>&1 || ! timeout 60 "$server" -w; then
  cat "$prefix/boot.log"
  echo "wineboot did not finish in the new prefix"
  exit 1
fi
guid=$(sed -n 's/^"MachineGuid"="\([^"]*\)"$/\1/p' "$prefix/system.reg" | head -n 1)
if [ -z "$guid" ]; then
  echo "the new prefix has no MachineGuid"
  exit 1
fi
echo "wine prefix ready in $(seconds) s"

# Real Unix links in the prefix's drive for the confined-file tests: Wine shows them to the
# program as links it follows, the kind of escape the backend must refuse.
links=$prefix/drive_c/mirelo-links
mkdir -p "$links/scope/inside" "$links/outside"
printf secret >"$links/outside/secret.txt"
ln -s ../outside "$links/scope/link"
ln -s ../outside/secret.txt "$links/scope/filelink"
mkdir -p "$links/scope/swap"
ln -s ../outside "$links/scope/swap-link"
# Wine's own renames follow a link, so the swaps of a folder for a link are made from here, on
# request: the test program leaves "swap-once" or "unswap" in the fixture folder and
# waits for the answer file. perl is part of every Debian system.
perl -e '
  my $d = shift; my $end = time + 300;
  sub mark { my ($name, $text) = @_; open(my $f, ">", "$d/$name.tmp") or return; print $f $text; close $f; rename("$d/$name.tmp", "$d/$name"); }
  sub away { rename("$d/scope/$_[0]", "$d/scope/$_[0]-parked") or return 0; rename("$d/scope/$_[0]-link", "$d/scope/$_[0]") or return 0; 1 }
  sub back { rename("$d/scope/$_[0]", "$d/scope/$_[0]-link"); rename("$d/scope/$_[0]-parked", "$d/scope/$_[0]"); }
  while (time < $end) {
    if (-e "$d/swap-once") { away("swap"); unlink "$d/swap-once"; mark("swapped", "1"); }
    elsif (-e "$d/unswap") { back("swap"); unlink "$d/unswap"; mark("unswapped", "1"); }
    else { select(undef, undef, undef, 0.005); }
  }' "$links" &
swapper=$!

export MIRELO_EXPECT_MACHINE_GUID=$guid MIRELO_WINEPREFIX=$prefix MIRELO_LINK_FIXTURE='C:\mirelo-links'

cd "$(dirname "$exe")" || exit 1
timeout 300 "${run_wine[@]}" "$exe" "$@" </dev/null >"$prefix/run.log" 2>&1
status=$?
cat "$prefix/run.log"
[ "$status" -eq 0 ] || exit "$status"

# The fallback test left its file in RoamingAppData: it must be inside this prefix's tree.
id=$(sed -n 's/^\[windows-tests\] fallback id=\(.*\)\r\{0,1\}$/\1/p' "$prefix/run.log" | tr -d '\r')
if [ -n "$id" ]; then
  file=$(ls "$prefix"/drive_c/users/*/AppData/Roaming/dore.mirelo.app/device_id 2>/dev/null | head -n 1)
  if [ -z "$file" ] || [ "$(cat "$file")" != "$id" ]; then
    echo "the fallback identifier $id is not in the prefix's RoamingAppData (found: ${file:-nothing})"
    exit 1
  fi
  echo "fallback file under the prefix: ${file#"$prefix"/}"
fi
echo "wine run took $(seconds) s"
