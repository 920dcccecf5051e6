#!/usr/bin/env bash
# Runs a command with an unlocked gnome-keyring of its own. Call it inside
# `dbus-run-session`, which gives the command a private session bus.
set -euo pipefail
keyring_home="$(mktemp -d)"
trap 'kill "${GNOME_KEYRING_PID:-}" 2>/dev/null || true; rm -rf "$keyring_home"' EXIT
export XDG_DATA_HOME="$keyring_home/data" XDG_RUNTIME_DIR="$keyring_home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# A throw-away password on stdin creates and unlocks the login keyring.
eval "$(printf 'zelmo-test' | gnome-keyring-daemon --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL GNOME_KEYRING_PID
# The login collection appears shortly after the daemon starts: wait until it answers.
for _ in $(seq 1 50); do
  if printf 'probe' | secret-tool store --label=probe zelmo-probe ready 2>/dev/null \
     && [ "$(secret-tool lookup zelmo-probe ready 2>/dev/null)" = "probe" ]; then
    secret-tool clear zelmo-probe ready 2>/dev/null || true
    break
  fi
  sleep 0.1
done
"$@"
