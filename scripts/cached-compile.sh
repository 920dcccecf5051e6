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
uses_pch=""
for arg in "$@"; do
  [ "$arg" = "-include-pch" ] && uses_pch=1
done
# ccache splits its prefix command at spaces and looks a relative path up in PATH: elsewhere such a
# compile keeps the preprocessor mode (and is compiled, not stored, when it misses).
if [ -n "$uses_pch" ] && [[ "$0" == /* && "$0" != *" "* ]]; then
  export CCACHE_DEPEND=1 CCACHE_PREFIX="bash $0"
fi
"$@" || exit $?
depfile=""
previous=""
for arg in "$@"; do
  [ "$previous" = "-MF" ] && depfile="$arg"
  previous="$arg"
done
[ -n "$depfile" ] && [ -f "$depfile" ] || exit 0
missing=()
while IFS= read -r path; do
  [ -e "$path" ] || missing+=("$path")
done < <(grep -oE '(^|[[:space:]])/[^[:space:]\\]+' "$depfile" | grep -vE '^[[:space:]]*/usr/' | sed -E 's/^[[:space:]]+//' | sort -u)
for path in "${missing[@]}"; do
  sed -i "s#[[:space:]]$path\\([[:space:]]\\|\$\\)#\\1#g" "$depfile"
done
exit 0
