#!/usr/bin/env bash
# Builds the benchmarks in Release (the preset "benchmarks": build-rel/, or $ZELMO_BENCH_BUILD_DIR),
# runs each program three times pinned to one CPU and prints, per goal, the median of the runs
# against the goal as a Markdown table: the README's benchmark table is this output. Exits non-zero when a goal
# is not met or was not measured. Not part of CI: time is measured here only.
#
#   bash scripts/bench.sh                      (every bench_* program)
#   bash scripts/bench.sh bench_bills bench_link
#   ZELMO_BENCH_CPU=3 ZELMO_BENCH_RUNS=5 bash scripts/bench.sh
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZELMO_BENCH_BUILD_DIR:-$here/build-rel}"
cpu="${ZELMO_BENCH_CPU:-$(($(nproc) - 1))}"
runs="${ZELMO_BENCH_RUNS:-3}"

if [ "$#" -gt 0 ]; then
  programs=("$@")
else
  programs=()
  for source in "$here"/bench/bench_*.cpp; do programs+=("$(basename "$source" .cpp)"); done
fi

bash "$here/scripts/install-deps.sh" bench >&2
# The simulator benchmarks need the test fixtures: the tests are configured, not built.
cmake -S "$here" --preset benchmarks -B "$build" >/dev/null
cmake --build "$build" --parallel "${ZELMO_JOBS:-$(nproc)}" --target "${programs[@]}" >&2

# The simulator benchmarks listen on loopback addresses of their own for this run.
source "$here/scripts/test-net.sh"
export QT_QPA_PLATFORM=offscreen

out="$build/bench-runs"
rm -rf "$out"
mkdir -p "$out"
for program in "${programs[@]}"; do
  for run in $(seq 1 "$runs"); do
    echo "bench: $program, run $run of $runs on CPU $cpu" >&2
    taskset -c "$cpu" "$build/bench/$program" >"$out/$program.$run.txt" 2>"$out/$program.$run.err" || true
  done
done

python3 - "$out" "$runs" "${programs[@]}" <<'PY'
import re, statistics, sys

out, runs, programs = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
# (a goal measured by several runs within the program gives their median, the runs after it)
goal_line = re.compile(r"^(.+?):\s+(n/a|-?[0-9.]+) \(goal: (at most|at least) ([0-9.]+)\) (met|NOT met|not measured)( \[median of .*\])?$")
figure_line = re.compile(r"^(.+?):\s+(-?[0-9.]+)( \[median of .*\])?$")

def number(text):
    return ("%.2f" % float(text)).rstrip("0").rstrip(".")

print("| benchmark | goal | median of %d | runs | met |" % runs)
print("|---|---|---|---|---|")
failed = 0
for program in programs:
    rows = {}  # what -> (bound, goal or None, [values])
    for run in range(1, runs + 1):
        with open("%s/%s.%d.txt" % (out, program, run)) as f:
            for line in f:
                line = line.rstrip()
                if m := goal_line.match(line):
                    what, value, bound, goal, _, _ = m.groups()
                    row = rows.setdefault(what, (bound, goal, []))
                    if value != "n/a":
                        row[2].append(float(value))
                elif m := figure_line.match(line):
                    rows.setdefault(m.group(1), (None, None, []))[2].append(float(m.group(2)))
    if not rows:
        print("| `%s` | (no goal printed: see %s/%s.*.err) | | | NOT met |" % (program, out, program))
        failed += 1
    for what, (bound, goal, values) in rows.items():
        shown = ", ".join("%.2f" % v for v in values)
        if goal is None:
            median = statistics.median(values)
            print("| `%s` | %s (a figure, no goal) | %.2f | %s | |" % (program, what, median, shown))
            continue
        target = "%s: %s %s" % (what, bound, number(goal))
        if len(values) < runs:
            print("| `%s` | %s | n/a | %s | not measured |" % (program, target, shown))
            failed += 1
            continue
        median = statistics.median(values)
        met = median <= float(goal) if bound == "at most" else median >= float(goal)
        failed += not met
        print("| `%s` | %s | %.2f | %s | %s |" % (program, target, median, shown, "met" if met else "NOT met"))
print("\nbench: %s" % ("every goal met" if not failed else "%d goals not met" % failed), file=sys.stderr)
sys.exit(1 if failed else 0)
PY
