#!/usr/bin/env bash
# Screenshots of the built-in pictures and the core's small windows, taken under Xvfb: a sheet
# of every built-in picture (as is and zoomed three times), the About box, a pop-up notice and
# the New Version dialog, saved as PNG files into build/screenshots/ (or $BUILD_DIR/screenshots).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja >/dev/null
ninja -C "$build" -j "${JOBS:-$(nproc)}" test_core
out="$build/screenshots"
mkdir -p "$out"
TALVERA_SCREENSHOT_DIR="$out" xvfb-run -a -s "-screen 0 1024x768x24" \
  "$build/tests/test_core" --gtest_filter='ImageScreenshot.*'
ls -1 "$out"/builtin-images*.png "$out"/about-box.png "$out"/popup-notice.png "$out"/new-version.png
