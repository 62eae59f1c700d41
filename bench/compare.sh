#!/usr/bin/env bash
# Times the whole tolvaran executable on the largest proper sphere against
# cp of the same output file, alternating the two after a warm-up, and prints
# the median times and their ratio, then the peak memory of the largest and
# of a small sphere.
#   bench/compare.sh [path/to/tolvaran] [rounds]
set -euo pipefail

tool=${1:-build/release/tolvaran}
rounds=${2:-31}
args=(big 16000 181 181 5)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tool" "$work/ref.plg" "${args[@]}" >/dev/null
echo "output: $(stat -c %s "$work/ref.plg") bytes"
for _ in 1 2 3; do  # warm-up
  "$tool" "$work/out.plg" "${args[@]}" >/dev/null
  cp "$work/ref.plg" "$work/copy.plg"
done

tool_us=()
cp_us=()
for ((i = 0; i < rounds; i++)); do
  t0=$EPOCHREALTIME
  "$tool" "$work/out.plg" "${args[@]}" >/dev/null
  t1=$EPOCHREALTIME
  cp "$work/ref.plg" "$work/copy.plg"
  t2=$EPOCHREALTIME
  tool_us+=($(( (${t1/./} - ${t0/./}) )))
  cp_us+=($(( (${t2/./} - ${t1/./}) )))
done
cmp -s "$work/out.plg" "$work/ref.plg" || { echo "outputs differ between runs" >&2; exit 1; }

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
tool_median=$(median "${tool_us[@]}")
cp_median=$(median "${cp_us[@]}")
echo "tolvaran ${args[*]}: median ${tool_median} us over $rounds runs"
echo "cp of its output:          median ${cp_median} us over $rounds runs"
awk -v t="$tool_median" -v c="$cp_median" 'BEGIN {printf "ratio tolvaran / cp: %.2f\n", t / c}'

if [ -x /usr/bin/time ]; then
  big_kb=$(/usr/bin/time -f %M "$tool" "$work/out.plg" "${args[@]}" 2>&1 >/dev/null | tail -n 1)
  small_kb=$(/usr/bin/time -f %M "$tool" "$work/small.plg" small 100 4 3 7 2>&1 >/dev/null | tail -n 1)
  echo "peak memory: ${big_kb} KiB for 181 x 181, ${small_kb} KiB for 100 4 3 (difference $((big_kb - small_kb)) KiB)"
else
  echo "peak memory: /usr/bin/time is not installed (Debian package 'time')"
fi
