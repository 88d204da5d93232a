# shellcheck shell=bash
# Sourced by the scripts that start an X server or a window manager in the background.

# stop_processes PID... ends background processes of this shell: TERM, up to 5 s for them to go,
# then KILL and reap. An X server may take the TERM and sleep on (seen with Xvfb just after a
# boot); a plain wait for it would hold the run for ever. Empty PIDs are skipped.
stop_processes() {
    local pid running=() alive end=$((SECONDS + 5))
    for pid; do
        if [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null; then
            running+=("$pid")
        fi
    done
    while [ "$SECONDS" -lt "$end" ]; do
        # The shell reaps its ended children by itself, so kill -0 fails once one has gone.
        alive=()
        for pid in "${running[@]}"; do
            if kill -0 "$pid" 2>/dev/null; then
                alive+=("$pid")
            fi
        done
        running=("${alive[@]}")
        [ ${#running[@]} -gt 0 ] || break
        sleep 0.1
    done
    for pid in "${running[@]}"; do
        kill -KILL "$pid" 2>/dev/null || true
    done
    for pid; do
        if [ -n "$pid" ]; then
            wait "$pid" 2>/dev/null || true
        fi
    done
}
