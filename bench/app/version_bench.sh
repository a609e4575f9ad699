#!/bin/sh
# `pagelark --version`, the whole process, beside `t1ascii --version`: the
# best of five rounds of N starts each, the ratio, and the shared objects
# each maps (a start that opens no print server maps no libcups).
#
#   bench/app/version_bench.sh build-rel 200
set -eu
build=${1:-build-rel}
n=${2:-200}
best() {
  best=
  for round in 1 2 3 4 5; do
    start=$(date +%s%N)
    i=0
    while [ "$i" -lt "$n" ]; do "$@" --version >/dev/null; i=$((i + 1)); done
    took=$(( $(date +%s%N) - start ))
    if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
  done
  echo $((best / n))
}
ours=$(best "$build/app/pagelark")
anchor=$(best t1ascii)
objects=$(ldd "$build/app/pagelark" | wc -l)
anchorObjects=$(ldd "$(command -v t1ascii)" | wc -l)
echo "pagelark --version: $((ours / 1000)) us, $objects shared objects"
echo "t1ascii --version:  $((anchor / 1000)) us, $anchorObjects shared objects"
awk -v a="$ours" -v b="$anchor" 'BEGIN { printf "ratio: %.2f x\n", a / b }'
