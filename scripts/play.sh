#!/usr/bin/env bash
# Builds the game and starts it; arguments go to the program (see --help).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ironpit_install_packages
cmake --preset default >/dev/null
cmake --build --preset default
exec ./build/ironpitbrawler "$@"
