#!/usr/bin/env bash
# Builds the game and starts it; arguments go to the program (see --help).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ironpit_install_packages "${ironpit_player_packages[@]}"
cmake --preset default >/dev/null
# The program alone: the tests, benchmarks and tools are test.sh's.
cmake --build --preset default --target ironpitbrawler
exec ./build/ironpitbrawler "$@"
