#!/usr/bin/env bash
# Builds the user-search screenshot tool and makes pictures of "Add Contact / Group", the "Add
# Contact" group question, "User Search" and a search results window sorted by city under Xvfb:
# build/screenshots/{add-contact,add-to-group,user-search,search-results}.png (or under $BUILD_DIR).
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib/screenshot-tool.sh
source "$(dirname "$0")/lib/screenshot-tool.sh"
take_screenshots user-search-screenshot addcontact:add-contact addtogroup:add-to-group usersearch:user-search \
    results:search-results
