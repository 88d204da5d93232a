#!/usr/bin/env bash
# Builds the file-sharing windows' screenshot tool and makes pictures of the shared-files browser
# (folders in the tree, a folder's files in the list, one selected) and of the "Shared File
# Request" window under Xvfb: build/screenshots/{sharing-browser,sharing-approval}.png (or under
# $BUILD_DIR).
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib/screenshot-tool.sh
source "$(dirname "$0")/lib/screenshot-tool.sh"
take_screenshots sharing-screenshot browser:sharing-browser approval:sharing-approval
