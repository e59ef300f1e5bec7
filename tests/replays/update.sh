#!/usr/bin/env bash
# Remakes every recording (NAME.rec) in this folder and its expected last screen
# (NAME.dump) by replaying it headless: the keys stay, the check after each key line is
# written anew from the replay. Run it after a change to the game that is meant to
# change what the recordings show, and look at `git diff` before committing.
# Usage: tests/replays/update.sh [PROGRAM]   (default: build/ironpitbrawler)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
program="${1:-$here/../../build/ironpitbrawler}"
[ -x "$program" ] || { echo "no program at $program; build first" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
shopt -s nullglob
for rec in "$here"/*.rec; do
  # Played unchecked (the old checks may no longer hold), recorded again with new ones:
  # the header as it is (with its comforts), the key lines joined into one, which as the
  # last line needs no check. Key lines hold no blank; the header's keyword lines do.
  awk 'NR <= 3 || (index($0, " ") && !/^check /) { print; next }
       !/^check / { keys = keys $0 }
       END { if (keys != "") print keys }' "$rec" >"$work/unchecked.rec"
  "$program" --headless --replay="$work/unchecked.rec" --record="$work/again.rec" \
    --dump-screen="${rec%.rec}.dump" >/dev/null 2>&1
  mv "$work/again.rec" "$rec"
  echo "updated $(basename "$rec") and $(basename "${rec%.rec}.dump")"
done
