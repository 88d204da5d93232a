#!/usr/bin/env bash
# Builds the contact alerts' screenshot tool and makes pictures of the contact alert window, the
# alert settings window for a contact and for a group, and the contact-icon question under Xvfb:
# build/screenshots/{contact-alert,contact-alert-settings,group-alert-settings,contact-icon}.png
# (or under $BUILD_DIR).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja >/dev/null
ninja -C "$build" -j "${JOBS:-2}" contact-alert-screenshot
mkdir -p "$build/screenshots"
for pair in alert:contact-alert settings:contact-alert-settings groupsettings:group-alert-settings \
            icon:contact-icon; do
    kind=${pair%%:*}
    output="$build/screenshots/${pair#*:}.png"
    rm -f "$output"
    xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/tools/contact-alert-screenshot" "$kind" "$output"
    test -s "$output"
    echo "$output"
done
