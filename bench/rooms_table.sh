#!/usr/bin/env bash
# The room server's table as docs/benchmarks.md gives it: PROGRAM's room server on core
# 14, the load generator's threads on cores 10-13, 100 to 4,000 rooms in matches (15 s a
# count), then 1,000 idle rooms (with and without pings). ARGS go to the server (--workers=4, say).
#   bench/rooms_table.sh PROGRAM [ARGS...]
# LOAD=PATH names the load generator (default: the one built beside PROGRAM, else
# build-ci's); SECONDS_A_COUNT=N changes the window.
set -euo pipefail
program=$(realpath "$1")
shift
root=$(cd "$(dirname "$0")/.." && pwd)
load=${LOAD:-}
if [[ -z "$load" ]]; then
  load=$(dirname "$program")/bench/ironpit_rooms_load
  [[ -x "$load" ]] || load=$root/build-ci/bench/ironpit_rooms_load
fi
seconds=${SECONDS_A_COUNT:-15}
common=(--program="$program" --server-cores=14 --load-cores=10-13 --seconds="$seconds"
        --server-args="$*")
echo "$(date -u +%F) on $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) cores; server: $program $*"
"$load" "${common[@]}" --rooms=100,500,1000,2000,4000
"$load" "${common[@]}" --rooms=1000 --idle
# The same without the clients' pings: what the rooms themselves cost.
"$load" "${common[@]}" --rooms=1000 --idle --no-pings
