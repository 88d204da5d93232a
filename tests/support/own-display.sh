#!/usr/bin/env bash
# Runs a test program on an X display of its own, so that the window tests of programs running
# side by side never take each other's keyboard focus or pointer. Xvfb picks a free display
# itself (-displayfd), so parallel starts cannot collide. Without Xvfb the program runs on the
# display it was given.
set -uo pipefail
if ! command -v Xvfb >/dev/null 2>&1; then
    exec "$@"
fi
folder=$(mktemp -d)
fifo="$folder/display"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
server=$!
number=""
read -r -t 20 number <"$fifo" || true
rm -rf "$folder"
if [ -z "$number" ]; then
    kill "$server" 2>/dev/null
    exec "$@"
fi
DISPLAY=":$number" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
