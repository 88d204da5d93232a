#!/usr/bin/env bash
# Builds the flood picture tool and makes pictures of windows after a peer flooded them: a
# conversation with a cut 1 MB message and the buzzes that did not alert counted, the same window
# on a full disk, and a conference list longer than it lists, under Xvfb:
# build/screenshots/{flood-buzzes,flood-full-disk,flood-rooms}.png (or under $BUILD_DIR).
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib/screenshot-tool.sh
source "$(dirname "$0")/lib/screenshot-tool.sh"
take_screenshots flood-screenshot buzzes:flood-buzzes full-disk:flood-full-disk rooms:flood-rooms
