#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the run need, and the icon set
# from npm; installs nothing when everything is already present.
# Usage: install-deps.sh [sanitizer] [bench] [windows]
#   sanitizer  clang's sanitizer runtime and symbolizer (scripts/fuzz.sh, scripts/asan-soak.sh)
#   bench      Google Benchmark (scripts/bench.sh)
#   windows    the mingw-w64 cross compiler (scripts/check-windows.sh)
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
    *) echo "install-deps: unknown group $group (sanitizer, bench, windows)" >&2; exit 2 ;;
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

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if ! command -v npm >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends npm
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
