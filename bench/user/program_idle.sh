#!/bin/sh
# CPU use of the real pagelark sitting idle on the terminal front end, in a
# private tmux server: the CPU time the process is given over SECONDS of
# wall time, from /proc/PID/schedstat (nanoseconds).
#   bench/user/program_idle.sh BUILD_DIR [SECONDS]
set -eu
build=${1:?usage: program_idle.sh BUILD_DIR [SECONDS]}
seconds=${2:-20}
program=$(cd "$build" && pwd)/app/pagelark
dir=$(mktemp -d)
trap 'tmux -S "$dir/tmux" kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT
mkdir -m 700 "$dir/run"
cd "$dir"
XDG_RUNTIME_DIR="$dir/run" tmux -S "$dir/tmux" new-session -d -x 80 -y 30 \
  "env XDG_RUNTIME_DIR='$dir/run' '$program'"
sleep 2  # start-up: the first show lists the directory and draws
pid=$(tmux -S "$dir/tmux" list-panes -F '#{pane_pid}')
[ "$(cat /proc/"$pid"/comm)" = pagelark ] || { echo "pagelark did not start" >&2; exit 1; }
before=$(cut -d' ' -f1 /proc/"$pid"/schedstat)
sleep "$seconds"
after=$(cut -d' ' -f1 /proc/"$pid"/schedstat)
awk -v ns=$((after - before)) -v start="$before" -v s="$seconds" 'BEGIN {
  printf "start-up cpu %.3f s\n", start / 1e9
  printf "idle pagelark on the terminal: wall %d s  cpu %.6f s  = %.4f%% of one core\n",
         s, ns / 1e9, ns / 1e7 / s }'
