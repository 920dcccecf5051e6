#!/usr/bin/env bash
# Runs the whole test suite several times in a row on a deliberately overloaded machine: CTest at
# twice the cores' parallelism while a busy loop holds every core. Each run prints its outcome and
# the tests that failed; the last line says how many runs were green. Not part of CI.
#
#   bash scripts/stress-tests.sh [runs]        (default 3 runs)
#   STRESS_PARALLEL=16 STRESS_BUSY=8 bash scripts/stress-tests.sh 5
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZELMO_BUILD_DIR:-$here/build}"
runs="${1:-3}"
cores="$(nproc)"
parallel="${STRESS_PARALLEL:-$((2 * cores))}"
busy="${STRESS_BUSY:-$cores}"

bash "$here/scripts/build.sh"
source "$here/scripts/test-net.sh"
logs="$build/stress"
mkdir -p "$logs"

busy_pids=()
stop_busy() { for p in "${busy_pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap stop_busy EXIT
for _ in $(seq 1 "$busy"); do
  bash -c 'while :; do :; done' &
  busy_pids+=($!)
done

echo "stress: $runs runs of the whole suite, ctest --parallel $parallel, $busy busy loops, $cores cores"
green=0
for run in $(seq 1 "$runs"); do
  t0=$SECONDS
  log="$logs/run-$run.log"
  if (cd "$build" && dbus-run-session -- bash "$here/scripts/with-keyring.sh" \
        ctest --output-on-failure --parallel "$parallel") >"$log" 2>&1; then
    green=$((green + 1))
    outcome="green"
  else
    outcome="RED: $(grep -E '^\s+[0-9]+ - ' "$log" | sed -E 's/^\s+[0-9]+ - //' | tr '\n' ' ')"
  fi
  summary="$(grep -E 'tests passed, [0-9]+ tests failed' "$log" || echo 'no summary')"
  echo "stress: run $run: $outcome ($summary) in $((SECONDS - t0)) s, load $(cut -d' ' -f1 /proc/loadavg)"
done
echo "stress: $green of $runs runs green (logs in $logs)"
[ "$green" -eq "$runs" ]
