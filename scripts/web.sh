#!/usr/bin/env bash
# Builds the page (build-web/site: the site target of the web build, nothing else) and
# serves it on http://127.0.0.1:8000/ to play in a browser. Any static web server will
# do for the folder; this one is Python's.
# Usage: scripts/web.sh [PORT]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ironpit_install_packages "${ironpit_web_packages[@]}" python3
port="${1:-8000}"
cmake --preset web >/dev/null
# The build runs `npm ci` in web/ where node_modules is missing or stale (esbuild and
# the QR code script).
cmake --build --preset web --target ironpit_site
echo "Ironpitbrawler: open http://127.0.0.1:$port/ in a browser (Ctrl+C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 -d build-web/site
