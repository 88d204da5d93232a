#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (window tests under Xvfb, one display per
# test binary). STRESS=1 runs the tests while a CPU hog (stress-ng) keeps every core busy, as on a
# loaded machine: a test that then fails depends on the machine's speed, which is a fault.
# FRESH_BOOT=1 runs the tests in a time namespace whose monotonic and boot clocks read 20 s, as on a
# machine just started: a test that then fails takes the steady clock's zero for "long ago".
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
run=()
if [ "${FRESH_BOOT:-0}" = 1 ]; then
    # The offset that brings both clocks to 20 s (negative on a machine up longer than that).
    offset=$(awk '{ printf "%d", 20 - $1 }' /proc/uptime)
    run=(unshare --time --monotonic="$offset" --boottime="$offset")
    # Without root a user namespace of one's own may make the time namespace; the user stays who
    # they are in it.
    [ "$(id -u)" = 0 ] || run=(unshare --user --map-current-user --time --monotonic="$offset" --boottime="$offset")
    "${run[@]}" awk '{ printf "Clocks in the namespace read %d s since the machine started.\n", $1 }' /proc/uptime
fi
# Each test binary starts an Xvfb of its own (tests/support/with-display.sh).
"${run[@]}" ctest --output-on-failure -j "${JOBS:-$(nproc)}" "$@"
