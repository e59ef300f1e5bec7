#!/usr/bin/env bash
# Remakes the README's pictures in docs/ from the game itself: the title screen and a
# match in progress, fixed by a seed and a key script. --check compares them instead.
# Usage: scripts/screenshots.sh [--check] [PROGRAM]   (default: builds build/ironpitbrawler)
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
if [[ "${1:-}" == --check ]]; then check=1; shift; fi
program="${1:-}"
if [[ -z "$program" ]]; then
  cmake --preset default >/dev/null
  cmake --build --preset default --target ironpitbrawler >/dev/null
  program=build/ironpitbrawler
fi

# Names, colours and stat points as offered, then both players walk up to each other
# and trade blows.
setup='{enter}Ann{enter}Bob{enter}{enter}{enter}1{enter}1{enter}1{enter}1{enter}'
fight='d4d4d4d4d4d4d4d4d4d4d4d4s8s8s8s8d4d4d4d4d4d4d4d44z1z1z1z1z1z1z1z1z1z1z1z1'

out=docs
if ((check)); then out=$(mktemp -d); trap 'rm -rf "$out"' EXIT; fi
"$program" --headless --seed=7 --dump-screen="$out/title.png" >/dev/null
"$program" --headless --seed=7 --keys="$setup$fight" --dump-screen="$out/match.png" zoom >/dev/null

if ((check)); then
  status=0
  for name in title match; do
    if ! cmp -s "$out/$name.png" "docs/$name.png"; then
      echo "docs/$name.png is not the game's current screen: run scripts/screenshots.sh" >&2
      status=1
    fi
  done
  exit $status
fi
