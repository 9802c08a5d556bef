#!/usr/bin/env bash
# The Windows update hand-over under Wine, in a prefix of its own made here and removed after:
# version A of the updater is installed with its NSIS installer; the local service then offers
# a tampered package, an older package signed as such, a package signed with another key (each
# must be refused before any installer starts) and finally version B, which A must download,
# check and start in passive mode, exiting 0, after which B's files are in place and the user's
# files in the install folder and in AppData are as they were.
# Exit 77 (ctest: skipped) when Wine, makensis or minisign is not installed.
#   run-update-under-wine.sh <update-fixture dir (a/, b/)> <mirelo.nsi> <mirelo-localservice>
set -u
fixture=$1
nsi=$2
service=$3

wine=$(command -v wine || true)
[ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
for tool in "$wine" makensis minisign; do
  if [ -z "$tool" ] || ! command -v "$tool" >/dev/null; then
    echo "${tool:-wine} is not installed: the Windows update test is skipped"
    exit 77
  fi
done
# Wine now and then cannot start a process when address-space randomization has put a mapping
# where its shared user data must go ("failed to map the shared user data"; the parent's
# CreateProcess then fails with ERROR_INTERNAL_ERROR): its programs run with randomization off.
run_wine=("$wine")
setarch "$(uname -m)" -R true 2>/dev/null && run_wine=(setarch "$(uname -m)" -R "$wine")
server=$(command -v wineserver || echo /usr/lib/wine/wineserver)
for f in "$fixture/a/mirelo-updater.exe" "$fixture/b/mirelo-updater.exe" "$nsi" "$service"; do
  if [ ! -f "$f" ]; then
    echo "missing $f (built by make build and the windows_tests_build test)"
    exit 1
  fi
done

prefix=$(mktemp -d "${TMPDIR:-/tmp}/mirelo-wine-update-XXXXXX")
work=$prefix/test
mkdir -p "$work/releases" "$work/data" "$work/content"
export WINEPREFIX=$prefix/wine WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
service_pid=
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  "$server" -k >/dev/null 2>&1
  rm -rf "$prefix"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
# Every Wine step is bounded: a hung one (an installer's error box waiting for a click) fails the
# test and is ended, so the next step starts in a quiet prefix.
wine_wait() {
  if ! timeout 120 "$server" -w; then
    fail "Wine's processes did not end within 120 s"
    "$server" -k >/dev/null 2>&1
    timeout 30 "$server" -w
    return 1
  fi
}

start=$(date +%s%N)
seconds() { local ms=$((($(date +%s%N) - start) / 1000000)); printf "%d.%03d" $((ms / 1000)) $((ms % 1000)); }

# Installers of A and B, and the signing key, made as a release makes them.
for v in a:0.2.0 b:0.2.1; do
  name=${v%%:*} version=${v#*:}
  if ! makensis -V2 -DVERSION="$version" -DAPP_DIR="$fixture/$name" -DOUT_FILE="$work/$name-setup.exe" "$nsi" \
    >"$work/makensis-$name.log" 2>&1; then
    cat "$work/makensis-$name.log"
    echo "makensis could not build the installer of $version"
    exit 1
  fi
done
minisign -G -f -W -p "$work/key.pub" -s "$work/key.key" >/dev/null
minisign -G -f -W -p "$work/other.pub" -s "$work/other.key" >/dev/null
pubkey=$(base64 -w0 "$work/key.pub")

if ! timeout 180 "${run_wine[@]}" wineboot -i </dev/null >"$work/boot.log" 2>&1 || ! timeout 60 "$server" -w; then
  cat "$work/boot.log"
  echo "wineboot did not finish in the new prefix"
  exit 1
fi
# No display here: Wine's null graphics driver lets the passive installer open its progress
# window all the same.
timeout 60 "${run_wine[@]}" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
wine_wait || exit 1
user=$(ls "$WINEPREFIX/drive_c/users" | grep -vx Public | head -n 1)
local_dir=$WINEPREFIX/drive_c/users/$user/AppData/Local
install=$local_dir/Programs/mirelo
updater_exe="C:\\users\\$user\\AppData\\Local\\Programs\\mirelo\\mirelo-updater.exe"
echo "wine prefix ready in $(seconds) s"

# A, installed by its own installer into the default folder.
timeout 120 "${run_wine[@]}" "$work/a-setup.exe" /S </dev/null >"$work/install-a.log" 2>&1
rc=$?
wine_wait || exit 1
if [ "$rc" -ne 0 ] || ! cmp -s "$install/mirelo-updater.exe" "$fixture/a/mirelo-updater.exe"; then
  cat "$work/install-a.log"
  echo "the installer of 0.2.0 (exit $rc) did not put A's program into ${install#"$prefix"/}"
  exit 1
fi
echo "0.2.0 installed in $(seconds) s"

# The user's own files beside the program and in AppData.
printf 'my notes\n' >"$install/notes.txt"
roaming=$WINEPREFIX/drive_c/users/$user/AppData/Roaming/dore.mirelo.app
mkdir -p "$roaming"
printf 'device-1234' >"$roaming/device_id"
printf '{"kept":true}' >"$local_dir/dore.mirelo.app.settings.json"
user_files=("$install/notes.txt" "$roaming/device_id" "$local_dir/dore.mirelo.app.settings.json")
sums_before=$(sha256sum "${user_files[@]}")

"$service" --port 0 --data "$work/data" --outbox "$work/outbox.txt" --releases "$work/releases" \
  --content "$work/content" >"$work/service.log" 2>&1 &
service_pid=$!
port=
for _ in $(seq 1 300); do
  port=$(sed -n 's/.*listening on http:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/service.log" | head -n 1)
  [ -n "$port" ] && break
  kill -0 "$service_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  cat "$work/service.log"
  echo "the local service did not report its port within 30 s"
  exit 1
fi
endpoint="http://127.0.0.1:$port/api/v1/mirelo/updater?target={{target}}-{{arch}}&current_version={{current_version}}"

# Offers <file> as 0.2.1 for windows-x86_64, signed by <key> with the version <signed>.
publish() {
  local file=$1 signed=$2 key=$3
  local dir=$work/releases/0.2.1 name=mirelo-0.2.1-windows-x86_64-setup.exe
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$file" "$dir/$name"
  minisign -S -s "$key" -m "$dir/$name" -x "$dir/$name.minisig" -t "mirelo $signed windows-x86_64 $name" \
    >/dev/null </dev/null
  printf '{"version":"0.2.1","notes":"test","pub_date":"2026-01-01T00:00:00Z","packages":{"windows-x86_64":"%s"}}\n' \
    "$name" >"$dir/manifest.json"
}

# Runs the installed updater; its exit code in $rc, its output in $work/<log>.log.
run_updater() {
  local log=$1
  timeout 120 "${run_wine[@]}" "$updater_exe" --endpoint "$endpoint" --pubkey "$pubkey" </dev/null >"$work/$log.log" 2>&1
  rc=$?
  wine_wait
  tr -d '\r' <"$work/$log.log" >"$work/$log.txt"
}

downloads() { ls "$local_dir/dore.mirelo.app/update" 2>/dev/null | wc -l; }

# Refused before anything starts: A stays, no installer ran, no download is left.
tampered=$work/tampered-setup.exe
cp "$work/b-setup.exe" "$tampered"
size=$(stat -c %s "$tampered")
printf '\x5a' | dd of="$tampered" bs=1 seek=$((size / 2)) conv=notrunc status=none
refusals=(
  "tampered|signature does not verify"
  "older|signed as version 0.1.9"
  "other-key|not with the configured key"
)
for entry in "${refusals[@]}"; do
  case=${entry%%|*} expected=${entry#*|}
  case $case in
    tampered) publish "$tampered" 0.2.1 "$work/key.key"; cp "$work/b-setup.exe" "$work/releases/0.2.1/good.exe"
      # The signature is the good package's; the bytes served are not.
      minisign -S -s "$work/key.key" -m "$work/releases/0.2.1/good.exe" -x "$work/releases/0.2.1/mirelo-0.2.1-windows-x86_64-setup.exe.minisig" \
        -t "mirelo 0.2.1 windows-x86_64 mirelo-0.2.1-windows-x86_64-setup.exe" >/dev/null </dev/null ;;
    older) publish "$work/a-setup.exe" 0.1.9 "$work/key.key" ;;
    other-key) publish "$work/b-setup.exe" 0.2.1 "$work/other.key" ;;
  esac
  run_updater "$case"
  if [ "$rc" -eq 0 ] || ! grep -qF "$expected" "$work/$case.txt"; then
    fail "the $case package was not refused with \"$expected\" (exit $rc)"
    cat "$work/$case.txt"
  fi
  if grep -q '^\[updater\] installer_start' "$work/$case.txt"; then
    fail "an installer was started for the $case package"
  fi
  cmp -s "$install/mirelo-updater.exe" "$fixture/a/mirelo-updater.exe" || fail "the $case package changed the program"
  [ "$(downloads)" -eq 0 ] || fail "the $case package left a download behind"
  echo "$case package refused: $(grep -F "$expected" "$work/$case.txt" | head -n 1)"
done

# B: downloaded, checked, started passively; the updater exits 0 and the installer puts B in place.
publish "$work/b-setup.exe" 0.2.1 "$work/key.key"
run_updater update
if [ "$rc" -ne 0 ] || ! grep -q '^\[updater\] install_handed_over version=0.2.1' "$work/update.txt"; then
  fail "the update to 0.2.1 was not handed over (exit $rc)"
fi
grep -q '^\[updater\] installer_start .* /PASSIVE /D=C:\\users\\.*\\Programs\\mirelo$' "$work/update.txt" ||
  fail "the installer was not started passively into the program's folder"
cat "$work/update.txt"
cmp -s "$install/mirelo-updater.exe" "$fixture/b/mirelo-updater.exe" || fail "B's program is not in place after the update"
version=$(timeout 60 "${run_wine[@]}" "$updater_exe" --version </dev/null 2>&1 | tr -d '\r')
wine_wait
[ "$version" = "0.2.1" ] || fail "the installed program reports \"$version\", not 0.2.1"
[ "$(sha256sum "${user_files[@]}")" = "$sums_before" ] || fail "the user's files changed: $(sha256sum "${user_files[@]}")"
extra=$(ls -A "$install" | grep -vxF -e mirelo-updater.exe -e notes.txt)
[ -z "$extra" ] || fail "the installer left other files in the install folder: $extra"

# Once installed, the version is not offered again.
run_updater again
if [ "$rc" -ne 0 ] || ! grep -q '^\[updater\] check_done no_update' "$work/again.txt"; then
  fail "0.2.1 was offered again to itself (exit $rc)"
  cat "$work/again.txt"
fi

echo "wine update test took $(seconds) s"
[ "$failed" -eq 0 ] || exit 1
echo "update to 0.2.1 installed passively; user files kept"
