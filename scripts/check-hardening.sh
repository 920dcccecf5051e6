#!/usr/bin/env bash
# Checks the hardening of every ELF file in the Debian packages that scripts/package.sh made
# (cmake/zelmo_hardening.cmake): each is position-independent (a shared object, a program
# marked PIE), has its relocations read-only (a GNU_RELRO segment) and bound at start
# (BIND_NOW), and calls the stack protector's failure routine (__stack_chk_fail): every one of
# ours has functions with arrays. The C library's checked copies of string and memory functions
# (_FORTIFY_SOURCE, the __*_chk functions) are counted over all files, as a file whose copies
# all go to buffers of unknown size calls none: some file must call a checked memory function
# (__memcpy_chk and the like), or the define, its level or the optimisation it needs was lost
# (level 2 leaves this code a single checked call, to vsnprintf). Reads the files only
# (readelf); no build.
#
#   bash scripts/check-hardening.sh [package.deb...]   default: build-pkg/packages/*.deb
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZELMO_PACKAGE_BUILD_DIR:-$here/build-pkg}"
if [ $# -gt 0 ]; then
  debs=("$@")
else
  shopt -s nullglob
  debs=("$build"/packages/*.deb)
  shopt -u nullglob
fi
[ ${#debs[@]} -gt 0 ] || { echo "check-hardening: no packages (run scripts/package.sh first)" >&2; exit 2; }
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root"; done

checked=0
failed=0
fortified=0
checked_calls=()
while IFS= read -r -d '' file; do
  # ELF files only: the magic number.
  [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = "177ELF" ] || continue
  name="${file#"$root"}"
  # Each listing read whole first: "grep -q" on a pipe would end readelf early, and pipefail
  # would take that for a miss.
  header="$(readelf -hW "$file")"
  segments="$(readelf -lW "$file")"
  dynamic="$(readelf -dW "$file")"
  symbols="$(readelf --dyn-syms -W "$file")"
  missing=()
  grep -q 'Type:[[:space:]]*DYN' <<<"$header" || missing+=("PIE/DYN")
  # A program (it has an interpreter) is marked PIE; a library is position-independent as a DYN.
  if grep -q 'INTERP' <<<"$segments"; then
    grep -Eq '\(FLAGS_1\).*PIE' <<<"$dynamic" || missing+=("PIE flag")
  fi
  grep -q 'GNU_RELRO' <<<"$segments" || missing+=("GNU_RELRO")
  grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic" || missing+=("BIND_NOW")
  grep -q '__stack_chk_fail' <<<"$symbols" || missing+=("__stack_chk_fail")
  calls="$(grep -E ' UND ' <<<"$symbols" | grep -oE '\b__[a-z0-9_]+_chk\b' | grep -v '^__stack_chk' || true)"
  if [ -n "$calls" ]; then
    fortified=$((fortified + 1))
    mapfile -t -O "${#checked_calls[@]}" checked_calls <<<"$calls"
  fi
  checked=$((checked + 1))
  if [ ${#missing[@]} -gt 0 ]; then
    echo "check-hardening: $name lacks ${missing[*]}" >&2
    failed=$((failed + 1))
  fi
done < <(find "$root" -type f -print0)

[ "$checked" -gt 0 ] || { echo "check-hardening: no ELF file in ${debs[*]}" >&2; exit 1; }
status=0
if [ "$failed" -gt 0 ]; then
  echo "check-hardening: $failed of $checked ELF files are not hardened" >&2
  status=1
fi
names="$(printf '%s\n' "${checked_calls[@]}" | grep . | sort -u | tr '\n' ' ' || true)"
names="${names% }"
if ! grep -Eq '(^| )__mem[a-z]*_chk( |$)' <<<"$names"; then
  echo "check-hardening: no ELF file calls a checked memory function of the C library" \
    "(_FORTIFY_SOURCE=3; checked calls: ${names:-none})" >&2
  status=1
fi
[ "$status" -eq 0 ] || exit 1
echo "check-hardening: all $checked ELF files are PIE or shared, RELRO, BIND_NOW and stack-protected;" \
  "$fortified call checked copies of the C library ($names)"
