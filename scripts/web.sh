#!/usr/bin/env bash
# Builds the web folder (build-web/site) and serves it on http://127.0.0.1:8000/ to play
# in a browser. Any static web server will do for the folder; this one is Python's.
# Usage: scripts/web.sh [PORT]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ironpit_install_packages "${ironpit_web_packages[@]}" python3
port="${1:-8000}"
(cd web && npm ci --no-audit --no-fund --loglevel=error)  # the page's QR code script
cmake --preset web >/dev/null
cmake --build --preset web
echo "Ironpitbrawler: open http://127.0.0.1:$port/ in a browser (Ctrl+C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 -d build-web/site
