#!/usr/bin/env bash
# The running application at site scale, as the operator meets it: starts the simulator program
# (`zelmo-sim --points N`, a process of its own at a niceness of 10) and the built application
# under xvfb-run with tools/window_probe loaded into it, which logs in through the login page,
# shows the home page, opens and leaves every page of the system menu, the editor of something
# new of each page that makes one and every sheet of that editor, then the Groups page and "what
# runs and why", and goes home again, with a ping every 20 ms on the window's event loop. Runs it
# at N points and at 50, and prints the longest stop of the log-in, the longest stop of each
# page's, editor's and sheet's opening, and the resident memory and heap a point (N against 50)
# with the home page shown and after all of them. Needs a build
# (scripts/build.sh, or the Release build of scripts/bench.sh through ZELMO_BUILD_DIR),
# xvfb-run and a C++ compiler.
#
#   bash scripts/site-window-probe.sh [POINTS]          (100000 when not given)
#   ZELMO_BUILD_DIR=build-rel bash scripts/site-window-probe.sh 20000
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZELMO_BUILD_DIR:-$here/build}"
case "$build" in /*) ;; *) build="$here/$build" ;; esac
points="${1:-100000}"
for tool in xvfb-run dbus-run-session pkg-config c++; do
  command -v "$tool" >/dev/null || { echo "site-window-probe.sh: $tool is missing" >&2; exit 1; }
done
if [ ! -x "$build/ZelmoOffice" ] || [ ! -x "$build/zelmo-sim" ]; then
  echo "site-window-probe.sh: build first (scripts/build.sh)" >&2
  exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
c++ -std=c++20 -O2 -Wall -Wextra -Werror -shared -fPIC "$here/tools/window_probe/window_probe.cpp" \
  -o "$work/window_probe.so" $(pkg-config --cflags --libs Qt6Widgets)
source "$here/scripts/test-net.sh"
address="127.$ZELMO_TEST_NET.200.1"

# One run: the simulator at $1 points and the application with the probe; its lines in $2.
run() {
  local count="$1" out="$2" home="$work/run-$1"
  mkdir -p "$home"
  python3 - "$home/zelmo.ini" "$address" <<'PY'
import json, sys
path, address = sys.argv[1:]
mac = "02:00:00:5a:00:02"  # the generated site's controller
entry = {mac: {"model": "alder", "version": "3.1.0", "macaddr": mac, "name": "Generated site", "ipaddr": address}}
text = json.dumps(entry, separators=(",", ":")).replace("\\", "\\\\").replace('"', '\\"')
with open(path, "w") as f:
    f.write('[General]\nLANG=en\nTERMANDCOND=true\nSELECTED=%s\nCTRL="%s"\n' % (mac, text))
PY
  # The automation and the air-quality rooms offered, so that their pages and editors are opened.
  nice -n 10 "$build/zelmo-sim" --points "$count" --functions schedule,interlock,change_over,em_stop,iaq_mon \
    --address "$address" --no-discovery >"$home/sim.log" 2>&1 &
  local sim=$!
  for _ in $(seq 1 240); do grep -q "listening on" "$home/sim.log" && break; sleep 0.5; done
  ZELMO_SETTINGS_FILE="$home/zelmo.ini" ZELMO_CACHE_DIR="$home/cache" ZELMO_DOWNLOADS_DIR="$home/downloads" \
    XDG_CONFIG_HOME="$home/config" ZELMO_PROBE_OUT="$out" ZELMO_PROBE_USER=Admin ZELMO_PROBE_PASSWORD=Demo-Admin1 \
    LD_PRELOAD="$work/window_probe.so" timeout 900 dbus-run-session -- bash "$here/scripts/with-keyring.sh" \
    xvfb-run -a -s "-screen 0 1280x800x24" "$build/ZelmoOffice" >"$home/app.log" 2>&1 || true
  kill "$sim" 2>/dev/null || true
  wait "$sim" 2>/dev/null || true
}

run "$points" "$work/large.txt"
run 50 "$work/small.txt"
python3 - "$work/large.txt" "$work/small.txt" "$points" <<'PY'
import sys
def read(path):
    out = {}
    for line in open(path):
        parts = line.split()
        out[" ".join(parts[:-1])] = float(parts[-1])
    return out
large, small, points = read(sys.argv[1]), read(sys.argv[2]), int(sys.argv[3])
def a_point(key):
    if key not in large or key not in small:
        return "not measured"
    return "%.0f" % ((large[key] - small[key]) / (points - 50))
print("log-in at %d points, Log in to home page settled, longest stop a 20 ms ping felt, ms: %s"
      % (points, "%.0f" % large["login-stop-ms"] if "login-stop-ms" in large else "not measured"))
print("home page shown after Log in, ms: %s" % ("%.0f" % large["home-shown-ms"] if "home-shown-ms" in large else "not measured"))
for kind in ("page", "editor", "sheet"):
    for key in sorted(k for k in large if k.startswith(kind + "-stop-ms")):
        print("%s %s opened, longest stop, ms: %.0f" % (kind, key.split()[1], large[key]))
openings = [v for k, v in large.items() if "-stop-ms " in k]
if openings:
    print("longest stop of any opening, ms: %.0f (%d openings)" % (max(openings), len(openings)))
print("system menu pages opened and left by their back arrow: %.0f of %.0f" % (large.get("pages-left", 0), large.get("pages", 0)))
print("resident memory a point, home page shown, bytes: %s" % a_point("resident-home"))
print("heap a point, home page shown, bytes: %s" % a_point("heap-home"))
print("resident memory a point, every page, editor and sheet visited and left, bytes: %s" % a_point("resident-visited"))
print("heap a point, every page, editor and sheet visited and left, bytes: %s" % a_point("heap-visited"))
if all(k in large and k in small for k in ("resident-home", "resident-visited")):
    print("the same against the home page shown: %.2f"
          % ((large["resident-visited"] - small["resident-visited"]) / (large["resident-home"] - small["resident-home"])))
    print("resident memory after all of them against after log-in (home page shown), whole process: %.2f"
          % (large["resident-visited"] / large["resident-home"]))
PY
