#!/usr/bin/env bash
# Builds the user-search screenshot tool and makes pictures of "Add Contact / Group", the "Add
# Contact" group question, "User Search" and a search results window sorted by city under Xvfb:
# build/screenshots/{add-contact,add-to-group,user-search,search-results}.png (or under $BUILD_DIR).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja >/dev/null
ninja -C "$build" -j "${JOBS:-2}" user-search-screenshot
mkdir -p "$build/screenshots"
for pair in addcontact:add-contact addtogroup:add-to-group usersearch:user-search results:search-results; do
    kind=${pair%%:*}
    output="$build/screenshots/${pair#*:}.png"
    rm -f "$output"
    xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/tools/user-search-screenshot" "$kind" "$output"
    test -s "$output"
    echo "$output"
done
