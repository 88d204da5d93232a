#!/usr/bin/env bash
# Builds the Conquest windows' screenshot tool and makes pictures of a game window in the middle
# of a game, the rules dialog and the invitation window under Xvfb:
# build/screenshots/conquest-{game,rules,invitation}.png (or under $BUILD_DIR).
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib/screenshot-tool.sh
source "$(dirname "$0")/lib/screenshot-tool.sh"
take_screenshots conquest-screenshot game:conquest-game rules:conquest-rules invitation:conquest-invitation
