#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UBSan on) into build-fuzz/
# and runs each one for a bounded number of inputs over its seed corpus.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZELMO_FUZZ_BUILD_DIR:-$here/build-fuzz}"
runs="${ZELMO_FUZZ_RUNS:-20000}"
cmake -S "$here" -B "$build" -G Ninja -DZELMO_FUZZ=ON -DZELMO_SANITIZE=ON \
  -DZELMO_BUILD_TESTS=OFF -DZELMO_BUILD_BENCH=OFF \
  -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)"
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
