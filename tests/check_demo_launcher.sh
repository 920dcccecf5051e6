#!/usr/bin/env bash
# The demo launchers end what they started when they are ended: scripts/demo.sh (what
# scripts/run.sh starts once it has built) and the installed zelmo-office-demo, each started
# with the built programs on this test's own loopback address (127.B.215.1), are sent SIGTERM,
# or SIGINT as a terminal's Ctrl+C sends it, once the application runs. The launcher must end,
# and the application and the simulator with it, so that the next demo finds the address free.
#
#   check_demo_launcher.sh <build folder> <source folder>
set -euo pipefail
build="$(cd "$1" && pwd -P)"
source="$(cd "$2" && pwd)"
net="${ZELMO_TEST_NET:-${ZELMO_TEST_NET_DEFAULT:-0}}"
address="127.$net.215.1"
mkdir -p "${ZELMO_TEST_TMP:-/tmp}"
work="$(mktemp -d "${ZELMO_TEST_TMP:-/tmp}/demo-launcher.XXXXXX")"
started=()
cleanup() {
  # Whatever a failed run left: the processes of this test's own programs, by their ids.
  local pid
  for pid in "${started[@]}" $(pgrep -f "$work/" || true); do kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "check_demo_launcher: FAIL: $*" >&2; exit 1; }

# A build folder of the test's own: the programs (which find data/ beside their real path) and
# the launchers, so that their processes name this folder.
mkdir -p "$work/build" "$work/state"
ln -s "$build/ZelmoOffice" "$work/build/ZelmoOffice"
ln -s "$build/zelmo-sim" "$work/build/zelmo-sim"
cp "$source/packaging/zelmo-office-demo" "$work/build/zelmo-office-demo"
mkdir -p "$work/source/scripts"
cp "$source/scripts/demo.sh" "$source/scripts/with-keyring.sh" "$work/source/scripts/"

until_true() {
  local tries="$1"
  shift
  for _ in $(seq 1 "$tries"); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}
# The processes of the program `$1` that this test started (the launchers' wrappers name the
# program too: only the program itself counts).
pids_of() {
  local pid
  for pid in $(pgrep -f "$work/build/$1" || true); do
    [ "$(readlink -f "/proc/$pid/exe" 2>/dev/null)" = "$(readlink -f "$build/$1")" ] && echo "$pid"
  done
  return 0
}
running() { [ -n "$(pids_of "$1")" ]; }
none_running() { ! running ZelmoOffice && ! running zelmo-sim; }

# run <name> <signal> <launcher command...>
run() {
  local name="$1" signal="$2"
  shift 2
  echo "check_demo_launcher: $name, $signal"
  # Started as a terminal starts a command (job control: SIGINT is not ignored as in a plain
  # background job).
  set -m
  ZELMO_BUILD_DIR="$work/build" ZELMO_DEMO_ADDRESS="$address" XDG_STATE_HOME="$work/state" \
    QT_QPA_PLATFORM=offscreen "$@" >"$work/$name.log" 2>&1 &
  local launcher=$!
  set +m
  started+=("$launcher")
  until_true 600 running ZelmoOffice || { cat "$work/$name.log" >&2; fail "$name: the application did not start"; }
  running zelmo-sim || fail "$name: no simulator"
  kill -"$signal" "$launcher"
  until_true 200 bash -c "! kill -0 $launcher 2>/dev/null" || fail "$name: the launcher did not end on $signal"
  wait "$launcher" || true
  until_true 100 none_running || {
    pgrep -af "$work/build/" >&2 || true
    fail "$name: the application or the simulator outlived the launcher"
  }
}

run "demo.sh" TERM bash "$work/source/scripts/demo.sh"
run "demo.sh" INT bash "$work/source/scripts/demo.sh"
run "zelmo-office-demo" TERM sh "$work/build/zelmo-office-demo"
run "zelmo-office-demo" INT sh "$work/build/zelmo-office-demo"
echo "check_demo_launcher: every launcher ended its application and simulator"
