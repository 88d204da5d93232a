#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (window tests under Xvfb, one display per
# test binary). STRESS=1 runs the tests while a CPU hog (stress-ng) keeps every core busy, as on a
# loaded machine: a test that then fails depends on the machine's speed, which is a fault.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
cd "${BUILD_DIR:-$top/build}"
# Tests never read or write the real user's settings.
export HOME=$(mktemp -d)
export XDG_CONFIG_HOME=$HOME/.config XDG_RUNTIME_DIR=$HOME/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
stress_pid=
trap 'rm -rf "$HOME"; [ -z "$stress_pid" ] || kill "$stress_pid" 2>/dev/null || true' EXIT
if [ "${STRESS:-0}" = 1 ]; then
    # A session of its own: stress-ng ends its workers by signalling its whole process group.
    setsid stress-ng --cpu 0 --quiet &
    stress_pid=$!
fi
# Each test binary starts an Xvfb of its own (tests/support/with-display.sh).
ctest --output-on-failure -j "${JOBS:-$(nproc)}" "$@"
