#!/usr/bin/env bash
# Builds the event-log screenshot tool and makes pictures of an Event Log window under Xvfb: with
# sample lines, build/screenshots/eventlog.png, and after more lines than it keeps,
# build/screenshots/eventlog-full.png (or the same names in $BUILD_DIR/screenshots/).
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib/screenshot-tool.sh
source "$(dirname "$0")/lib/screenshot-tool.sh"
build_screenshot_tool eventlog-screenshot
output="$build/screenshots/eventlog.png"
full="$build/screenshots/eventlog-full.png"
rm -f "$output" "$full"
xvfb-run -a -s "-screen 0 1024x600x24" "$build/tests/tools/eventlog-screenshot" "$output"
xvfb-run -a -s "-screen 0 1024x600x24" "$build/tests/tools/eventlog-screenshot" "$full" --full
test -s "$output"
test -s "$full"
echo "$output"
echo "$full"
