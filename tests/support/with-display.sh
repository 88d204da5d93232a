#!/usr/bin/env bash
# Runs a test program on an X display of its own. Test binaries run side by side, and simulated
# keys and focus changes on a shared display would reach another binary's windows. -noreset: a
# server that resets when its last client leaves drops a client connecting at that moment.
# Exits with the test program's status (128+N when signal N ended it). DISPLAY_START_BOUND: the
# seconds the server has to give its display number (default 30).
set -euo pipefail
# shellcheck source=SCRIPTDIR/../../scripts/lib/stop-processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/stop-processes.sh"
bound=${DISPLAY_START_BOUND:-30}
# One server starts at a time: servers that choose their display numbers together can take one
# number twice (on a machine whose /tmp holds no X socket yet, one server's socket replaced
# another's), and the program then finds no server on its display.
# The wait for the others has a bound of its own: many may be starting on a busy machine.
exec 5>>/tmp/.talvera-test-display.lock
if ! flock -w 300 5; then
    echo "with-display.sh: the other tests' X servers did not start within 300 s" >&2
    exit 1
fi
server=
# What the server said, shown when it gives no display: a failure that does not come back can
# still be read.
said=$(mktemp)
trap 'stop_processes "$server"; rm -f "$said"' EXIT
# A server may give its number and still end (one that is ending holds that display's lock
# file): the display is the program's only once a client got through to it. One may also stall
# before it gives a number (seen on a busy machine, saying nothing): it is stopped and another
# started. A few tries.
display=
for attempt in 1 2 3; do
    # The fifo is opened for reading and writing, which never blocks, and serves as a pipe: a
    # server that ends before it writes leaves no open to hang in.
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    exec 4<>"$fifo"
    rm -f "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>&4 4>&- 5>&- >"$said" 2>&1 &
    server=$!
    deadline=$((SECONDS + bound))
    given=
    stalled=
    # bash reads a pipe a byte at a time, and a time-out between two digits leaves the first in
    # the variable and the rest for the next read: the number counts only once its line is whole.
    part=
    until read -r -t 0.2 -u 4 part; do
        given+=$part
        if ! kill -0 "$server" 2>/dev/null; then
            echo "with-display.sh: Xvfb ended before it gave a display number; it said:" >&2
            tail -n 20 "$said" >&2
            exit 1
        fi
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "with-display.sh: Xvfb gave no display number within $bound s" \
                "(load $(cut -d' ' -f1-3 /proc/loadavg), waiting in $(cat "/proc/$server/wchan" 2>/dev/null))," \
                "try $attempt; it said:" >&2
            tail -n 20 "$said" >&2
            stalled=1
            break
        fi
    done
    [ -n "$stalled" ] || given+=$part
    exec 4<&-
    if [ -z "$stalled" ] && timeout -k 2 10 xdpyinfo -display ":$given" >/dev/null 2>&1; then
        display=$given
        break
    fi
    stop_processes "$server"
    server=
done
exec 5>&-
if [ -z "$display" ]; then
    if [ -n "$stalled" ]; then
        echo "with-display.sh: no display, $attempt tries" >&2
    else
        echo "with-display.sh: no client got through to the display Xvfb gave, $attempt times" >&2
    fi
    exit 1
fi
export DISPLAY=":$display"
status=0
"$@" || status=$?
exit "$status"
