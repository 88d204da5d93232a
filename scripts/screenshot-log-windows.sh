#!/usr/bin/env bash
# Builds the log windows' screenshot tool and makes pictures of the log viewer (a contact's folder
# shown, a search match coloured) and the URL History window over sample logs under Xvfb:
# build/screenshots/{logviewer,urlhistory}.png (or under $BUILD_DIR).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja >/dev/null
ninja -C "$build" -j "${JOBS:-2}" log-windows-screenshot
mkdir -p "$build/screenshots"
for kind in logviewer urlhistory; do
    output="$build/screenshots/$kind.png"
    rm -f "$output"
    xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/tools/log-windows-screenshot" "$kind" "$output"
    test -s "$output"
    echo "$output"
done
