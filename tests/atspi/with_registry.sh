#!/usr/bin/env bash
# Runs a command as a screen reader's host would: in a D-Bus session of its own, on a private
# X display, with the accessibility bus and its registry (at-spi2-core) running and a private
# keyring. Qt's Linux accessibility bridge then registers the command's windows.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
if [ -z "${ZELMO_ATSPI_INNER:-}" ]; then
  export ZELMO_ATSPI_INNER=1
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1400x900x24" bash "$0" "$@"
fi
launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || launcher=/usr/lib/at-spi2-core/at-spi-bus-launcher
"$launcher" --launch-immediately &
launcher_pid=$!
trap 'kill "$launcher_pid" 2>/dev/null || true' EXIT
# The accessibility bus answers once the launcher has started it.
for _ in $(seq 1 100); do
  if dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1; then
    break
  fi
  sleep 0.1
done
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
bash "$here/scripts/with-keyring.sh" "$@"
