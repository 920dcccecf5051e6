#!/usr/bin/env bash
# Shows that the compiler cache, with the settings of scripts/cached-compile.sh, never serves an
# object compiled from older text than the sources now hold: a source that a unity batch includes
# is saved while the batch compiles (the compiler here saves it just after it has read it), and
# the next build of the batch must run the new text. Tried with and without a precompiled header
# (the two ways the launcher runs ccache), each with a cache of its own in a temporary folder.
# Usage: check-cache-fresh.sh [launcher]   (default: scripts/cached-compile.sh of this clone)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
launcher="${1:-$here/scripts/cached-compile.sh}"
compiler="$(command -v clang++-16 || command -v clang++)"
ccache="$(command -v ccache)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
unset CCACHE_DISABLE CCACHE_RECACHE CCACHE_NODIRECT

# The compiler: compiles, then saves the next text of part.cpp if one is waiting, as an editor
# would while the build runs (not after ccache's run of the preprocessor alone, -E). Named
# clang++ so that ccache treats it as clang.
mkdir "$work/bin"
cat >"$work/bin/clang++" <<EOF
#!/usr/bin/env bash
"$compiler" "\$@" || exit \$?
case " \$* " in *" -E "*) exit 0 ;; esac
if [ -f "$work/src/next.cpp" ]; then
  mv "$work/src/next.cpp" "$work/src/part.cpp"
fi
EOF
chmod +x "$work/bin/clang++"

failed=0
# The "time_macros" sloppiness keeps a compile cacheable although it might use __DATE__ or
# __TIME__, whose cached value would be the time of an earlier compile: no source of ours does.
if grep -rlE '__(DATE|TIME|TIMESTAMP)__' --include='*.cpp' --include='*.h' \
  "$here"/{app,bench,fuzz,plugins,programs,runner,tests,tools} 2>/dev/null; then
  echo "check-cache-fresh: these sources use __DATE__, __TIME__ or __TIMESTAMP__" >&2
  failed=1
fi
for mode in plain pch; do
  export CCACHE_DIR="$work/cache-$mode"
  rm -rf "$work/src"
  mkdir "$work/src"
  cd "$work/src"
  printf '#pragma once\n#include <cstdio>\n' >pre.h
  printf '#include "part.cpp"\nint main() { std::printf("%%d\\n", value()); }\n' >unity.cpp
  pch_args=()
  if [ $mode = pch ]; then
    bash "$launcher" "$ccache" "$work/bin/clang++" -Xclang -fno-pch-timestamp -x c++-header pre.h \
      -Xclang -emit-pch -o pre.pch -MD -MF pre.pch.d
    pch_args=(-Xclang -include-pch -Xclang pre.pch)
  else
    pch_args=(-include pre.h)
  fi
  build() {
    bash "$launcher" "$ccache" "$work/bin/clang++" "${pch_args[@]}" -c unity.cpp -o unity.o \
      -MD -MF unity.o.d
    "$compiler" unity.o -o unity
    ./unity
  }
  printf 'int value() { return 1; }\n' >part.cpp
  printf 'int value() { return 2; }\n' >next.cpp
  first="$(build)"
  second="$(build)"
  third="$(build)"
  hits="$("$ccache" --print-stats | awk '$1 ~ /^(direct|preprocessed)_cache_hit$/ { n += $2 } END { print n + 0 }')"
  echo "check-cache-fresh ($mode): built $first while part.cpp was saved, then $second, $third ($hits from the cache)"
  if [ "$hits" -lt 1 ]; then
    echo "check-cache-fresh ($mode): the unchanged build was compiled again, not taken from the cache" >&2
    failed=1
  fi
  if [ "$first" != 1 ] || [ "$second" != 2 ] || [ "$third" != 2 ]; then
    echo "check-cache-fresh ($mode): the cache served an object of the old text" >&2
    failed=1
  fi
done
exit $failed
