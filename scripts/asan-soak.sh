#!/usr/bin/env bash
# Builds the connection soak test and the page-flow test (routes, dialogs, sheets) with
# AddressSanitizer and UBSan (clang 16; the preset "sanitizer") into build-asan/, shared with
# the fuzz targets, and runs each once: a crash, a use after free or a leaked socket, timer or
# waiting request fails the run.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZELMO_ASAN_BUILD_DIR:-$here/build-asan}"
bash "$here/scripts/install-deps.sh" sanitizer
cmake -S "$here" --preset sanitizer -B "$build" >/dev/null
cmake --build "$build" --parallel "${ZELMO_JOBS:-$(nproc)}" --target tests_soak
source "$here/scripts/test-net.sh"
export QT_QPA_PLATFORM=offscreen ZELMO_TEST_TMP="$build/tests/tmp" QT_LOGGING_RULES="zelmo.*.debug=false"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The leak suppressions name functions: reports need clang 16's own symbolizer.
export ASAN_SYMBOLIZER_PATH="${ASAN_SYMBOLIZER_PATH:-/usr/lib/llvm-16/bin/llvm-symbolizer}"
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
dbus-run-session -- bash "$here/scripts/with-keyring.sh" "$build/tests/tests_soak" tst_connection_soak -maxwarnings 0
dbus-run-session -- bash "$here/scripts/with-keyring.sh" "$build/tests/tests_soak" tst_route_flows -maxwarnings 0
