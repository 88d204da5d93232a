#!/usr/bin/env bash
# Builds the main window's screenshot tool and makes pictures of the main contact-list window
# (200 contacts, every presence, one group collapsed; also at the size a first login opens it at)
# and of the Remove Group Confirmation dialog under Xvfb, and one of two accounts' main windows
# as the real program opens them under a window manager:
# build/screenshots/{main-window,main-window-start,remove-group,two-accounts}.png (or under $BUILD_DIR).
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib/screenshot-tool.sh
source "$(dirname "$0")/lib/screenshot-tool.sh"
take_screenshots main-window-screenshot main:main-window start:main-window-start removegroup:remove-group
# Two accounts' main windows as the real program opens them under a window manager.
source "$(dirname "$0")/lib/program-screenshot.sh"
program_pictures two-accounts "$screenshots/two-accounts.png"
