#!/usr/bin/env bash
# The compiler launcher of the include check (ZELMO_COMPILE_CHECK, scripts/check-build.sh): a
# source is parsed and checked, not compiled to code (-fsyntax-only in place of -c), and its object
# file is left empty, so that Ninja counts it done; the dependency file is written as usual. A
# precompiled header is not used here (CMakeLists.txt): each source is parsed alone; one that the
# build still asks for is made as usual.
# Usage: parse-only.sh <launcher and compiler...>
for arg in "$@"; do
  if [ "$arg" = "-emit-pch" ] || [[ "$arg" == *.hxx.cxx ]]; then
    exec "$@"
  fi
done
args=()
object=""
previous=""
for arg in "$@"; do
  if [ "$arg" = "-c" ]; then
    args+=(-fsyntax-only)
  else
    args+=("$arg")
  fi
  [ "$previous" = "-o" ] && object="$arg"
  previous="$arg"
done
"${args[@]}" || exit $?
[ -n "$object" ] && : > "$object"
exit 0
