#!/usr/bin/env bash
# Builds the presence windows' screenshot tool and makes pictures of the status/profile viewer
# (with answers, and for an offline contact still waiting), the away window with two senders, the away message editor (new, save mode, edit), and the
# directory information viewer and editor under Xvfb: build/screenshots/<kind>.png (or under
# $BUILD_DIR).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja >/dev/null
ninja -C "$build" -j "${JOBS:-2}" presence-windows-screenshot
mkdir -p "$build/screenshots"
for kind in statusprofile statusoffline away newaway saveaway editaway dirinfo editdirinfo; do
    output="$build/screenshots/$kind.png"
    rm -f "$output"
    xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/tools/presence-windows-screenshot" "$kind" "$output"
    test -s "$output"
    echo "$output"
done
