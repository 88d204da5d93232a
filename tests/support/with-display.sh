#!/usr/bin/env bash
# Runs a test program on an X display of its own. Test binaries run side by side, and simulated
# keys and focus changes on a shared display would reach another binary's windows. -noreset: a
# server that resets when its last client leaves drops a client connecting at that moment.
set -euo pipefail
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
server=$!
read -r display <"$fifo"
rm -f "$fifo"
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT
export DISPLAY=":$display"
"$@"
