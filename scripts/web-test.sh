#!/usr/bin/env bash
# Builds the web folder and runs the browser tests: a real headless Chromium against it,
# compared with the native program (default build/ironpitbrawler; test.sh gives its own),
# pages joining that program hosting a game, and two of its room servers behind nginx.
# Usage: scripts/web-test.sh [NATIVE-PROGRAM]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ironpit_install_packages "${ironpit_web_packages[@]}"
program="$(realpath "${1:-build/ironpitbrawler}")"
[ -x "$program" ] || { echo "no native program at $program; build it first" >&2; exit 1; }
echo "== web build =="
cmake --preset web >/dev/null
cmake --build --preset web --target ironpit_site  # npm ci in web/ first where needed
echo "== browser tests =="
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
IRONPIT_PROGRAM="$program" node --test tests/web/browser_test.mjs tests/web/keys_test.mjs tests/web/sessions_test.mjs \
  tests/web/page_test.mjs tests/web/address_test.mjs tests/web/storage_test.mjs tests/web/settings_test.mjs \
  tests/web/network_test.mjs tests/web/rooms_test.mjs tests/web/room_panel_test.mjs tests/web/nginx_test.mjs
