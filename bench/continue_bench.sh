#!/usr/bin/env bash
# --continue of a saved session of 100 matches, this tree's program beside a reference
# program built from another commit (main by default), in one run of the benchmark on
# one core, so that the two figures stand side by side; with the in-process parts of
# this build (reading the file, the replay checked and unchecked).
# The reference is exported with git archive (no checkout) and built headless alone
# under the build folder.
# Usage: bench/continue_bench.sh [COMMIT] (PRESET=ci, CORE=3 and REPS=5 by default:
# the median of five runs)
set -euo pipefail
cd "$(dirname "$0")/.."
ref=${1:-main}
preset=${PRESET:-ci}
core=${CORE:-3}
reps=${REPS:-5}
case $preset in
  default) build=build ;;
  *) build=build-$preset ;;
esac

commit=$(git rev-parse --verify --quiet "$ref^{commit}") || {
  echo "continue_bench: $ref is no commit" >&2
  exit 2
}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target ironpit_bench ironpitbrawler >/dev/null

reference=$build/bench-reference
if [[ ! -x $reference/build/ironpitbrawler || $(cat "$reference/commit" 2>/dev/null) != "$commit" ]]; then
  rm -rf "$reference"
  mkdir -p "$reference/src"
  git archive --format=tar "$commit" | tar -x -C "$reference/src"
  cmake -S "$reference/src" -B "$reference/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DIRONPIT_TESTS=OFF -DIRONPIT_BENCH=OFF -DIRONPIT_TERMINAL=OFF -DIRONPIT_WINDOW=OFF \
    -DIRONPIT_NETWORK=OFF >/dev/null
  cmake --build "$reference/build" --target ironpitbrawler >/dev/null
  echo "$commit" >"$reference/commit"
fi

echo "reference: $ref ($(git log -1 --format='%h %s' "$commit"))"
echo "this build: $(git log -1 --format='%h %s')$(git diff --quiet HEAD || echo ' (and changes not committed)')"
IRONPIT_REFERENCE_PROGRAM=$PWD/$reference/build/ironpitbrawler \
  taskset -c "$core" "$build/bench/ironpit_bench" \
  --benchmark_filter='ContinueSessionOf100Matches|ReadSessionOf100Matches' \
  --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true
