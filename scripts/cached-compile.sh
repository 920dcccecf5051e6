#!/usr/bin/env bash
# The compiler launcher when ccache is found (CMakeLists.txt): runs the compile through the cache,
# then takes out of its dependency file the paths that do not exist. A compile names only files it
# read, so such a path comes from a precompiled header taken from the cache: the .pch names the
# files of the clone that made it (it carries their text). Left in, they would make Ninja compile
# every user of the header again on every build.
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
