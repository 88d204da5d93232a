#!/usr/bin/env bash
# Configures and builds the tree into build/ (or $BUILD_DIR); extra arguments go to cmake.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja "$@" >/dev/null
jobs=${JOBS:-$(nproc)}
ninja -C "$build" -j "$jobs"
