#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the run need, and the icon set
# from npm; installs nothing when everything is already present.
# Usage: install-deps.sh [sanitizer] [bench] [windows] [package] [qr-check]
#   sanitizer  clang's sanitizer runtime and symbolizer (scripts/fuzz.sh, scripts/asan-soak.sh)
#   bench      Google Benchmark (scripts/bench.sh)
#   windows    the mingw-w64 cross compiler (scripts/check-windows.sh)
#   package    the icon renderer and the package and desktop-file checkers (scripts/package.sh)
#   qr-check   the X tools that press and find windows (scripts/qr-scan-memory.sh)
# When another program holds the package manager's locks (an update running, a fresh cloud
# machine's first minutes), it waits for them, at most ZELMO_APT_LOCK_TIMEOUT seconds (300).
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-svg-dev qt6-websockets-dev
  qt6-pdf-dev qt6-charts-dev qt6-qpa-plugins
  qt6-webengine-dev libqt6webenginecore6-bin
  qcoro-qt6-dev qtkeychain-qt6-dev libboost-json1.81-dev libssl-dev libqrencode-dev
  clang-16 lld clang-format-14
  dbus dbus-x11 gnome-keyring libsecret-tools xvfb xauth libxcb1-dev
  fonts-inter fonts-noto-cjk fonts-noto-core
  poppler-utils python3-fonttools
  at-spi2-core python3-pyatspi
  nodejs
)
for group in "$@"; do
  case "$group" in
    sanitizer) packages+=(libclang-rt-16-dev llvm-16) ;;
    bench) packages+=(libbenchmark-dev) ;;
    windows) packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev) ;;
    package) packages+=(librsvg2-bin lintian desktop-file-utils appstream x11-utils) ;;
    qr-check) packages+=(xdotool x11-utils) ;;
    *) echo "install-deps: unknown group $group (sanitizer, bench, windows, package, qr-check)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

lock_timeout="${ZELMO_APT_LOCK_TIMEOUT:-300}"
lock_deadline=$((SECONDS + lock_timeout))

# apt-get. While another program holds one of the package manager's locks (dpkg's, the package
# lists', the downloads'), apt-get stops at once with "Could not get lock"; it is then run again
# every 5 s, for no longer than the time that is left. Its errors are shown when it is done.
apt_get() {
  local err status holder said=0
  err="$(mktemp)"
  while true; do
    status=0
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get "$@" 2>"$err" || status=$?
    holder="$(sed -n 's/.*Could not get lock \(.*\)\. It is held by \(.*\)/\1, held by \2/p' "$err" | head -n 1)"
    if [ "$status" = 0 ] || [ -z "$holder" ] || [ "$SECONDS" -ge "$lock_deadline" ]; then
      cat "$err" >&2
      rm -f "$err"
      return "$status"
    fi
    if [ "$said" = 0 ]; then
      echo "install-deps: waiting for the package manager's lock ($holder), at most $((lock_deadline - SECONDS)) s"
      said=1
    fi
    sleep 5
  done
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi

if ! command -v npm >/dev/null 2>&1; then
  apt_get install -y -qq --no-install-recommends npm
fi

# Material Design icons, kept in the user's cache (no root needed); the build copies the
# glyphs it maps into the module's resources.
MDI_PREFIX="${ZELMO_DEPS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/zelmo-deps}"
MDI_VERSION="7.4.47"
if [ ! -f "$MDI_PREFIX/node_modules/@mdi/svg/package.json" ] \
   || ! grep -q "\"version\": \"$MDI_VERSION\"" "$MDI_PREFIX/node_modules/@mdi/svg/package.json"; then
  echo "install-deps: installing @mdi/svg@$MDI_VERSION into $MDI_PREFIX"
  mkdir -p "$MDI_PREFIX"
  npm install --silent --no-audit --no-fund --prefix "$MDI_PREFIX" "@mdi/svg@$MDI_VERSION"
fi
