#!/usr/bin/env bash
# Builds the event-log screenshot tool and makes a picture of an Event Log window with sample
# lines under Xvfb: build/screenshots/eventlog.png (or $BUILD_DIR/screenshots/eventlog.png).
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib/screenshot-tool.sh
source "$(dirname "$0")/lib/screenshot-tool.sh"
build_screenshot_tool eventlog-screenshot
output="$build/screenshots/eventlog.png"
rm -f "$output"
xvfb-run -a -s "-screen 0 1024x600x24" "$build/tests/tools/eventlog-screenshot" "$output"
test -s "$output"
echo "$output"
