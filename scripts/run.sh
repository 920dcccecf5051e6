#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application.
#
#   bash scripts/run.sh            the demo: a simulated site controller (zelmo-sim) on
#                                  127.0.100.1 and the application pointed at it, with
#                                  preferences under build/demo/ and a private, unlocked
#                                  credential store; closing the window stops the simulator;
#                                  the site's own information file waits in build/demo/downloads
#   bash scripts/run.sh --manager  the demo with a simulated multi-site manager (three sites)
#                                  in place of the site, with preferences of its own under
#                                  build/demo-manager/; the information file of a fourth site
#                                  controller waits in build/demo-manager/downloads for "add site"
# Both demos serve their own QR scanner page on the simulator's address, so nothing leaves
# the machine.
#   bash scripts/run.sh --no-demo  the application alone, for a real controller
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZELMO_BUILD_DIR:-$here/build}"

demo=1
manager=0
args=()
for a in "$@"; do
  if [ "$a" = "--no-demo" ]; then demo=0; elif [ "$a" = "--manager" ]; then manager=1; else args+=("$a"); fi
done

bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh"

if [ "$demo" = 0 ]; then
  exec "$build/ZelmoOffice" "${args[@]}"
fi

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

# Inside a private D-Bus session with its own unlocked keyring (as the test command has), so
# that a fresh desktop's keyring does not ask for a new keyring password first. The window
# keeps the desktop's own runtime and data folders; only the keyring's are private.
export ZELMO_RUN_RUNTIME_DIR="${XDG_RUNTIME_DIR:-}" ZELMO_RUN_DATA_HOME="${XDG_DATA_HOME:-}"
exec dbus-run-session -- bash "$here/scripts/with-keyring.sh" bash -c '
  set -euo pipefail
  build="$1"; sim_address="$2"; sim_args="$3"; shift 3
  # shellcheck disable=SC2086
  "$build/zelmo-sim" $sim_args &
  sim_pid=$!
  trap "kill $sim_pid 2>/dev/null || true; wait $sim_pid 2>/dev/null || true" EXIT
  # The application finds the simulator the way it finds any controller.
  for _ in $(seq 1 20); do
    if "$build/zelmo-sim" --probe 2>/dev/null; then break; fi
    kill -0 "$sim_pid" 2>/dev/null || { echo "run.sh: the simulator did not start" >&2; exit 1; }
    sleep 0.2
  done
  echo "run.sh: demo site at $sim_address; log in as \"Admin\" (password Demo-Admin1) or \"User\" (Demo-User1)"
  if [ -n "$ZELMO_RUN_RUNTIME_DIR" ]; then export XDG_RUNTIME_DIR="$ZELMO_RUN_RUNTIME_DIR"; fi
  if [ -n "$ZELMO_RUN_DATA_HOME" ]; then export XDG_DATA_HOME="$ZELMO_RUN_DATA_HOME"; else unset XDG_DATA_HOME; fi
  status=0
  "$build/ZelmoOffice" "$@" || status=$?
  exit $status
' run-demo "$build" "$sim_address" "${sim_args[*]}" "${args[@]}"
