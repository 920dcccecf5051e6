#!/usr/bin/env bash
# Compiles the host's Windows-only code against the Win32 headers with mingw-w64: the
# Win32 calls (console, COM, command line, registry, title bar) and the resource script with
# its icon, version and manifest. Nothing is linked or run; a Windows build still needs Qt for
# Windows. Usage: check-windows.sh
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bash "$here/scripts/install-deps.sh" windows
cxx="$(command -v x86_64-w64-mingw32-g++-posix || command -v x86_64-w64-mingw32-g++)"
"$cxx" -std=c++20 -Wall -Wextra -Werror -D_WIN32_WINNT=0x0A00 -DUNICODE -D_UNICODE \
  -c "$here/runner/win32_host.cpp" -o "$work/win32_host.o"
# The version as cmake/zelmo_version.cmake makes it from CMakeLists.txt.
version="$(sed -n 's/^project(ZelmoOffice VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")"
build_number="$(sed -n 's/^set(ZELMO_BUILD_NUMBER \([0-9]*\))/\1/p' "$here/CMakeLists.txt")"
sed -e "s|@ZELMO_RUNNER_RESOURCES@|$here/runner/resources|g" \
  -e "s|@ZELMO_VERSION_FULL@|$version+$build_number|g" -e "s|@ZELMO_VERSION_COMMAS@|${version//./,},$build_number|g" \
  "$here/runner/resources/ZelmoOffice.rc.in" > "$work/ZelmoOffice.rc"
x86_64-w64-mingw32-windres "$work/ZelmoOffice.rc" -O coff -o "$work/ZelmoOffice.res"
echo "check-windows: the Win32 code and the resource script compile"
