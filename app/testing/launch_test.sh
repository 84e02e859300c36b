#!/usr/bin/env bash
# Starts the whole application offscreen with every XDG folder in a fresh
# temporary folder and expects the main window to appear.
set -euo pipefail
app="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config"
export XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 0700 "$XDG_RUNTIME_DIR"
export CORVANE_ALLOW_FILE_KEYSTORE=1 CORVANE_SMOKE_EXIT_MS=3000
unset DBUS_SESSION_BUS_ADDRESS
output="$("$app" 2>&1)" || { echo "$output"; exit 1; }
echo "$output"
grep -q "corvane: main window shown: Velmora Desktop" <<<"$output"
# The data folder is private and the runtime database persistent.
test "$(stat -c %a "$XDG_DATA_HOME/velmora-linux")" = 700
test -f "$XDG_DATA_HOME/velmora-linux/runtime/desktop-runtime.sqlite"
