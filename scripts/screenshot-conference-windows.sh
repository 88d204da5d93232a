#!/usr/bin/env bash
# Builds the conference windows' screenshot tool and makes pictures of a conference window with
# participants in several states (also with its participant list dragged open), and of the Create
# Conference, Conference Invitation, Invite to Conference and conference-list windows under Xvfb:
# build/screenshots/conference-{room,columns,create,invitation,invite,list}.png (or under $BUILD_DIR).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja >/dev/null
ninja -C "$build" -j "${JOBS:-2}" conference-window-screenshot
mkdir -p "$build/screenshots"
for kind in room columns create invitation invite list; do
    output="$build/screenshots/conference-$kind.png"
    rm -f "$output"
    xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/tools/conference-window-screenshot" "$kind" "$output"
    test -s "$output"
    echo "$output"
done
