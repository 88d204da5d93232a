#!/usr/bin/env bash
# Builds the information-window screenshot tool and makes pictures of the "Connecting to the
# Internet" dialog, the Detached Mode Information dialog and the Direct Connection Information
# frame under Xvfb: build/screenshots/{dialup,detached,dcinfo}.png (or under $BUILD_DIR).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja >/dev/null
ninja -C "$build" -j "${JOBS:-2}" info-windows-screenshot
mkdir -p "$build/screenshots"
for kind in dialup detached dcinfo; do
    output="$build/screenshots/$kind.png"
    rm -f "$output"
    xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/tools/info-windows-screenshot" "$kind" "$output"
    test -s "$output"
    echo "$output"
done
