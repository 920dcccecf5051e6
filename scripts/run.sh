#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZELMO_BUILD_DIR:-$here/build}"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh"
exec "$build/ZelmoOffice" "$@"
