#!/usr/bin/env bash
# Builds the login screenshot tool and makes a picture of the login window with two remembered
# users, one of the Server Setup dialog and one of Server Unreachable, under Xvfb, and one of the
# real program's first login window under a window manager:
# build/screenshots/{login,server-setup,unreachable,first-login}.png (or under $BUILD_DIR).
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib/screenshot-tool.sh
source "$(dirname "$0")/lib/screenshot-tool.sh"
build_screenshot_tool login-screenshot
output="$build/screenshots/login.png"
setup="$build/screenshots/server-setup.png"
unreachable="$build/screenshots/unreachable.png"
rm -f "$output" "$setup" "$unreachable"
xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/tools/login-screenshot" "$output" -
xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/tools/login-screenshot" --setup "$setup"
xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/tools/login-screenshot" --unreachable "$unreachable"
for picture in "$output" "$setup" "$unreachable"; do
    test -s "$picture"
    echo "$picture"
done
# The first login window of a run as the real program opens it under a window manager.
source "$(dirname "$0")/lib/program-screenshot.sh"
program_pictures first-login "$screenshots/first-login.png"
