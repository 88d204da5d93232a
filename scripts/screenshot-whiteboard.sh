#!/usr/bin/env bash
# Builds the whiteboard's screenshot tool and makes pictures of a whiteboard window holding every
# kind of shape, with its palette and a page bar listing changes on pages 2 and 3 (once more after
# a text was copied while it was on show: Paste enabled), and of the paragraph dialog under Xvfb:
# build/screenshots/whiteboard-{window,pasted,paragraph}.png (or under $BUILD_DIR).
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib/screenshot-tool.sh
source "$(dirname "$0")/lib/screenshot-tool.sh"
take_screenshots whiteboard-screenshot window:whiteboard-window pasted:whiteboard-pasted paragraph:whiteboard-paragraph
