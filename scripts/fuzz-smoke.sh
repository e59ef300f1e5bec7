#!/usr/bin/env bash
# A short run of every libFuzzer target (clang, ASan + UBSan), seeded with the game's
# own data files, for the recording reader the replay corpus, and for the whole game
# inputs that reach a match and the shop.
# Long runs: build-fuzz/fuzz/NAME_fuzz -max_total_time=600 DIR
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-15}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
for target in build-fuzz/fuzz/*_fuzz; do
  name=$(basename "$target")
  mkdir -p "$corpus/$name"
  cp data/PITBRAWL.* "$corpus/$name/"
  if [ "$name" = recording_fuzz ]; then cp tests/replays/*.rec "$corpus/$name/"; fi
  if [ "$name" = game_fuzz ]; then
    # Seed, skip word, then: play, two names, colours and stat points by Enter, a match.
    printf '\x07\x00\x00\x01\r\r\r\r\r\r\r\r\r\r\rddss88zz11\xff\x40' >"$corpus/$name/match"
    printf '\x2a\x10\x00\x00x2\r\x1b\r\rA\rB\r\r\r\r\r\r\rzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz\xff\xff' \
      >"$corpus/$name/title"
  fi
  echo "== $name, ${seconds}s =="
  "$target" -max_total_time="$seconds" -print_final_stats=0 "$corpus/$name" 2>&1 | tail -n 1
done
