#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (window tests under Xvfb, one display per
# test binary).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
cd "${BUILD_DIR:-$top/build}"
# Tests never read or write the real user's settings.
export HOME=$(mktemp -d)
export XDG_CONFIG_HOME=$HOME/.config XDG_RUNTIME_DIR=$HOME/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$HOME"' EXIT
# Each test binary starts an Xvfb of its own (tests/support/with-display.sh).
ctest --output-on-failure -j "${JOBS:-$(nproc)}" "$@"
