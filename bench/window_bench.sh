#!/usr/bin/env bash
# Measures the window front end against the terminal front end in the same run (the
# terminal's where this build has it): start to the first frame of the main menu, CPU
# of an idle match (and of the idle main menu) over 10 s, and the time to show a screen
# that changed everywhere.
# The window runs on a private Xvfb, the terminal in a private tmux server.
# Usage: bench/window_bench.sh [IDLE_SECONDS] (after cmake --preset default)
set -euo pipefail
cd "$(dirname "$0")/.."
idle_seconds=${1:-10}
runs=5
frames=500
# Main menu: play; both names and colours as they come; two points on strength each.
match_keys=${MATCH_KEYS:-'{enter}{enter}{enter}{enter}{enter}2{enter}2{enter}'}

out_dir=build/bench-window
mkdir -p "$out_dir"
bin=build/bench/ironpit_window_bench
cmake --build --preset default --target ironpit_window_bench >/dev/null
kinds=(window)
if build/ironpitbrawler --help | grep -q -- '--terminal'; then kinds+=(terminal); fi

display=:$((150 + $$ % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
tmux_socket=ironpit_bench_$$
cleanup() {
  kill "$xvfb_pid" 2>/dev/null || true
  tmux -L "$tmux_socket" kill-server 2>/dev/null || true
}
trap cleanup EXIT
sleep 1
# A session that stays, so the server outlives each measured one.
tmux -L "$tmux_socket" -f /dev/null new-session -d -s keep 'sleep 100000'

results=$out_dir/results.txt
: >"$results"
export BENCH_OUT=$PWD/$results SDL_AUDIODRIVER=dummy

# run KIND ARGS...: one measurement with the given front end.
run() {
  local kind=$1
  shift
  local args
  args=$(printf '%q ' "$@")
  if [ "$kind" = window ]; then
    DISPLAY=$display sh -c "BENCH_T0_MS=\$(date +%s%3N) exec $bin window $args" >/dev/null
  else
    tmux -L "$tmux_socket" -f /dev/null new-session -d -x 80 -y 25 \
      "env TERM=tmux-256color BENCH_OUT=$BENCH_OUT sh -c 'BENCH_T0_MS=\$(date +%s%3N) exec $bin terminal $args'; tmux -L $tmux_socket wait-for -S done"
    tmux -L "$tmux_socket" wait-for done
  fi
}

# program KIND: the real program, from its start through the main menu's exit entry
# (its first menu frame, one key, the exit message and closing down).
program() {
  local kind=$1 cmd="t0=\$(date +%s%3N); build/ironpitbrawler --$1 --seed=1 --keys=8{enter} zoom >/dev/null;"
  cmd+=" echo \"$kind program_start_to_exit \$((\$(date +%s%3N) - t0))\" >>$BENCH_OUT"
  if [ "$kind" = window ]; then
    DISPLAY=$display sh -c "$cmd"
  else
    tmux -L "$tmux_socket" -f /dev/null new-session -d -x 80 -y 25 \
      "env TERM=tmux-256color sh -c '$cmd'; tmux -L $tmux_socket wait-for -S done"
    tmux -L "$tmux_socket" wait-for done
  fi
}

# The game's own start, with nothing shown: the baseline of both.
for _ in $(seq $runs); do
  sh -c "BENCH_T0_MS=\$(date +%s%3N) exec $bin headless startup --seed=1 zoom" >/dev/null
done

for kind in "${kinds[@]}"; do
  for _ in $(seq $runs); do run "$kind" startup --seed=1 zoom; done
  for _ in $(seq $runs); do program "$kind"; done
  run "$kind" idle_match "$idle_seconds" --seed=1 --keys="$match_keys" zoom
  run "$kind" idle_menu "$idle_seconds" --seed=1 zoom
  run "$kind" redraw "$frames"
done

echo "== window front end vs terminal front end ($(date -u +%F), $(nproc) cores) =="
for kind in headless "${kinds[@]}"; do
  for key in start_to_menu start_to_first_frame program_start_to_exit; do
    values=$(grep "^$kind $key " "$results" | awk '$3 != "n/a" { print $3 }' | sort -n || true)
    if [ -z "$values" ]; then
      if grep -q "^$kind $key n/a" "$results"; then printf '%-32s n/a (no main menu shown)\n' "$kind $key"; fi
    else
      echo "$values" | awk -v k="$kind $key" '{ v[NR] = $1 }
        END { printf "%-32s median %.1f ms (min %.1f, max %.1f, %d runs)\n", k, v[int((NR+1)/2)], v[1], v[NR], NR }'
    fi
  done
  grep -E "^$kind (idle_|redraw_)" "$results" || true
done
