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
if [ "$manager" = 1 ]; then args=(--manager "${args[@]}"); fi
exec bash "$here/scripts/demo.sh" "${args[@]}"

