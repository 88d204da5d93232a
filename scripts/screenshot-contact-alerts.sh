#!/usr/bin/env bash
# Builds the contact alerts' screenshot tool and makes pictures of the contact alert window, the
# alert settings window for a contact and for a group, and the contact-icon question under Xvfb:
# build/screenshots/{contact-alert,contact-alert-settings,group-alert-settings,contact-icon}.png
# (or under $BUILD_DIR).
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib/screenshot-tool.sh
source "$(dirname "$0")/lib/screenshot-tool.sh"
take_screenshots contact-alert-screenshot alert:contact-alert settings:contact-alert-settings groupsettings:group-alert-settings \
    icon:contact-icon
