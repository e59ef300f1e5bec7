#!/usr/bin/env bash
# Builds the game and runs every test: once in the normal build and once under
# AddressSanitizer and UndefinedBehaviorSanitizer; then a short run of each fuzzer
# and a test of the Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ironpit_install_packages
for preset in default sanitize; do
  echo "== $preset build =="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
bash scripts/fuzz-smoke.sh
bash scripts/package-test.sh
