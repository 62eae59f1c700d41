#!/usr/bin/env bash
# Times whole processes round-robin in one run, on 100 MB of the tool's
# largest objects (57 outputs of `tolvaran big.plg big 16000 181 181 5`,
# concatenated; CR LF lines as the tool writes them) and on the same with LF
# lines, as another writer would write them:
#   wc     wc -l on the same file, the floor of reading it line by line
#   check  the given tolvaran-check, on as many threads as it takes
#   1core  the same under taskset -c 0, on one processor
# Prints each median, its ratio to wc -l, then peak memory.
#   bench/compare-check.sh [rounds] [path/to/tolvaran-check [path/to/tolvaran]]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/rounds.sh

rounds=${1:-21}
check=${2:-build/release/tolvaran-check}
tool=${3:-build/release/tolvaran}
for p in "$check" "$tool"; do
  [ -x "$p" ] || { echo "compare-check.sh: no $p; build it first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tool" "$work/big.plg" big 16000 181 181 5 >/dev/null
for _ in $(seq 57); do cat "$work/big.plg"; done >"$work/crlf.plg"
tr -d '\r' <"$work/crlf.plg" >"$work/lf.plg"

declare -A times
run_once() {  # file label
  local file=$1 label=$2 t0 t1
  t0=$EPOCHREALTIME
  case $label in
    wc) wc -l "$work/$file.plg" >/dev/null ;;
    check) "$check" "$work/$file.plg" >"$work/out" ;;
    1core) taskset -c 0 "$check" "$work/$file.plg" >"$work/out" ;;
  esac
  t1=$EPOCHREALTIME
  times[$file.$label]+="$(( ${t1/./} - ${t0/./} )) "
}
labels=(wc check)
command -v taskset >/dev/null && labels+=(1core)

for file in crlf lf; do
  time_rounds "$file"
  "$check" "$work/$file.plg" | tail -n 1
  wc_m=$(median "${times[$file.wc]}")
  bytes=$(stat -c %s "$work/$file.plg")
  echo "$file lines ($bytes bytes), median of $rounds rounds:"
  for label in "${labels[@]}"; do
    m=$(median "${times[$file.$label]}")
    awk -v l="$label" -v m="$m" -v w="$wc_m" -v b="$bytes" \
      'BEGIN {printf "  %-6s %8d us   %6.2f x wc -l   %7.0f MB/s\n", l, m, m / w, b / m}'
  done
done

if [ -x /usr/bin/time ]; then
  for file in crlf lf; do
    kb=$(/usr/bin/time -f %M "$check" "$work/$file.plg" 2>&1 >/dev/null | tail -n 1)
    echo "peak memory, $file: ${kb} KiB"
  done
else
  echo "peak memory: /usr/bin/time is not installed (Debian package 'time')"
fi
