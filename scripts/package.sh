#!/usr/bin/env bash
# Builds a Release tree of the application and the simulator (no tests, no benchmarks) in
# build-pkg/ (or $ZELMO_PACKAGE_BUILD_DIR) and makes the Debian packages with CPack, into
# build-pkg/packages/: zelmo-office (the application) and zelmo-office-demo (the simulator
# and its demo site). Their library dependencies are worked out by dpkg-shlibdeps.
#
#   bash scripts/package.sh          makes the packages
#   bash scripts/package.sh --check  and checks them: lintian, the menu entry
#                                    (desktop-file-validate) and the metainfo (appstreamcli), and
#                                    the application package unpacked into an empty folder, with
#                                    no build tree and no library path: its --version, and its
#                                    start to the first window under a virtual X display
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZELMO_PACKAGE_BUILD_DIR:-$here/build-pkg}"
check=0
for a in "$@"; do
  case "$a" in
    --check) check=1 ;;
    *) echo "package.sh: unknown argument $a (--check)" >&2; exit 2 ;;
  esac
done

bash "$here/scripts/install-deps.sh" package

# The Release build compiles with the everyday build's flags (CMakeLists.txt), so that the
# compiler cache that build filled serves this one; the packages' files are stripped.
t0=$SECONDS
cmake -S "$here" --preset default -B "$build" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -gline-tables-only -DNDEBUG" \
  -DZELMO_BUILD_TESTS=OFF -DZELMO_BUILD_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" --parallel "${ZELMO_JOBS:-$(nproc)}"
t1=$SECONDS
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB -B "$build/packages" >/dev/null)
rm -rf "$build/packages/_CPack_Packages"
echo "package.sh: build $((t1 - t0)) s, packages $((SECONDS - t1)) s:"
ls -1 "$build/packages/"*.deb

if [ "$check" = 0 ]; then exit 0; fi

fail() { echo "package.sh: $*" >&2; exit 1; }
version="$(sed -n 's/^project(ZelmoOffice VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")"
build_number="$(sed -n 's/^set(ZELMO_BUILD_NUMBER \([0-9]*\))/\1/p' "$here/CMakeLists.txt")"
app_deb="$(ls "$build/packages/zelmo-office_${version}_"*.deb)"
demo_deb="$(ls "$build/packages/zelmo-office-demo_${version}_"*.deb)"

# Debian's package checks: no errors (warnings are listed).
lintian --fail-on error --tag-display-limit 0 "$app_deb" "$demo_deb"

# The packages unpacked into an empty folder, where nothing of the build can be reached.
root="$(mktemp -d)"
# What the first start's session started (the accessibility bus and its sockets under the
# runtime folder) may still be going as the script ends: the removal is tried again then.
remove_root() {
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    rm -rf "$root" 2>/dev/null && return 0
    sleep 0.5
  done
  rm -rf "$root"
}
trap remove_root EXIT
dpkg-deb -x "$app_deb" "$root/tree"
dpkg-deb -x "$demo_deb" "$root/tree"
desktop-file-validate "$root/tree/usr/share/applications/"*.desktop
appstreamcli validate --no-net "$root/tree/usr/share/metainfo/"*.metainfo.xml

# Every program and library finds its own through a RUNPATH relative to itself, and finds
# them all, with no library path.
unset LD_LIBRARY_PATH
# shellcheck disable=SC2016 # the text $ORIGIN itself
origin='$ORIGIN'
while IFS= read -r -d '' file; do
  if readelf -h "$file" >/dev/null 2>&1; then
    runpath="$(readelf -d "$file" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')"
    case "$runpath" in
      "$origin" | "$origin/data") ;;
      *) fail "$file: RUNPATH \"$runpath\" is not relative to the file" ;;
    esac
    if ldd "$file" | grep -q "not found"; then
      fail "$file: $(ldd "$file" | grep "not found" | tr -s ' \t\n' ' ')"
    fi
  fi
done < <(find "$root/tree" -type f -print0)

program="$root/tree/usr/bin/ZelmoOffice"
out="$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version)"
[ "$out" = "ZelmoOffice $version+$build_number" ] || fail "--version printed \"$out\""
echo "package.sh: the unpacked program says \"$out\""

# A first start, with a home of its own, until its window is on the virtual display.
mkdir -p "$root/home" "$root/runtime"
chmod 700 "$root/runtime"
# shellcheck disable=SC2016 # the script's own variables
HOME="$root/home" XDG_CONFIG_HOME="$root/home/.config" XDG_DATA_HOME="$root/home/.local/share" \
  XDG_CACHE_HOME="$root/home/.cache" XDG_STATE_HOME="$root/home/.local/state" XDG_RUNTIME_DIR="$root/runtime" \
  xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
    "$1" -platform xcb &
    pid=$!
    for _ in $(seq 1 150); do
      if xwininfo -name ZelmoOffice 2>/dev/null | grep -q "Map State: IsViewable"; then
        kill "$pid"; wait "$pid" 2>/dev/null || true
        exit 0
      fi
      kill -0 "$pid" 2>/dev/null || { echo "package.sh: the program ended before its window showed" >&2; exit 1; }
      sleep 0.2
    done
    kill "$pid" 2>/dev/null || true
    echo "package.sh: no window within 30 s" >&2
    exit 1' start "$program"
echo "package.sh: the unpacked program started to its first window; the packages passed their checks"
