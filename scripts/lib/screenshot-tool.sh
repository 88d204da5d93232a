# shellcheck shell=bash
# Sourced by the scripts/screenshot-*.sh scripts: builds a picture tool of tests/tools and runs it
# under Xvfb, one picture a run, into build/screenshots/ (or $BUILD_DIR/screenshots/).
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${BUILD_DIR:-$top/build}
screenshots="$build/screenshots"

# build_screenshot_tool TARGET
build_screenshot_tool() {
    cmake -S "$top" -B "$build" -G Ninja >/dev/null
    ninja -C "$build" -j "${JOBS:-2}" "$1"
    mkdir -p "$screenshots"
}

# take_screenshots TARGET KIND[:NAME]...: one picture of each kind, saved as NAME.png (KIND.png
# when no NAME is given); each picture's path is printed, and a missing one fails the script.
take_screenshots() {
    local tool=$1 pair kind output
    shift
    build_screenshot_tool "$tool"
    for pair in "$@"; do
        kind=${pair%%:*}
        output="$screenshots/${pair#*:}.png"
        rm -f "$output"
        xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/tools/$tool" "$kind" "$output"
        test -s "$output"
        echo "$output"
    done
}
