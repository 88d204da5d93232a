#!/usr/bin/env bash
# Builds the conversation dialogs' screenshot tool and makes pictures of the New Macro window and
# the "Send Password Protection" question under Xvfb: build/screenshots/{newmacro,password}.png
# (or under $BUILD_DIR).
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib/screenshot-tool.sh
source "$(dirname "$0")/lib/screenshot-tool.sh"
take_screenshots conversation-dialogs-screenshot newmacro password
