#!/usr/bin/env bash
# Builds the main window's screenshot tool and makes pictures of the main contact-list window
# (200 contacts, every presence, one group collapsed; also at the size a first login opens it at)
# and of the Remove Group Confirmation dialog under Xvfb:
# build/screenshots/{main-window,main-window-start,remove-group}.png (or under $BUILD_DIR).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja >/dev/null
ninja -C "$build" -j "${JOBS:-2}" main-window-screenshot
mkdir -p "$build/screenshots"
for pair in main:main-window start:main-window-start removegroup:remove-group; do
    kind=${pair%%:*}
    output="$build/screenshots/${pair#*:}.png"
    rm -f "$output"
    xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/tools/main-window-screenshot" "$kind" "$output"
    test -s "$output"
    echo "$output"
done
