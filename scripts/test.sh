#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite inside a private
# D-Bus session with its own unlocked keyring. ZELMO_TEST_PARALLEL sets how many test programs
# run at once; the default is two a core, as the tests mostly wait on sockets and timers.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZELMO_BUILD_DIR:-$here/build}"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh"
source "$here/scripts/test-net.sh"
cd "$build"
dbus-run-session -- bash "$here/scripts/with-keyring.sh" \
  ctest --output-on-failure --parallel "${ZELMO_TEST_PARALLEL:-$(( 2 * $(nproc) ))}" "$@"
