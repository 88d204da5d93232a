#!/usr/bin/env bash
# Builds the grouped window's screenshot tool and makes pictures of the grouped conversation
# window (three conversations, one unread, "Roll" hints on the sending line), the Mass Message
# window and the Interface Selection Wizard under Xvfb:
# build/screenshots/{chat-grouped,mass-message,interface-wizard}.png (or under $BUILD_DIR).
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib/screenshot-tool.sh
source "$(dirname "$0")/lib/screenshot-tool.sh"
take_screenshots chat-consolidated-screenshot grouped:chat-grouped mass:mass-message wizard:interface-wizard
