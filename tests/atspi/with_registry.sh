#!/usr/bin/env bash
# Runs a command as a screen reader's host would: in a D-Bus session of its own, on a private
# X display, with the accessibility bus and its registry (at-spi2-core) running and a private
# keyring. Qt's Linux accessibility bridge then registers the command's windows.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
if [ -z "${ZELMO_ATSPI_INNER:-}" ]; then
  export ZELMO_ATSPI_INNER=1
  exec dbus-run-session -- bash "$0" "$@"
fi
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
# The X server picks a free display number itself and writes it out, so tests run in
# parallel never meet on one display.
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 1 300); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "with_registry.sh: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"
launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || launcher=/usr/lib/at-spi2-core/at-spi-bus-launcher
"$launcher" --launch-immediately &
pids+=($!)
# The accessibility bus answers once the launcher has started it.
for _ in $(seq 1 300); do
  if dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1; then
    break
  fi
  sleep 0.1
done
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
bash "$here/scripts/with-keyring.sh" "$@"
