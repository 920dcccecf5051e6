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
#                                    start to the first window under a virtual X display, whose
#                                    window class is the menu entry's; then the packages
#                                    installed with apt, replaced by a newer build's, and removed
#                                    (as root, or through sudo)
#
# The packages' version is the program's own ("2.7.0+143"). The newer build of the check is
# this one with the next build number (its packages' version and a changelog entry), made from
# these packages without a second build.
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
full_version="$version+$build_number"
app_deb="$(ls "$build/packages/zelmo-office_${full_version}_"*.deb)"
demo_deb="$(ls "$build/packages/zelmo-office-demo_${full_version}_"*.deb)"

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
[ "$out" = "ZelmoOffice $full_version" ] || fail "--version printed \"$out\""
echo "package.sh: the unpacked program says \"$out\""

# A first start, with a home of its own, until its window is on the virtual display; the desktop
# finds the window's menu entry by its class.
wm_class="$(sed -n 's/^StartupWMClass=//p' "$root/tree/usr/share/applications/"*.desktop)"
[ -n "$wm_class" ] || fail "the menu entry names no StartupWMClass"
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
        class="$(xprop -name ZelmoOffice WM_CLASS | sed -n "s/.*, \"\(.*\)\"$/\1/p")"
        kill "$pid"; wait "$pid" 2>/dev/null || true
        [ "$class" = "$2" ] || { echo "package.sh: window class \"$class\", not the menu entry class \"$2\"" >&2; exit 1; }
        exit 0
      fi
      kill -0 "$pid" 2>/dev/null || { echo "package.sh: the program ended before its window showed" >&2; exit 1; }
      sleep 0.2
    done
    kill "$pid" 2>/dev/null || true
    echo "package.sh: no window within 30 s" >&2
    exit 1' start "$program" "$wm_class"
echo "package.sh: the unpacked program started to its first window, of the menu entry's class \"$wm_class\""


# Installed as a user installs them, then replaced by the packages of a newer build, then
# removed. One check at a time on a machine: the packages are the system's.
t2=$SECONDS
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
exec 9>"${TMPDIR:-/tmp}/zelmo-office-package-check.lock"
flock 9
# The installed version of a package; empty when it is not installed.
installed_version() {
  { dpkg-query -W -f='${db:Status-Status} ${Version}' "$1" 2>/dev/null || true; } | sed -n 's/^installed //p'
}
for package in zelmo-office zelmo-office-demo; do
  was="$(installed_version "$package")"
  [ -z "$was" ] || fail "$package $was is installed on this machine; the check installs and removes its own: remove it first (apt remove zelmo-office-demo zelmo-office)"
done
apt_get() { DEBIAN_FRONTEND=noninteractive $SUDO apt-get -y -q -o DPkg::Lock::Timeout=300 "$@"; }
installed=0
remove_packages() {
  if [ "$installed" = 1 ]; then apt_get purge zelmo-office-demo zelmo-office >/dev/null || true; fi
  remove_root
}
trap remove_packages EXIT

# The newer build: these packages with the next build number and a changelog entry of their own.
newer_version="$version+$((build_number + 1))"
mkdir -p "$root/newer" "$root/repack"
repack() {
  local package tree changelog
  package="$(dpkg-deb -f "$1" Package)"
  tree="$root/repack/$package"
  dpkg-deb -R "$1" "$tree"
  sed -i "s/^Version: .*/Version: $newer_version/; s/(= $full_version)/(= $newer_version)/" "$tree/DEBIAN/control"
  changelog="usr/share/doc/$package/changelog.gz"
  {
    printf 'zelmo-office (%s) stable; urgency=medium\n\n  * Build %s.\n\n' "$newer_version" "$((build_number + 1))"
    zcat "$tree/$changelog" | sed -n '/^ -- /{p;q}'
    echo
    zcat "$tree/$changelog"
  } | gzip -9n >"$root/changelog.gz"
  mv "$root/changelog.gz" "$tree/$changelog"
  (cd "$tree" && { grep -v "  $changelog\$" DEBIAN/md5sums; md5sum "$changelog"; } >"$root/md5sums")
  mv "$root/md5sums" "$tree/DEBIAN/md5sums"
  dpkg-deb --root-owner-group -Zgzip -z1 --build "$tree" "$root/newer/" >/dev/null
}
repack "$app_deb"
repack "$demo_deb"
newer_app_deb="$(ls "$root/newer/zelmo-office_${newer_version}_"*.deb)"
newer_demo_deb="$(ls "$root/newer/zelmo-office-demo_${newer_version}_"*.deb)"

installed=1
apt_get install --no-install-recommends "$app_deb" "$demo_deb" >/dev/null
for package in zelmo-office zelmo-office-demo; do
  [ "$(installed_version "$package")" = "$full_version" ] || fail "apt installed $package \"$(installed_version "$package")\", not $full_version"
done
out="$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/ZelmoOffice --version)"
[ "$out" = "ZelmoOffice $(installed_version zelmo-office)" ] || fail "the installed program says \"$out\", its package $(installed_version zelmo-office)"

apt_get install --no-install-recommends "$newer_app_deb" "$newer_demo_deb" >/dev/null
for package in zelmo-office zelmo-office-demo; do
  [ "$(installed_version "$package")" = "$newer_version" ] || fail "after the newer packages, $package is \"$(installed_version "$package")\", not $newer_version"
  cmp -s "/usr/share/doc/$package/changelog.gz" "$root/repack/$package/usr/share/doc/$package/changelog.gz" ||
    fail "the newer $package's changelog is not in place"
done
# Every installed file is the newer packages' (their checksums).
changed="$(dpkg --verify zelmo-office zelmo-office-demo || true)"
[ -z "$changed" ] || fail "files that are not the newer packages': $changed"

apt_get purge zelmo-office-demo zelmo-office >/dev/null
installed=0
for package in zelmo-office zelmo-office-demo; do
  [ -z "$(installed_version "$package")" ] || fail "$package is still installed after apt purge"
done
left="$(ls -d /usr/bin/ZelmoOffice /usr/bin/zelmo-sim /usr/bin/zelmo-office-demo /usr/lib/*/zelmo-office 2>/dev/null || true)"
[ -z "$left" ] || fail "apt purge left $left"
echo "package.sh: apt installed $full_version, replaced it by $newer_version and removed it ($((SECONDS - t2)) s); the packages passed their checks"
