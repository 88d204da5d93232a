#!/usr/bin/env bash
# Builds the conversation window's screenshot tool and makes pictures of a single conversation
# window (lines from both sides, a notice, the status bar's symbols; also at the size it opens
# at, and with the lines of the contact going away and coming back), the "Conversation Status Bar
# Symbols" dialog and the "Conversation Commands" dialog under Xvfb:
# build/screenshots/{chat-single,chat-start,chat-presence,chat-symbols,chat-commands}.png (or
# under $BUILD_DIR).
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib/screenshot-tool.sh
source "$(dirname "$0")/lib/screenshot-tool.sh"
take_screenshots chat-window-screenshot single:chat-single start:chat-start presence:chat-presence \
    symbols:chat-symbols commands:chat-commands
