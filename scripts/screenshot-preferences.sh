#!/usr/bin/env bash
# Builds the Preferences window's screenshot tool and makes a picture of the window at each page
# of the list below under Xvfb: build/screenshots/<name>.png (or under $BUILD_DIR). A page is
# given as "<text in the tree>:<picture name>"; pages that come later add their line here.
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib/screenshot-tool.sh
source "$(dirname "$0")/lib/screenshot-tool.sh"
pages=(
    "Basic / Quick:preferences-basic-quick"
    "Client:preferences-client"
    "Server:preferences-server"
    "Password:preferences-password"
    "Offline E-mail:preferences-offline-email"
    "Contacts:preferences-contacts"
    "Conversation:preferences-conversation"
    "Keys:preferences-keys"
    "Fonts:preferences-fonts"
    "Macros:preferences-macros"
    "Alerts:preferences-alerts"
    "Away / Idle:preferences-away-idle"
    "Voice:preferences-voice"
    "Logging:preferences-logging"
    "Advanced:preferences-logging-advanced"
    "Formats:preferences-logging-formats"
    "File Transfer:preferences-file-transfer"
    "File Sharing:preferences-file-sharing"
    "Helpers:preferences-helpers"
    "Contact List:preferences-contact-list"
    "Contact Icons:preferences-contact-icons"
    "Encryption:preferences-encryption"
    "Themes:preferences-themes"
    "Window Icons:preferences-window-icons"
)
take_screenshots preferences-screenshot "${pages[@]}"
