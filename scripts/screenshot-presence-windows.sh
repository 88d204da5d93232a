#!/usr/bin/env bash
# Builds the presence windows' screenshot tool and makes pictures of the status/profile viewer
# (with answers, and for an offline contact still waiting), the away window with two senders, the away message editor (new, save mode, edit), and the
# directory information viewer (for a contact, and for a conference participant who is no
# contact) and editor under Xvfb: build/screenshots/<kind>.png (or under
# $BUILD_DIR).
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib/screenshot-tool.sh
source "$(dirname "$0")/lib/screenshot-tool.sh"
take_screenshots presence-windows-screenshot statusprofile statusoffline away newaway saveaway editaway dirinfo dirinfostranger editdirinfo
