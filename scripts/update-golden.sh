#!/usr/bin/env bash
# Remakes every expected result the tests compare with: the arena catalog in
# tests/golden/, and the checks and last screen of every recording in tests/replays/
# (the title screen's dump among them). Run it after a change that is meant to change
# them, then review `git diff tests/` before committing. The data files and the font table are
# rewritten by their generators instead: cmake --build --preset default --target data_files
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build --preset default
tests/replays/update.sh build/ironpitbrawler
IRONPIT_UPDATE_GOLDEN=1 build/tests/ironpit_tests --gtest_filter='ArenaGolden.*' >/dev/null
echo "updated tests/golden/arena_layouts.txt"
git status --short -- tests/golden tests/replays
