#!/usr/bin/env bash
# Builds the event-log screenshot tool and makes a picture of an Event Log window with sample
# lines under Xvfb: build/screenshots/eventlog.png (or $BUILD_DIR/screenshots/eventlog.png).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja >/dev/null
ninja -C "$build" -j "${JOBS:-2}" eventlog-screenshot
mkdir -p "$build/screenshots"
output="$build/screenshots/eventlog.png"
rm -f "$output"
xvfb-run -a -s "-screen 0 1024x600x24" "$build/tests/tools/eventlog-screenshot" "$output"
test -s "$output"
echo "$output"
