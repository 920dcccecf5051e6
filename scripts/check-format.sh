#!/usr/bin/env bash
# Lists the C++ sources under app/, runner/, tools/, tests/, bench/, fuzz/ and programs/ that
# clang-format would change, and exits non-zero when there is one. The form is .clang-format's as
# clang-format 14 reads it (scripts/install-deps.sh installs that version: another formats some
# constructs differently). Usage: check-format.sh [files...]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
format="$(command -v clang-format-14 || true)"
if [ -z "$format" ]; then
  echo "check-format: clang-format-14 not found (run scripts/install-deps.sh)" >&2
  exit 2
fi
# An option this version does not know makes it refuse the style file instead of ignoring it.
"$format" --style=file --dump-config app/app_export.h >/dev/null
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- app runner tools tests bench fuzz programs | grep -E '\.(cpp|h)$')
fi
# One process for all files; it names each place it would change as "file:line:col: warning".
mapfile -t differ < <(printf '%s\0' "${files[@]}" | xargs -0 "$format" --style=file --dry-run 2>&1 |
  grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error):' | cut -d: -f1 | sort -u)
if [ ${#differ[@]} -gt 0 ]; then
  printf '%s\n' "${differ[@]}"
  echo "check-format: ${#differ[@]} of ${#files[@]} files differ from .clang-format (clang-format-14 -i <file>)" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files as .clang-format says"
