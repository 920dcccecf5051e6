#!/usr/bin/env bash
# The compiler launcher when ccache is found (CMakeLists.txt): runs the compile through the cache,
# then takes out of its dependency file the paths that do not exist. A compile names only files it
# read, so such a path comes from a precompiled header taken from the cache: the .pch names the
# files of the clone that made it (it carries their text). Left in, they would make Ninja compile
# every user of the header again on every build.
#
# A compile that uses a precompiled header and misses the cache is keyed on its dependency file
# (ccache's depend mode) instead of the preprocessor's output: clang -E with a .pch from another
# clone includes that clone's header source, which may be gone, and such a compile was never stored.
# ccache runs the compiler through this script too (its prefix command), so that the dependency
# file it reads names no such path; the .pch itself is hashed whole, so its content still counts.
#
# The cache's settings: precompiled headers are cacheable only with the "pch_defines" and
# "time_macros" sloppiness (and, for clang, without the header's time stamp). Both are safe here:
# the precompiled header is the first thing a compile reads (-include-pch), so no #define can
# come before it, and no source uses __DATE__ or __TIME__. ccache's check of the files' times is
# kept: a file saved while a compile read it is never filed under its new text (the object would
# be of the old one, and served on every later build). A clone in another folder hits the same
# entries: paths under the clone are hashed relative to it, the working directory not at all,
# and the "-Xclang" options (CMake's precompiled-header flags, which name the header and the .pch
# by absolute path) are left out of the hash; the contents of both are still hashed. The inode
# cache keeps the hash of a file whose inode, size and times (to the nanosecond) are unchanged,
# so a hit does not read every Qt header and the 30 MB .pch again. scripts/check-cache-fresh.sh
# shows that these settings serve no object of older text than the sources hold.
clone="${0%/scripts/*}"
[[ "$clone" == /* ]] || clone="$(cd "$(dirname "$0")/.." && pwd)"
export CCACHE_BASEDIR="$clone" CCACHE_NOHASHDIR=1 \
  CCACHE_IGNOREOPTIONS=-Xclang CCACHE_INODECACHE=1 \
  CCACHE_SLOPPINESS=pch_defines,time_macros
uses_pch=""
for arg in "$@"; do
  [ "$arg" = "-include-pch" ] && uses_pch=1
done
# ccache splits its prefix command at spaces and looks a relative path up in PATH: elsewhere such a
# compile keeps the preprocessor mode (and is compiled, not stored, when it misses).
if [ -n "$uses_pch" ] && [[ "$0" == /* && "$0" != *" "* ]]; then
  export CCACHE_DEPEND=1 CCACHE_PREFIX="bash $0"
fi
# CMake writes its unity batches (CMakeFiles/<target>.dir/Unity/) with each source's absolute
# path, so another clone's batch differs in its text and never hits this one's entries. A batch is
# compiled from a copy beside it that names the sources relative to it; the copy is written only
# when it differs, so that it stays older than the object.
args=("$@")
for i in "${!args[@]}"; do
  batch="${args[$i]}"
  [[ "$batch" == */Unity/unity_*_cxx.cxx && -f "$batch" ]] || continue
  up="$(realpath -m --relative-to="$(dirname "$batch")" "$clone")/"
  copy="${batch%.cxx}.rel.cxx"
  text="$(sed "s#^\#include \"$clone/#\#include \"$up#" "$batch")"
  if [ ! -f "$copy" ] || [ "$(cat "$copy")" != "$text" ]; then
    printf '%s\n' "$text" >"$copy"
  fi
  args[i]="$copy"
done
"${args[@]}" || exit $?
# Only a precompiled header names files it was not read from; the rest is done in the shell
# itself, as this runs once per compile and a hit is over in a few milliseconds.
[ -n "$uses_pch" ] || exit 0
depfile=""
previous=""
for arg in "$@"; do
  [ "$previous" = "-MF" ] && depfile="$arg"
  previous="$arg"
done
[ -n "$depfile" ] && [ -f "$depfile" ] || exit 0
IFS= read -r -d '' deps <"$depfile"
set -f
missing=()
for path in $deps; do
  [[ "$path" == /* && "$path" != /usr/* ]] || continue
  [ -e "$path" ] || missing+=("$path")
done
[ ${#missing[@]} -gt 0 ] || exit 0
for path in "${missing[@]}"; do
  sed -i "s#[[:space:]]$path\\([[:space:]]\\|\$\\)#\\1#g" "$depfile"
done
exit 0
