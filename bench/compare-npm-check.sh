#!/usr/bin/env bash
# Times the npm package's tolvaran-check against the native one as whole
# processes, side by side, on the 100 MB files of compare-check.sh (57
# outputs of `tolvaran big.plg big 16000 181 181 5`, CR LF lines, and the
# same with LF lines): each round runs the native checker, then the npm
# command under Node, and takes their ratio, so that a machine whose speed
# drifts moves both. Prints each median and the median of the ratios, then
# peak memory.
#   bench/compare-npm-check.sh [rounds] [path/to/tolvaran-check [path/to/npm/bin/tolvaran-check.cjs [path/to/tolvaran]]]
# The npm command is the one the web build stages (cmake --workflow --preset web).
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-21}
check=${2:-build/release/tolvaran-check}
npm_check=${3:-build/web/package/bin/tolvaran-check.cjs}
tool=${4:-build/release/tolvaran}
for p in "$check" "$npm_check" "$tool"; do
  [ -f "$p" ] || { echo "compare-npm-check.sh: no $p; build it first" >&2; exit 1; }
done
command -v node >/dev/null || { echo "compare-npm-check.sh: no node on PATH" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tool" "$work/big.plg" big 16000 181 181 5 >/dev/null
for _ in $(seq 57); do cat "$work/big.plg"; done >"$work/crlf.plg"
tr -d '\r' <"$work/crlf.plg" >"$work/lf.plg"

elapsed() {  # microseconds the command takes, its output thrown away
  local t0 t1
  t0=$EPOCHREALTIME
  "$@" >/dev/null
  t1=$EPOCHREALTIME
  echo $((${t1/./} - ${t0/./}))
}
median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for file in crlf lf; do
  input=$work/$file.plg
  # The two must say the same, byte for byte.
  cmp -s <("$check" "$input" 2>&1) <(node "$npm_check" "$input" 2>&1) ||
    { echo "compare-npm-check.sh: the npm command's report on $file.plg differs from the native one" >&2; exit 1; }
  for _ in 1 2 3; do elapsed "$check" "$input" >/dev/null; elapsed node "$npm_check" "$input" >/dev/null; done
  native=() npm=() ratios=()
  for ((i = 0; i < rounds; i++)); do
    n=$(elapsed "$check" "$input")
    m=$(elapsed node "$npm_check" "$input")
    native+=("$n") npm+=("$m")
    ratios+=("$(awk -v m="$m" -v n="$n" 'BEGIN {printf "%.4f", m / n}')")
  done
  echo "$file lines ($(stat -c %s "$input") bytes), median of $rounds pairs:"
  echo "  native $(median "${native[*]}") us"
  echo "  npm    $(median "${npm[*]}") us"
  echo "  npm / native, pair by pair: $(median "${ratios[*]}")"
done

if [ -x /usr/bin/time ]; then
  for file in crlf lf; do
    n=$(/usr/bin/time -f %M "$check" "$work/$file.plg" 2>&1 >/dev/null | tail -n 1)
    m=$(/usr/bin/time -f %M node "$npm_check" "$work/$file.plg" 2>&1 >/dev/null | tail -n 1)
    echo "peak memory, $file: native ${n} KiB, npm ${m} KiB"
  done
else
  echo "peak memory: /usr/bin/time is not installed (Debian package 'time')"
fi
