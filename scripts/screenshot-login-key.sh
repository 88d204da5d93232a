#!/usr/bin/env bash
# Makes a picture of the real program right after a login whose private key is kept by "Prompt":
# the main window with the "Load Private Key" dialog over it, under a window manager:
# build/screenshots/login-key.png (or under $BUILD_DIR).
set -euo pipefail
source "$(dirname "$0")/lib/program-screenshot.sh"
program_pictures login-key "$screenshots/login-key.png"
