#!/usr/bin/env bash
# Builds the log windows' screenshot tool and makes pictures of the log viewer (a contact's folder
# shown, a search match coloured) and the URL History window over sample logs under Xvfb:
# build/screenshots/{logviewer,urlhistory}.png (or under $BUILD_DIR).
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib/screenshot-tool.sh
source "$(dirname "$0")/lib/screenshot-tool.sh"
take_screenshots log-windows-screenshot logviewer urlhistory
