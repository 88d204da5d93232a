#!/usr/bin/env bash
# Installs what is missing, builds the client and the test server, and starts the client; the
# arguments go to the client.
#
# When no server is configured (no TalveraConfig.ini beside the built program and no server
# stored in the user's settings), it first starts the test server on this machine with two demo
# users, runs a copy of the client from the demo's folder (client/, with its alert sounds beside
# it) with a TalveraConfig.ini for that server, prints the demo users, and stops the server when
# the client ends. With a server configured it only starts the client.
#
# The demo keeps what it needs between runs in one folder (build/demo, or TALVERA_DEMO_DIR): the
# server's key, the server's state (the users' contact lists and waiting offline messages), the
# client's copy and the client's log folder (conversation logs and URL histories).
#
# JOBS: parallel build jobs (default: all cores). BUILD_DIR: the build folder (default build/).
# TALVERA_DEMO_ADDRESS: the loopback address of the test server (default 127.0.0.1); the client
# always uses port 4038.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
demo_address=${TALVERA_DEMO_ADDRESS:-127.0.0.1}
demo=${TALVERA_DEMO_DIR:-$build/demo}
"$top/scripts/install-deps.sh"
TARGETS="talvera talvera-test-server" "$top/scripts/build.sh"
program=$build/app/talvera

# The server stored in the root group of the user's settings files, where the Server Setup
# dialog keeps it (the settings store of ~/.config, or Talvera.ini in the home folder).
stored_servers() {
    local config_home=${XDG_CONFIG_HOME:-}
    [[ $config_home == /* ]] || config_home=$HOME/.config
    local file
    for file in "$config_home/talvera/talvera.conf" "$HOME/Talvera.ini"; do
        [ -r "$file" ] || continue
        awk '/^[ \t]*\[/ { exit }
             /^[ \t]*TalveraServer[ \t]*=/ { sub(/^[^=]*=[ \t]*/, ""); if ($0 != "") print; exit }' "$file"
    done
}

server_configured() {
    [ -e "$(dirname "$program")/TalveraConfig.ini" ] && return 0
    local server
    while read -r server; do
        # A demo run's own server, saved from Server Setup, does not count.
        [ "$server" != "$demo_address" ] && return 0
    done < <(stored_servers)
    return 1
}

if server_configured; then
    exec "$program" "$@"
fi

world=$(mktemp -d "${TMPDIR:-/tmp}/talvera-demo.XXXXXX")
server_pid=
client_pid=
stop_server() {
    if [ -n "$server_pid" ]; then
        kill -TERM "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
        server_pid=
    fi
    rm -rf "$world"
}
trap stop_server EXIT
trap '[ -n "$client_pid" ] && kill -TERM "$client_pid" 2>/dev/null; [ -n "$client_pid" ] || exit 130' INT TERM HUP

# The server keeps its login key, so that a key once printed stays valid from run to run, and its
# users' lists and waiting messages.
mkdir -p "$demo/Logs"
demo=$(cd "$demo" && pwd)
users=("alex:amber-river:1001" "sam:quiet-harbour:1002")
server_arguments=(--address "$demo_address" --key "$demo/server-key" --state "$demo/server-state")
for user in "${users[@]}"; do
    server_arguments+=(--user "$user")
done
# The log exists before the server opens it: the loop below may read it first.
: >"$world/server.log"
"$build/tests/talvera-test-server" "${server_arguments[@]}" >>"$world/server.log" 2>&1 &
server_pid=$!
key=
for _ in $(seq 100); do
    key=$(sed -n 's/^ *ServerPublicKey=//p' "$world/server.log")
    [ -n "$key" ] && break
    if ! kill -0 "$server_pid" 2>/dev/null; then
        cat "$world/server.log" >&2
        echo "The test server could not start on $demo_address port 4038 (another one may be running);" \
             "TALVERA_DEMO_ADDRESS=127.0.0.2 picks another loopback address." >&2
        exit 1
    fi
    sleep 0.1
done
if [ -z "$key" ]; then
    echo "The test server did not answer." >&2
    exit 1
fi
# A damaged state file was moved aside: the server's message is the user's to see.
sed -n '/damaged/p' "$world/server.log" >&2

# The client reads TalveraConfig.ini beside its own file, so it runs from a copy beside one, in a
# folder of the demo's: the alert settings keep the paths of the sounds in "Sounds" beside it,
# and a path that no longer exists at the next run would silence them. Its default log folder,
# "Logs" beside it, is the demo's.
client=$demo/client
mkdir -p "$client/Sounds"
rm -f "$client/talvera"
ln "$program" "$client/talvera" 2>/dev/null || cp "$program" "$client/talvera"
cp "$(dirname "$program")"/Sounds/*.wav "$client/Sounds/"
printf 'TalveraServer=%s\nServerPublicKey=%s\n' "$demo_address" "$key" >"$client/TalveraConfig.ini"
ln -sfn ../Logs "$client/Logs"

echo "No Talvera server is configured, so a test server runs on $demo_address until the client ends."
echo "Log in as one of its demo users:"
for user in "${users[@]}"; do
    IFS=: read -r name password _ <<<"$user"
    printf '  user name %-6s password %s\n' "$name" "$password"
done
echo "README.md says how to use a real server."

status=0
"$client/talvera" "$@" &
client_pid=$!
wait "$client_pid" || status=$?
# A signal interrupts the wait; the client was told to end and is waited for again.
while kill -0 "$client_pid" 2>/dev/null; do
    status=0
    wait "$client_pid" || status=$?
done
exit "$status"
