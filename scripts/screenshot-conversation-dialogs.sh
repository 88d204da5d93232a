#!/usr/bin/env bash
# Builds the conversation dialogs' screenshot tool and makes pictures of the New Macro window and
# the "Send Password Protection" question under Xvfb: build/screenshots/{newmacro,password}.png
# (or under $BUILD_DIR).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja >/dev/null
ninja -C "$build" -j "${JOBS:-2}" conversation-dialogs-screenshot
mkdir -p "$build/screenshots"
for kind in newmacro password; do
    output="$build/screenshots/$kind.png"
    rm -f "$output"
    xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/tools/conversation-dialogs-screenshot" "$kind" "$output"
    test -s "$output"
    echo "$output"
done
