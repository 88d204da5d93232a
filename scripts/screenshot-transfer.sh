#!/usr/bin/env bash
# Builds the file-transfer windows' screenshot tool and makes pictures of the File Transfer Manager
# with rows in several states, the "Send file to" window and the incoming-file window under Xvfb:
# build/screenshots/{transfer-manager,transfer-sendfile,transfer-incoming}.png (or under $BUILD_DIR).
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib/screenshot-tool.sh
source "$(dirname "$0")/lib/screenshot-tool.sh"
take_screenshots transfer-screenshot manager:transfer-manager sendfile:transfer-sendfile incoming:transfer-incoming
