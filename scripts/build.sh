#!/usr/bin/env bash
# Configures and builds into build/ (or $ZELMO_BUILD_DIR) with clang 16, the one compiler the
# coroutine code is built and tested with.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZELMO_BUILD_DIR:-$here/build}"
t0=$SECONDS
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 "$@" >/dev/null
t1=$SECONDS
cmake --build "$build" --parallel "${ZELMO_JOBS:-$(nproc)}"
echo "build.sh: configure $((t1 - t0)) s, build $((SECONDS - t1)) s"
