#!/usr/bin/env bash
# Builds the voice windows' screenshot tool and makes pictures of the call window while talking
# and after the end, the invitation, the "UDP Connection Information" window and "Voice Settings
# Help" under Xvfb, and of the Voice page of the Preferences window:
# build/screenshots/voice-{talking,ended,invitation,udp,help,page}.png (or under $BUILD_DIR).
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib/screenshot-tool.sh
source "$(dirname "$0")/lib/screenshot-tool.sh"
take_screenshots voice-screenshot talking:voice-talking ended:voice-ended invitation:voice-invitation udp:voice-udp \
    help:voice-help
# The page lists the sound devices: on a machine without sound hardware ALSA's null device stands in.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
printf 'pcm.!default { type plug slave.pcm "null" }\n' >"$home/.asoundrc"
HOME=$home take_screenshots preferences-screenshot "Voice:voice-page"
