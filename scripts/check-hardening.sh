#!/usr/bin/env bash
# Checks the hardening of every ELF program and shared library in the Debian packages that
# scripts/package.sh made (cmake/zelmo_hardening.cmake): each is position-independent (a shared
# object, a program marked PIE), has its relocations read-only (a GNU_RELRO segment) and bound
# at start (BIND_NOW), calls the stack protector's failure routine (__stack_chk_fail): every
# one of ours has functions with arrays; calls none of the C library's format functions that
# _FORTIFY_SOURCE always replaces by their checked copies (vsnprintf, vfprintf, ...: a file
# that calls one unchecked was built without the define, its level or the optimisation); and
# some file calls a checked memory function (__memcpy_chk and the like; each file's count of
# checked calls is printed). Every file's RUNPATH (and RPATH) names only absolute folders or
# folders relative to the file itself ($ORIGIN): an empty element, or a relative one such as
# ".", is the folder the program is started from, from which the dynamic loader would then load
# any library planted there.
#
#   bash scripts/check-hardening.sh [package.deb...]   default: build-pkg/packages/*.deb
#   bash scripts/check-hardening.sh --built [folder...]
#       the RUNPATHs of every program and shared library a build made (default: build/)
#
# Reads the files only (readelf); no build.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

# The elements of a file's RUNPATH and RPATH that the loader would take relative to the current
# folder, one a line (an empty element as ""); `dynamic` is its `readelf -d` listing.
unsafe_search_paths() {
  local dynamic="$1" list element
  while IFS= read -r list; do
    # An element ends at a colon; an empty list, or a colon at either end or beside another,
    # is an empty element.
    while :; do
      element="${list%%:*}"
      case "$element" in
        /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
        *) echo "\"$element\"" ;;
      esac
      [ "$list" != "${list#*:}" ] || break
      list="${list#*:}"
    done
  done < <(grep -E '\((RUNPATH|RPATH)\)' <<<"$dynamic" | sed -E 's/.*(runpath|rpath): \[(.*)\]$/\2/')
}
# An ELF program or shared library (not an object file, nor a non-ELF file): its type.
elf_type() {
  [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = "177ELF" ] || return 1
  local header
  header="$(readelf -hW "$1" 2>/dev/null)" || return 1
  grep -Eo 'Type:[[:space:]]*(DYN|EXEC)' <<<"$header" | awk '{print $2}'
}

if [ "${1:-}" = "--built" ]; then
  shift
  folders=("$@")
  [ ${#folders[@]} -gt 0 ] || folders=("$here/build")
  checked=0
  failed=0
  while IFS= read -r -d '' file; do
    elf_type "$file" >/dev/null || continue
    unsafe="$(unsafe_search_paths "$(readelf -dW "$file")")"
    checked=$((checked + 1))
    if [ -n "$unsafe" ]; then
      echo "check-hardening: $file searches the current folder for libraries: RUNPATH element(s) $(tr '\n' ' ' <<<"$unsafe")" >&2
      failed=$((failed + 1))
    fi
  done < <(find "${folders[@]}" -name CMakeFiles -prune -o -type f \( -perm -u+x -o -name '*.so' -o -name '*.so.*' \) -print0)
  [ "$checked" -gt 0 ] || { echo "check-hardening: no program or library in ${folders[*]}" >&2; exit 1; }
  if [ "$failed" -gt 0 ]; then
    echo "check-hardening: $failed of $checked programs and libraries in ${folders[*]} search the current folder" >&2
    exit 1
  fi
  echo "check-hardening: none of the $checked programs and libraries in ${folders[*]} searches the current folder"
  exit 0
fi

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

# The functions of the C library whose checked copy the compiler calls in place of them whatever
# the buffers' sizes, once _FORTIFY_SOURCE is 2 or more and the code is optimised: the ones
# that take a format and a va_list (a format with %n in writable memory, or an argument number
# beyond those given, ends the program). A file that calls one of them unchecked was built
# without the define, its level or the optimisation. The others (memcpy, fread, snprintf, ...)
# prove nothing alone: the compiler checks a copy only where it knows the buffer's size and
# cannot prove the copy safe, and clang leaves the variadic printf family unchecked in C++ (the
# C library's wrappers need GCC's __va_arg_pack); a file whose copies are all of unknown or
# safe sizes calls none. Those are counted over all files below, and each file's count is
# printed.
libc="$(ldconfig -p | awk '/libc\.so\.6 \(libc6,x86-64/ {print $NF; exit}')"
[ -n "$libc" ] || libc="$(ldconfig -p | awk '/libc\.so\.6/ {print $NF; exit}')"
checkable="$(readelf --dyn-syms -W "$libc" | grep -oE '\b__v[a-z]*printf_chk\b' | sed -E 's/^__(.*)_chk$/\1/' | sort -u)"
[ -n "$checkable" ] || { echo "check-hardening: no checked printf functions found in the C library ($libc)" >&2; exit 2; }

checked=0
failed=0
fortified=0
checked_calls=()
counts=()
while IFS= read -r -d '' file; do
  elf_type "$file" >/dev/null || continue
  name="${file#"$root"}"
  # Each listing read whole first: "grep -q" on a pipe would end readelf early, and pipefail
  # would take that for a miss.
  segments="$(readelf -lW "$file")"
  dynamic="$(readelf -dW "$file")"
  symbols="$(readelf --dyn-syms -W "$file")"
  missing=()
  # A program (it has an interpreter) is marked PIE; a library is position-independent as a DYN.
  [ "$(elf_type "$file")" = DYN ] || missing+=("PIE/DYN")
  if grep -q 'INTERP' <<<"$segments"; then
    grep -Eq '\(FLAGS_1\).*PIE' <<<"$dynamic" || missing+=("PIE flag")
  fi
  grep -q 'GNU_RELRO' <<<"$segments" || missing+=("GNU_RELRO")
  grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic" || missing+=("BIND_NOW")
  grep -q '__stack_chk_fail' <<<"$symbols" || missing+=("__stack_chk_fail")
  unsafe="$(unsafe_search_paths "$dynamic")"
  [ -z "$unsafe" ] || missing+=("a RUNPATH without the current folder (it has $(tr '\n' ' ' <<<"$unsafe"| sed 's/ $//'))")
  imported="$(awk '$7 == "UND" {sub(/@.*/, "", $8); print $8}' <<<"$symbols" | sort -u)"
  calls="$(grep -oE '^__[a-z0-9_]+_chk$' <<<"$imported" | grep -v '^__stack_chk' || true)"
  unchecked="$(comm -12 <(echo "$imported") <(echo "$checkable") | tr '\n' ' ' | sed 's/ $//')"
  [ -z "$unchecked" ] || missing+=("checked calls of the C library (it calls $unchecked unchecked)")
  counts+=("$(grep -c . <<<"$calls" || true) ${name##*/}")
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
echo "check-hardening: checked functions of the C library each file calls: ${counts[*]/%/,}" | sed 's/,$//'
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
echo "check-hardening: all $checked ELF files are PIE or shared, RELRO, BIND_NOW and stack-protected," \
  "search no current folder for libraries and call no format function unchecked;" \
  "$fortified call checked copies of the C library ($names)"
