#!/usr/bin/env bash
# Configures (CMakePresets.json, preset "default": Ninja and clang 16, the one compiler the
# coroutine code is built and tested with) and builds into build/ (or $ZELMO_BUILD_DIR).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZELMO_BUILD_DIR:-$here/build}"
t0=$SECONDS
cmake -S "$here" --preset default -B "$build" "$@" >/dev/null
t1=$SECONDS
cmake --build "$build" --parallel "${ZELMO_JOBS:-$(nproc)}"
echo "build.sh: configure $((t1 - t0)) s, build $((SECONDS - t1)) s"
