#!/usr/bin/env bash
# Builds the information-window screenshot tool and makes pictures of the "Connecting to the
# Internet" dialog, the Detached Mode Information dialog and the Direct Connection Information
# frame under Xvfb: build/screenshots/{dialup,detached,dcinfo}.png (or under $BUILD_DIR).
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib/screenshot-tool.sh
source "$(dirname "$0")/lib/screenshot-tool.sh"
take_screenshots info-windows-screenshot dialup detached dcinfo
