#!/usr/bin/env bash
# Saved sessions at scale: makes COUNT long sessions (two computer players, headless,
# --save, one seed each; about 200 matches apiece) in a sessions folder of its own, then
# times `--sessions` over them, and the time from SIGTERM to the end of a long
# `--continue` in a terminal (tmux) front end.
#   bench/sessions_list.sh PROGRAM [COUNT] [FOLDER]
# FOLDER (default: a temporary one, removed at the end) is XDG_DATA_HOME; an existing
# one with sessions is listed as it is, so that two builds can be timed on the same files.
set -euo pipefail
program=$(realpath "$1")
count=${2:-100}
data=${3:-}
keep=1
if [[ -z "$data" ]]; then
  data=$(mktemp -d)
  keep=0
fi
export XDG_DATA_HOME=$data
folder=$data/ironpitbrawler/sessions
trap '[[ $keep == 1 ]] || rm -rf "$data"' EXIT

now_ns() { date +%s%N; }

made=$( (find "$folder" -name '*.rec' 2>/dev/null || true) | wc -l)
if (( made < count )); then
  seq $((made + 1)) "$count" | xargs -P "$(nproc)" -I{} \
    "$program" --computer=both --headless --save --seed={} --keys='{enter}{idle:100000}' zoom \
    >/dev/null
fi
echo "sessions: $(find "$folder" -name '*.rec' | wc -l), $(du -sh "$folder" | cut -f1)"

best=
for _ in 1 2 3; do
  start=$(now_ns)
  "$program" --sessions >/dev/null
  ms=$(( ($(now_ns) - start) / 1000000 ))
  [[ -z "$best" || $ms -lt $best ]] && best=$ms
done
echo "--sessions: ${best} ms (best of 3)"

# A long continue: the longest session, stopped with SIGTERM a second into its replay.
if command -v tmux >/dev/null; then
  long=$data/long.rec
  "$program" --computer=both --headless --seed=1 --record="$long" \
    --keys='{enter}{idle:3000000}' zoom >/dev/null
  sock=ironpit-bench-$$
  rm -f "$data/pid" "$data/ended"
  # The shell in the pane is the program's parent: it notes the moment the program ends.
  tmux -L "$sock" new-session -d -x 100 -y 30 \
    "'$program' --terminal --no-save --continue='$long' </dev/tty & echo \$! > '$data/pid';
     wait \$!; date +%s%N > '$data/ended'; sleep 5"
  sleep 1
  pid=$(cat "$data/pid")
  if [[ ! -e "$data/ended" ]]; then
    start=$(now_ns)
    kill -TERM "$pid"
    for _ in $(seq 1000); do [[ -s "$data/ended" ]] && break; sleep 0.01; done
    echo "SIGTERM to exit during --continue: $(( ($(cat "$data/ended") - start) / 1000000 )) ms"
  else
    echo "the continue ended within a second: no stop to time"
  fi
  tmux -L "$sock" kill-server 2>/dev/null || true
fi
