#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UBSan on; the preset "fuzz") into
# build-asan/, the sanitizer build that scripts/asan-soak.sh shares, and runs each one for a
# bounded number of inputs over its seed corpus.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZELMO_ASAN_BUILD_DIR:-$here/build-asan}"
runs="${ZELMO_FUZZ_RUNS:-20000}"
bash "$here/scripts/install-deps.sh" sanitizer
cmake -S "$here" --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --parallel "${ZELMO_JOBS:-$(nproc)}" --target fuzz_all
status=0
for exe in "$build"/fuzz/fuzz_*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  name="$(basename "$exe")"
  corpus="$here/fuzz/corpus/$name"
  work="$(mktemp -d)"
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  echo "fuzz: $name ($runs runs)"
  if ! QT_QPA_PLATFORM=offscreen "$exe" -runs="$runs" -max_len=65536 -artifact_prefix="$work.crash-" "$work" >"$work.log" 2>&1; then
    tail -40 "$work.log"
    status=1
  fi
  rm -rf "$work" "$work.log"
done
exit $status
