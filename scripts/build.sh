#!/usr/bin/env bash
# Configures and builds the tree into build/ (or $BUILD_DIR); extra arguments go to cmake.
# JOBS: parallel jobs (default: all cores). TARGETS: what to build (default: everything).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja "$@" >/dev/null
jobs=${JOBS:-$(nproc)}
# shellcheck disable=SC2086 # TARGETS is a list of target names
ninja -C "$build" -j "$jobs" ${TARGETS:-}
