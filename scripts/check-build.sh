#!/usr/bin/env bash
# The include check: every source of the module, the host, the simulator, the QR scanner and the
# tests parsed on its own (CMakePresets.json, preset "check": no unity batches, -fsyntax-only),
# so that a source that uses a name without including its header fails here; in the unity
# batches of the everyday build it would borrow the include of the source before it. Nothing is
# compiled to code or linked. Builds into build-check/ (or $ZELMO_CHECK_DIR).
# Usage: check-build.sh [sources...]   (only these .cpp files, e.g. those a change touches:
#        bash scripts/check-build.sh $(git diff --name-only main -- '*.cpp'))
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZELMO_CHECK_DIR:-$here/build-check}"
cmake -S "$here" --preset check -B "$build" >/dev/null
# The objects of our own sources; generated ones (moc, resources) are left to the everyday build.
mapfile -t objects < <(ninja -C "$build" -t targets all | grep -oE '^[^:]+\.cpp\.o' |
  grep -vE '(_moc/|/unity/|qrc_|/\.rcc/|rcc_object|cmake_pch)' | sort -u)
if [ $# -gt 0 ]; then
  wanted=()
  for source in "$@"; do
    for object in "${objects[@]}"; do
      [[ "$object" == *"/${source#*/}.o" ]] && wanted+=("$object")
    done
  done
  objects=("${wanted[@]}")
  [ ${#objects[@]} -gt 0 ] || { echo "check-build: none of these sources is built" >&2; exit 2; }
fi
# Every source is tried (-k 0), so that one run names every source that misses an include.
ninja -C "$build" -k 0 -j "${ZELMO_JOBS:-$(nproc)}" "${objects[@]}"
echo "check-build: ${#objects[@]} sources compile alone"
