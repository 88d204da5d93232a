#!/usr/bin/env bash
# with-display.sh around a stand-in Xvfb found first on PATH: it must return within a bound with
# the test program's own status and leave no server behind, also when the server takes TERM and
# sleeps on, or never gives a display number (then another is tried). Needs no real display.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Beside the case itself, the wait for the other test programs' servers to start.
bound=90
work=$(mktemp -d "${TMPDIR:-/tmp}/with-display-test.XXXXXX")

# Whether that pid is still a stand-in of this test (and not a process that got its pid since).
stand_in_alive() {
    [ "$( { tr '\0' ' ' <"/proc/$1/cmdline"; } 2>/dev/null)" = "sleep 3600 " ]
}
cleanup() {
    local file pid
    for file in "$work"/*.pid; do
        [ -e "$file" ] || continue
        while read -r pid; do
            if stand_in_alive "$pid"; then
                kill -KILL "$pid"
            fi
        done <"$file"
    done
    rm -rf "$work"
}
trap cleanup EXIT

# As the real one, the stand-in gives its display number through -displayfd N, then sleeps on deaf
# to TERM (exec keeps both the ignored signal and the pid). STAND_IN: "sleeps" after giving a
# number, "pauses" gives it in two pieces with a pause between them, "silent" never gives one,
# "dies" ends without one, "chooses" takes a while to choose its number and notes when another
# server chose at the same time, "deaf" gives a number no client gets through to. The stand-in xdpyinfo gets through to the stand-in's display but a deaf one's.
mkdir "$work/bin"
cat >"$work/bin/Xvfb" <<'STAND_IN'
#!/usr/bin/env bash
fd=
while [ $# -gt 0 ]; do
    [ "$1" = -displayfd ] && fd=$2
    shift
done
echo $$ >>"$STAND_IN_PID"
[ "$STAND_IN" = dies ] && exit 1
if [ "$STAND_IN" = chooses ]; then
    mkdir "$STAND_IN_CHOOSING" 2>/dev/null || touch "$STAND_IN_OVERLAP"
    sleep 0.5
    rmdir "$STAND_IN_CHOOSING" 2>/dev/null || true
    echo 99 >&"$fd"
    exec sleep 3600
fi
trap '' TERM
if [ "$STAND_IN" = pauses ]; then
    # Longer than the script's wait for a line: it times out between the two digits.
    printf 9 >&"$fd"
    sleep 0.6
    echo 9 >&"$fd"
elif [ "$STAND_IN" != silent ]; then
    echo 99 >&"$fd"
fi
exec sleep 3600
STAND_IN
chmod +x "$work/bin/Xvfb"
cat >"$work/bin/xdpyinfo" <<'STAND_IN'
#!/usr/bin/env bash
[ "$STAND_IN" != deaf ]
STAND_IN
chmod +x "$work/bin/xdpyinfo"

# name|stand-in|DISPLAY_START_BOUND|how the program ends|status|what with-display.sh says
cases=(
    "passes|sleeps|30|exit 0|0|"
    "number in two pieces|pauses|30|exit 0|0|"
    "fails|sleeps|30|exit 3|3|"
    "killed by TERM|sleeps|30|kill -TERM \$\$|143|"
    "no display number|silent|1|exit 0|1|no display, 3 tries"
    "server ends first|dies|30|exit 0|1|ended before it gave a display number"
    "no client gets through|deaf|30|exit 0|1|no client got through to the display Xvfb gave, 3 times"
)
failures=0
index=0
for entry in "${cases[@]}"; do
    IFS='|' read -r name stand_in start_bound ending expected said <<<"$entry"
    index=$((index + 1))
    pid_file=$work/$index.pid
    # The program also fails when it is not given the stand-in's display.
    status=0
    started=$SECONDS
    PATH="$work/bin:$PATH" STAND_IN=$stand_in STAND_IN_PID=$pid_file DISPLAY_START_BOUND=$start_bound \
        timeout -k 5 "$bound" "$here/with-display.sh" bash -c "[ \"\$DISPLAY\" = :99 ] || exit 100; $ending" \
        2>"$work/$index.err" || status=$?
    problems=()
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        problems+=("did not return within $bound s")
    elif [ "$status" -ne "$expected" ]; then
        problems+=("exit status $status, expected $expected")
    fi
    if [ -n "$said" ] && ! grep -qF "$said" "$work/$index.err"; then
        problems+=("did not say \"$said\"")
    fi
    if [ ! -s "$pid_file" ]; then
        problems+=("the stand-in did not start")
    else
        while read -r pid; do
            if stand_in_alive "$pid"; then
                problems+=("left the stand-in running")
            fi
        done <"$pid_file"
    fi
    # A server that gives no number is stopped and another tried; one that ends is not.
    starts=$(wc -l <"$pid_file" 2>/dev/null || echo 0)
    case $stand_in in silent | deaf) tries=3 ;; *) tries=1 ;; esac
    [ "$starts" -eq "$tries" ] || problems+=("$starts servers started, expected $tries")
    if [ ${#problems[@]} -gt 0 ]; then
        failures=$((failures + 1))
        printf 'FAILED %s:' "$name"
        printf ' %s.' "${problems[@]}"
        echo
        sed 's/^/    /' "$work/$index.err"
    else
        echo "ok     $name ($((SECONDS - started)) s)"
    fi
done
# Servers started together choose their numbers one after another.
started=$SECONDS
pids=()
for index in 1 2 3 4; do
    PATH="$work/bin:$PATH" STAND_IN=chooses STAND_IN_PID="$work/together-$index.pid" \
        STAND_IN_CHOOSING="$work/choosing" STAND_IN_OVERLAP="$work/overlap" \
        timeout -k 5 "$bound" "$here/with-display.sh" true 2>"$work/together-$index.err" &
    pids+=($!)
done
problems=()
for index in 1 2 3 4; do
    status=0
    wait "${pids[$((index - 1))]}" || status=$?
    [ "$status" -eq 0 ] || problems+=("server $index: exit status $status")
done
[ ! -e "$work/overlap" ] || problems+=("two servers chose their display numbers at once")
if [ ${#problems[@]} -gt 0 ]; then
    failures=$((failures + 1))
    printf 'FAILED started together:'
    printf ' %s.' "${problems[@]}"
    echo
    cat "$work"/together-*.err | sed 's/^/    /'
else
    echo "ok     started together ($((SECONDS - started)) s)"
fi
[ "$failures" -eq 0 ]
