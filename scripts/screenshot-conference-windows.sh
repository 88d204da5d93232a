#!/usr/bin/env bash
# Builds the conference windows' screenshot tool and makes pictures of a conference window with
# participants in several states (also with its participant list dragged open, and at the size it
# opens at under a long name), and of the Create Conference (a long name typed), Conference
# Invitation, Invite to Conference and conference-list windows under Xvfb:
# build/screenshots/conference-{room,columns,start,create,invitation,invite,list}.png (or under
# $BUILD_DIR).
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib/screenshot-tool.sh
source "$(dirname "$0")/lib/screenshot-tool.sh"
take_screenshots conference-window-screenshot room:conference-room columns:conference-columns start:conference-start \
    create:conference-create \
    invitation:conference-invitation invite:conference-invite list:conference-list
