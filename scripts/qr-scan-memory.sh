#!/usr/bin/env bash
# The QR scanner leaves the application alone: starts the built application under xvfb-run on
# a first start's registration page, with the simulator's scanner page, presses "Scan QR code"
# and "Camera", waits for the scanner's own window, goes back, and prints the main window's id
# and the application's resident memory and threads before the scanner opened and after it
# closed. Fails unless the id is the same, the memory is back within 20 MB and the scanner's
# processes are gone. Needs a build (scripts/build.sh), xvfb-run, xdotool and xwininfo.
#
#   bash scripts/qr-scan-memory.sh
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZELMO_BUILD_DIR:-$here/build}"
for tool in xvfb-run xdotool xwininfo dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "qr-scan-memory.sh: $tool is missing" >&2; exit 1; }
done
if [ ! -x "$build/ZelmoOffice" ] || [ ! -x "$build/data/zelmo-qr-scanner" ]; then
  echo "qr-scan-memory.sh: build first (scripts/build.sh)" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/cache" "$work/downloads"
# A stored language and no controller: the start opens the registration page.
printf '[General]\nLANG=EN\n' >"$work/settings.ini"
# The demo's address block, apart from the address scripts/run.sh takes.
address="${ZELMO_QR_CHECK_ADDRESS:-127.0.100.5}"
port=52085
export ZELMO_SETTINGS_FILE="$work/settings.ini" ZELMO_CACHE_DIR="$work/cache" ZELMO_DOWNLOADS_DIR="$work/downloads"
export ZELMO_CREDENTIAL_SERVICE="ZelmoOffice-qr-check" ZELMO_DISCOVERY_ADDRESS="$address"
export ZELMO_QR_SCANNER_URL="http://$address:$port/"

# In a private D-Bus session with its own keyring, as the tests; what the session, the keyring
# and the programs say goes to a log that is shown only when the check fails.
status=0
# shellcheck disable=SC2016 # the inner script's own variables
dbus-run-session -- bash "$here/scripts/with-keyring.sh" \
  xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -euo pipefail
  build="$1"; address="$2"; port="$3"
  fail() { echo "qr-scan-memory.sh: $*"; exit 1; }
  "$build/zelmo-sim" --address "$address" --scanner-port "$port" --no-discovery >/dev/null 2>&1 &
  sim=$!
  "$build/ZelmoOffice" -platform xcb >/dev/null 2>&1 &
  app=$!
  trap "kill $app $sim 2>/dev/null || true; wait 2>/dev/null || true" EXIT
  # Waits up to $1 tenths of a second for the command after it.
  until_true() { local n=$1; shift; for _ in $(seq 1 "$n"); do if "$@"; then return 0; fi; sleep 0.1; done; return 1; }
  window() { xdotool search --name "^ZelmoOffice\$" 2>/dev/null | head -1; }
  viewable() { xwininfo -name ZelmoOffice 2>/dev/null | grep -q IsViewable; }
  scanner_pid() { pgrep -P "$app" -f zelmo-qr-scanner || true; }
  scanner_window() { local pid; pid="$(scanner_pid)"; [ -n "$pid" ] && xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; }
  rss_kb() { sed -n "s/^VmRSS:[[:space:]]*\([0-9]*\).*/\1/p" "/proc/$app/status"; }
  threads() { sed -n "s/^Threads:[[:space:]]*//p" "/proc/$app/status"; }
  until_true 300 viewable || fail "no main window within 30 s"
  sleep 3  # the first page settles
  id_before="$(window)"; rss_before="$(rss_kb)"; threads_before="$(threads)"
  # "Scan QR code" on the registration page, then "Camera" in its sheet.
  xdotool mousemove --window "$id_before" 125 130 click 1
  sleep 1.5
  xdotool mousemove --window "$id_before" 580 662 click 1
  until_true 600 scanner_window || fail "no scanner window within 60 s"
  scanner="$(scanner_pid)"
  scanner_window_id="$(xdotool search --onlyvisible --pid "$scanner" | head -1)"
  scanner_name="$(xprop -id "$scanner_window_id" _NET_WM_NAME | sed -n "s/.* = \"\(.*\)\"\$/\1/p")"
  # The program and the browser processes below it.
  below() { local p; for p in $(pgrep -P "$1" || true); do echo "$p"; below "$p"; done; }
  processes="$scanner $(below "$scanner" | tr "\n" " ")"
  runs() { local state; state="$(ps -o stat= -p "$1" 2>/dev/null || true)"; [ -n "$state" ] && [ "${state#Z}" = "$state" ]; }
  # The window of the scanner opens over the corner of the main window: it moves aside first.
  xdotool windowmove "$scanner_window_id" 760 60
  sleep 2
  # The back arrow of the scanner page: the scanner ends and the registration page shows again.
  xdotool mousemove --window "$id_before" 22 37 click 1
  until_true 100 bash -c "! kill -0 $scanner 2>/dev/null" || fail "the scanner did not end"
  sleep 2
  left=""
  for p in $processes; do if runs "$p"; then left="$left $p"; fi; done
  sleep 1
  id_after="$(window)"; rss_after="$(rss_kb)"; threads_after="$(threads)"
  echo "main window id: before $id_before, after $id_after"
  echo "resident memory, kB: before $rss_before, after $rss_after (difference $((rss_after - rss_before)))"
  echo "threads: before $threads_before, after $threads_after"
  echo "scanner: window \"$scanner_name\"; processes $processes; still running after it closed:${left:- none}"
  [ "$id_before" = "$id_after" ] || fail "the main window was re-made"
  [ $((rss_after - rss_before)) -le 20480 ] || fail "the memory did not come back within 20 MB"
  [ -z "$left" ] || fail "scanner processes outlived the scanner"
  grep -q libQt6WebEngineCore "/proc/$app/maps" && fail "the application loaded the web engine"
  echo "qr-scan-memory.sh: the main window stayed, the memory came back, the scanner'"'"'s processes ended"
' qr-scan-memory "$build" "$address" "$port" 2>"$work/log" || status=$?
if [ "$status" != 0 ]; then
  grep -v "gcr-prompter\|couldn't initialize prompt\|^\$" "$work/log" | tail -20 >&2
fi
exit "$status"
