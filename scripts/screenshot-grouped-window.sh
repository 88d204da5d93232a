#!/usr/bin/env bash
# Builds the grouped window's screenshot tool and makes pictures of the grouped conversation
# window (three conversations, one unread, "Roll" hints on the sending line), the Mass Message
# window and the Interface Selection Wizard under Xvfb:
# build/screenshots/{chat-grouped,mass-message,interface-wizard}.png (or under $BUILD_DIR).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja >/dev/null
ninja -C "$build" -j "${JOBS:-2}" chat-consolidated-screenshot
mkdir -p "$build/screenshots"
for pair in grouped:chat-grouped mass:mass-message wizard:interface-wizard; do
    kind=${pair%%:*}
    output="$build/screenshots/${pair#*:}.png"
    rm -f "$output"
    xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/tools/chat-consolidated-screenshot" "$kind" "$output"
    test -s "$output"
    echo "$output"
done
