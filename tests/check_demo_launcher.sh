#!/usr/bin/env bash
# The demo launchers end what they started: scripts/demo.sh (what scripts/run.sh starts once it
# has built) and the installed zelmo-office-demo, each started with the built programs on this
# test's own loopback address (127.B.215.1). Once the application runs, the launcher is sent
# SIGHUP (its terminal closed), SIGTERM or SIGINT (a terminal's Ctrl+C), or the application
# itself ends, or the simulator does: the launcher must end, and every process it started with
# it (the application, the simulator, demo.sh's private D-Bus session and keyring), so that the
# next demo finds the address free. A simulator that ends first is said, and the launcher ends
# with a failure status. A launcher whose simulator cannot listen (another one has the address) must say
# so and end without starting the application.
#
#   check_demo_launcher.sh <build folder> <source folder>
set -euo pipefail
build="$(cd "$1" && pwd -P)"
source="$(cd "$2" && pwd)"
net="${ZELMO_TEST_NET:-${ZELMO_TEST_NET_DEFAULT:-0}}"
address="127.$net.215.1"
mkdir -p "${ZELMO_TEST_TMP:-/tmp}"
work="$(mktemp -d "${ZELMO_TEST_TMP:-/tmp}/demo-launcher.XXXXXX")"
# Every process a launcher starts inherits its environment: this variable marks them all.
mark_name=ZELMO_DEMO_LAUNCHER_TEST
# The processes whose environment holds `mark_name=$1` (or a mark that begins with it).
marked() {
  local file
  for file in $(grep -lzF "$mark_name=$1" /proc/[0-9]*/environ 2>/dev/null || true); do
    file="${file#/proc/}"
    echo "${file%/environ}"
  done
}
started=()
cleanup() {
  # Whatever a failed run left: the processes this test started or marked, by their ids.
  local pid
  for pid in "${started[@]}" $(marked "$work/"); do kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "check_demo_launcher: FAIL: $*" >&2; exit 1; }

# A build folder of the test's own: the programs (which find data/ beside their real path) and
# the launchers.
mkdir -p "$work/build" "$work/state"
ln -s "$build/ZelmoOffice" "$work/build/ZelmoOffice"
ln -s "$build/zelmo-sim" "$work/build/zelmo-sim"
cp "$source/packaging/zelmo-office-demo" "$work/build/zelmo-office-demo"
mkdir -p "$work/source/scripts"
cp "$source/scripts/demo.sh" "$source/scripts/with-keyring.sh" "$work/source/scripts/"

until_true() {
  local tries="$1"
  shift
  for _ in $(seq 1 "$tries"); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}
# The marked processes of the program `$2` (the launchers' wrappers name the program too: only
# the program itself counts).
pids_of() {
  local pid
  for pid in $(marked "$1"); do
    if [[ "/proc/$pid/exe" -ef "$build/$2" ]]; then echo "$pid"; fi
  done
  return 0
}
running() { [ -n "$(pids_of "$1" "$2")" ]; }
none_marked() { [ -z "$(marked "$1")" ]; }

launchers=("demo.sh" "zelmo-office-demo")
# start <mark> <log> <launcher>: the launcher, as a terminal starts a command (job control:
# SIGINT is not ignored as in a plain background job); its id in `launcher`.
start() {
  local mark="$1" log="$2" name="$3"
  local -a command
  case "$name" in
    demo.sh) command=(bash "$work/source/scripts/demo.sh") ;;
    zelmo-office-demo) command=(sh "$work/build/zelmo-office-demo") ;;
  esac
  set -m
  env "$mark_name=$mark" ZELMO_BUILD_DIR="$work/build" ZELMO_DEMO_ADDRESS="$address" XDG_STATE_HOME="$work/state" \
    QT_QPA_PLATFORM=offscreen "${command[@]}" >"$log" 2>&1 &
  launcher=$!
  set +m
  started+=("$launcher")
}

# Each launcher is ended by each way (a signal to it, the application's own end, or the
# simulator's).
for name in "${launchers[@]}"; do
  for how in HUP TERM INT "application ends" "simulator ends"; do
    mark="$work/$name/$how"
    log="$work/$name-${how// /-}.log"
    echo "check_demo_launcher: $name, $how"
    start "$mark" "$log" "$name"
    until_true 600 running "$mark" ZelmoOffice || { cat "$log" >&2; fail "$name: the application did not start"; }
    running "$mark" zelmo-sim || fail "$name: no simulator"
    if [ "$how" = "application ends" ]; then
      # shellcheck disable=SC2046 # one id a word
      kill -TERM $(pids_of "$mark" ZelmoOffice)
    elif [ "$how" = "simulator ends" ]; then
      # shellcheck disable=SC2046 # one id a word
      kill -KILL $(pids_of "$mark" zelmo-sim)
    else
      kill -"$how" "$launcher"
    fi
    until_true 200 bash -c "! kill -0 $launcher 2>/dev/null" || fail "$name: the launcher did not end ($how)"
    status=0
    wait "$launcher" || status=$?
    if [ "$how" = "simulator ends" ]; then
      [ "$status" != 0 ] || { cat "$log" >&2; fail "$name: exit status 0 after its simulator ended"; }
      grep -q "the simulator ended" "$log" || { cat "$log" >&2; fail "$name: did not say that the simulator ended"; }
    fi
    until_true 100 none_marked "$mark" || {
      for pid in $(marked "$mark"); do ps -o pid=,args= -p "$pid" >&2 || true; done
      fail "$name: processes the launcher started outlived it ($how)"
    }
  done
done

# A simulator of the test's own holds the address: each launcher says that its own cannot
# listen there and ends, without starting the application.
holder_out="$work/holder.out"
"$work/build/zelmo-sim" --address "$address" >"$holder_out" 2>&1 &
holder=$!
started+=("$holder")
until_true 200 grep -q "^zelmo-sim: listening" "$holder_out" || { cat "$holder_out" >&2; fail "no simulator to hold the address"; }
for name in "${launchers[@]}"; do
  mark="$work/$name/held"
  log="$work/$name-held.log"
  echo "check_demo_launcher: $name, address held"
  start "$mark" "$log" "$name"
  until_true 300 bash -c "! kill -0 $launcher 2>/dev/null" || fail "$name: the launcher did not end beside a held address"
  status=0
  wait "$launcher" || status=$?
  [ "$status" != 0 ] || { cat "$log" >&2; fail "$name: exit status 0 beside a held address"; }
  grep -q "the simulator cannot listen on $address" "$log" || { cat "$log" >&2; fail "$name: did not say that the simulator cannot listen"; }
  if grep -q "demo site at" "$log"; then cat "$log" >&2; fail "$name: reported the site ready"; fi
  until_true 100 none_marked "$mark" || fail "$name: processes outlived the launcher beside a held address"
done
kill -TERM "$holder"
wait "$holder" || true
echo "check_demo_launcher: every launcher ended what it started, and stopped when its simulator could not listen"
