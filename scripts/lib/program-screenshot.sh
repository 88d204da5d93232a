# shellcheck shell=bash
# Sourced by the screenshot scripts that picture the real program as a person's desktop shows it:
# program_pictures KIND OUTPUT builds the client and the test server, and runs under a private
# Xvfb with a window manager (openbox) in a world of its own (a copy of the program beside its
# TalveraConfig.ini, a private home, the test server on a loopback address of its own).
#   first-login  the first login window of a run
#   two-accounts the main windows of two accounts logged in side by side (alex, then sam through
#                "Login Simultaneously...")
#   login-key    alex's main window with the "Load Private Key" dialog over it: alex keeps his
#                private key by "Prompt", so each login asks for it
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${BUILD_DIR:-$top/build}
screenshots="$build/screenshots"
# shellcheck source=SCRIPTDIR/stop-processes.sh
source "$top/scripts/lib/stop-processes.sh"

program_pictures() {
    local kind=$1 output=$2
    TARGETS="talvera talvera-test-server" "$top/scripts/build.sh" >/dev/null
    mkdir -p "$screenshots"
    rm -f "$output"
    xvfb-run -a -s "-screen 0 1280x1024x24" bash "${BASH_SOURCE[0]}" --inside "$kind" "$output"
    test -s "$output"
    echo "$output"
}

# Waits (10 s at most) until a window of exactly that title is shown; prints its id.
wait_for_window() {
    local title=$1 id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    echo "no window \"$title\"" >&2
    return 1
}

# Types a user name and password into the login window and presses Enter.
log_in() {
    xdotool search --onlyvisible --name '^Talvera$' windowactivate --sync
    xdotool type --delay 30 "$1"
    xdotool key Tab
    xdotool type --delay 30 "$2"
    xdotool key Return
}

# The screen's rectangle "x y width height" around the given windows, frames included.
frames_around() {
    local id left=100000 topmost=100000 right=0 bottom=0 x y w h el er et eb
    for id in "$@"; do
        eval "$(xwininfo -id "$id" | awk '/Absolute upper-left X/ {print "x=" $4} /Absolute upper-left Y/ {print "y=" $4}
                                         /^ *Width:/ {print "w=" $2} /^ *Height:/ {print "h=" $2}')"
        # The window manager's frame: left, right, top and bottom around the client.
        IFS=, read -r el er et eb <<<"$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')"
        x=$((x - ${el:-0})) y=$((y - ${et:-0})) w=$((w + ${el:-0} + ${er:-0})) h=$((h + ${et:-0} + ${eb:-0}))
        [ "$x" -lt "$left" ] && left=$x
        [ "$y" -lt "$topmost" ] && topmost=$y
        [ $((x + w)) -gt "$right" ] && right=$((x + w))
        [ $((y + h)) -gt "$bottom" ] && bottom=$((y + h))
    done
    echo "$left $topmost $((right - left)) $((bottom - topmost))"
}

picture_windows() {
    local output=$1 x y w h
    shift
    sleep 1 # the windows draw themselves
    read -r x y w h <<<"$(frames_around "$@")"
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$output"
}

inside() {
    local kind=$1 output=$2
    # Global: the exit trap runs after this function has returned.
    world=$(mktemp -d "${TMPDIR:-/tmp}/talvera-picture.XXXXXX")
    client_pid= server_pid= wm_pid=
    trap 'stop_processes "$client_pid" "$server_pid" "$wm_pid"; rm -rf "$world"' EXIT
    mkdir -p "$world/home" "$world/config/talvera" "$world/run"
    chmod 700 "$world/run"
    export HOME=$world/home XDG_CONFIG_HOME=$world/config XDG_RUNTIME_DIR=$world/run
    # New users are not asked which conversation windows they like.
    printf '[alex]\nUIPrompt=0\n[sam]\nUIPrompt=0\n' >"$world/config/talvera/talvera.conf"
    if [ "$kind" = login-key ]; then
        # A public key of alex's size (the settings file keeps its line ends as "\n").
        local public
        public=$(openssl genrsa 1024 2>/dev/null | openssl rsa -pubout -outform DER 2>/dev/null | base64 -w 64 |
            sed 's/$/\\n/' | tr -d '\n')
        printf '[alex/Preferences/Encryption Preferences]\nPublicKey=%s\nPrivateKeyStored=2\n' "$public" \
            >>"$world/config/talvera/talvera.conf"
    fi
    openbox >/dev/null 2>&1 &
    wm_pid=$!
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.1
    done
    local address
    address=127.$((100 + $$ % 100)).$((1 + $$ / 100 % 250)).46
    "$build/tests/talvera-test-server" --address "$address" --key "$world/server-key" \
        --user alex:amber-river:1001 --user sam:quiet-harbour:1002 >"$world/server.log" 2>&1 &
    server_pid=$!
    local key=
    for _ in $(seq 100); do
        key=$(sed -n 's/^ *ServerPublicKey=//p' "$world/server.log")
        [ -n "$key" ] && break
        sleep 0.1
    done
    cp "$build/app/talvera" "$world/talvera"
    printf 'TalveraServer=%s\nServerPublicKey=%s\n' "$address" "$key" >"$world/TalveraConfig.ini"
    "$world/talvera" >"$world/client.log" 2>&1 &
    client_pid=$!
    local login
    login=$(wait_for_window Talvera)
    case $kind in
    first-login)
        picture_windows "$output" "$login"
        ;;
    two-accounts)
        log_in alex amber-river
        local alex sam
        alex=$(wait_for_window alex)
        xdotool windowactivate --sync "$alex" key alt+f
        sleep 0.3
        xdotool key l
        wait_for_window Talvera >/dev/null
        log_in sam quiet-harbour
        sam=$(wait_for_window sam)
        picture_windows "$output" "$alex" "$sam"
        ;;
    login-key)
        log_in alex amber-river
        local alex dialog
        alex=$(wait_for_window alex)
        dialog=$(wait_for_window "Load Private Key")
        picture_windows "$output" "$alex" "$dialog"
        ;;
    esac
}

if [ "${1:-}" = "--inside" ]; then
    shift
    inside "$@"
fi
