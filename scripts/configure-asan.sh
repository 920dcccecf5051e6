#!/usr/bin/env bash
# Configures the one sanitizer build (clang 16, AddressSanitizer and UBSan, libFuzzer
# coverage) that the fuzz targets and the soak test share, so CI builds the module under
# the sanitizers once. Usage: configure-asan.sh <build folder>
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$here" -B "$1" -G Ninja -DZELMO_FUZZ=ON -DZELMO_SANITIZE=ON \
  -DZELMO_BUILD_TESTS=ON -DZELMO_BUILD_BENCH=OFF \
  -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
