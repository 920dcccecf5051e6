#!/usr/bin/env bash
# Starts the demo from a built tree (scripts/run.sh builds it first): the simulated site
# controller (zelmo-sim) and the application pointed at it. See scripts/run.sh.
#
#   bash scripts/demo.sh [--manager] [application arguments...]
#
# What it started (the simulator, the application, its private D-Bus session and keyring) ends
# with the demo, however it ends: the window closed, or this script ended by SIGHUP (its
# terminal closed), SIGTERM or SIGINT (Ctrl+C), which it hands on to the application first. A
# simulator that cannot listen (another demo has the address) is reported, and the demo ends; so
# is a simulator that ends while the application runs, which then ends the application.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZELMO_BUILD_DIR:-$here/build}"
manager=0
args=()
for a in "$@"; do
  if [ "$a" = "--manager" ]; then manager=1; else args+=("$a"); fi
done

# The demo's own address; no test uses it. Discovery stays on loopback.
sim_address="${ZELMO_DEMO_ADDRESS:-127.0.100.1}"
scanner_port=52080
# Each demo keeps its own preferences, so that each starts as a newcomer's would and neither
# preselects the other's controller.
if [ "$manager" = 1 ]; then demo_dir="$build/demo-manager"; else demo_dir="$build/demo"; fi
mkdir -p "$demo_dir/cache" "$demo_dir/downloads"
export ZELMO_SETTINGS_FILE="$demo_dir/settings.ini"
export ZELMO_CACHE_DIR="$demo_dir/cache"
export ZELMO_DOWNLOADS_DIR="$demo_dir/downloads"
export ZELMO_CREDENTIAL_SERVICE="ZelmoOffice-demo"
export ZELMO_DISCOVERY_ADDRESS="$sim_address"
export ZELMO_QR_SCANNER_URL="http://$sim_address:$scanner_port/"
# The information file of a controller waits in the downloads folder, which the application
# reads when the user comes back from the QR scanner page.
sim_args=(--address "$sim_address" --scanner-port "$scanner_port" --write-qrc "$ZELMO_DOWNLOADS_DIR")
if [ "$manager" = 1 ]; then
  sim_args+=(--manager)
fi

sim_pid=""
app_pid=""
# Set when the simulator has ended (the watcher below says so with SIGUSR1).
sim_ended=0
work="$(mktemp -d)"
finish() {
  trap '' HUP TERM INT USR1
  if [ -n "$app_pid" ]; then kill -TERM -- "-$app_pid" 2>/dev/null || true; fi
  if [ -n "$sim_pid" ]; then kill -TERM "$sim_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
# A signal to the demo goes to the application and what runs it (the private D-Bus session and
# keyring), which run as a process group of their own (job control, which also keeps SIGINT
# from being ignored there as it is in a background job without it); the demo ends once they
# have. SIGHUP goes on as SIGTERM: the session's D-Bus daemon takes SIGHUP for "read your
# configuration again". Before the application runs, the demo ends at once.
forward() {
  if [ -n "$app_pid" ]; then kill -"$1" -- "-$app_pid" 2>/dev/null || true; else exit "$2"; fi
}
trap 'forward TERM 129' HUP
trap 'forward TERM 143' TERM
trap 'forward INT 130' INT
# The simulator ended: the application, once it runs, ends with it.
simulator_ended() {
  sim_ended=1
  if [ -n "$app_pid" ]; then kill -TERM -- "-$app_pid" 2>/dev/null || true; fi
}
trap simulator_ended USR1

# The simulator runs under a watcher that writes its exit status and tells this script
# (SIGUSR1) when it ends, however it ends. It says on its standard output when it listens; one
# that cannot has ended.
: >"$work/sim.out"
main_pid=$$
(
  "$build/zelmo-sim" "${sim_args[@]}" >"$work/sim.out" &
  echo "$!" >"$work/sim.pid"
  sim_status=0
  wait "$!" || sim_status=$?
  echo "$sim_status" >"$work/sim.status"
  kill -USR1 "$main_pid" 2>/dev/null || true
) &
until [ -s "$work/sim.pid" ]; do sleep 0.05; done
sim_pid="$(cat "$work/sim.pid")"
for try in $(seq 1 100); do
  if grep -q "^zelmo-sim: listening" "$work/sim.out"; then break; fi
  if [ -e "$work/sim.status" ]; then
    sim_pid=""
    echo "demo.sh: the simulator cannot listen on $sim_address (is another demo running?)" >&2
    exit 1
  fi
  if [ "$try" = 100 ]; then
    echo "demo.sh: the simulator did not start within 20 s" >&2
    exit 1
  fi
  sleep 0.2
done
echo "demo.sh: demo site at $sim_address; log in as \"Admin\" (password Demo-Admin1) or \"User\" (Demo-User1)"

# Inside a private D-Bus session with its own unlocked keyring (as the test command has), so
# that a fresh desktop's keyring does not ask for a new keyring password first. The window
# keeps the desktop's own runtime and data folders; only the keyring's are private.
export ZELMO_RUN_RUNTIME_DIR="${XDG_RUNTIME_DIR:-}" ZELMO_RUN_DATA_HOME="${XDG_DATA_HOME:-}"
set -m
dbus-run-session -- bash "$here/scripts/with-keyring.sh" bash -c '
  set -euo pipefail
  if [ -n "$ZELMO_RUN_RUNTIME_DIR" ]; then export XDG_RUNTIME_DIR="$ZELMO_RUN_RUNTIME_DIR"; fi
  if [ -n "$ZELMO_RUN_DATA_HOME" ]; then export XDG_DATA_HOME="$ZELMO_RUN_DATA_HOME"; else unset XDG_DATA_HOME; fi
  exec "$@"
' run-demo "$build/ZelmoOffice" "${args[@]}" &
app_pid=$!
set +m
# The simulator may have ended before the application's id was known.
if [ "$sim_ended" = 1 ]; then kill -TERM -- "-$app_pid" 2>/dev/null || true; fi
status=0
# A trapped signal interrupts the wait: wait on until the application has ended.
while :; do
  wait "$app_pid" && status=0 || status=$?
  kill -0 "$app_pid" 2>/dev/null || break
done
app_pid=""
if [ "$sim_ended" = 1 ]; then
  sim_pid=""
  echo "demo.sh: the simulator ended (exit status $(cat "$work/sim.status" 2>/dev/null || echo unknown)); the demo ends with it" >&2
  exit 1
fi
exit "$status"
