#!/usr/bin/env bash
# Builds the conversation window's screenshot tool and makes pictures of a single conversation
# window (lines from both sides, a notice, the status bar's symbols), the "Conversation Status Bar
# Symbols" dialog and the "Conversation Commands" dialog under Xvfb:
# build/screenshots/{chat-single,chat-symbols,chat-commands}.png (or under $BUILD_DIR).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja >/dev/null
ninja -C "$build" -j "${JOBS:-2}" chat-window-screenshot
mkdir -p "$build/screenshots"
for kind in single symbols commands; do
    output="$build/screenshots/chat-$kind.png"
    rm -f "$output"
    xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/tools/chat-window-screenshot" "$kind" "$output"
    test -s "$output"
    echo "$output"
done
