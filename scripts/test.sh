#!/usr/bin/env bash
# Builds the game and runs every test: in the GCC build with warnings as errors, and
# once more under AddressSanitizer and UndefinedBehaviorSanitizer; builds everything
# with clang too and runs its headless tests; then a short run of each fuzzer and a
# the web build in a headless Chromium; then a test of the Debian package, page and all.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ironpit_install_packages
# The layout of the code, as .clang-format says.
bash scripts/format.sh --check
for preset in ci sanitize clang; do
  echo "== $preset build =="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
bash scripts/fuzz-smoke.sh
bash scripts/web-test.sh build-ci/ironpitbrawler
# After the web build: the package ships its page.
bash scripts/package-test.sh build-ci
