#!/usr/bin/env bash
# Remakes the expected last screen (NAME.dump) of every recording (NAME.rec) in this
# folder by replaying it headless. Run it after a change to the game that is meant to
# change what the recordings show, and look at `git diff` before committing.
# Usage: tests/replays/update.sh [PROGRAM]   (default: build/ironpitbrawler)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
program="${1:-$here/../../build/ironpitbrawler}"
[ -x "$program" ] || { echo "no program at $program; build first" >&2; exit 1; }
shopt -s nullglob
for rec in "$here"/*.rec; do
  "$program" --headless --replay="$rec" --dump-screen="${rec%.rec}.dump" >/dev/null 2>&1
  echo "updated ${rec%.rec}.dump"
done
