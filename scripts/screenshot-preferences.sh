#!/usr/bin/env bash
# Builds the Preferences window's screenshot tool and makes a picture of the window at each page
# of the list below under Xvfb: build/screenshots/<name>.png (or under $BUILD_DIR). A page is
# given as "<text in the tree>:<picture name>"; pages that come later add their line here.
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib/screenshot-tool.sh
source "$(dirname "$0")/lib/screenshot-tool.sh"
pages=(
    "Basic / Quick:preferences-basic-quick"
    "Client:preferences-client"
    "Server:preferences-server"
)
take_screenshots preferences-screenshot "${pages[@]}"
