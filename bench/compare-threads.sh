#!/usr/bin/env bash
# Whether the checker's default threads pay: whole processes of the default
# and of --threads 0 (everything in order on one thread), in turn in one
# run, on three inputs:
#   files  2,000 small files (the output of `tolvaran cap.plg cap 100 4 3 7`)
#   tiny   1,000,000 tetrahedra of 70 bytes in one file
#   large  100 MB of the tool's largest objects (57 outputs of
#          `tolvaran big.plg big 16000 181 181 5`, one after another)
# Prints each median, the median of the ratios default / --threads 0 taken
# round by round, then peak memory.
#   bench/compare-threads.sh [rounds] [path/to/tolvaran-check [path/to/tolvaran]]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/rounds.sh

rounds=${1:-11}
check=${2:-build/release/tolvaran-check}
tool=${3:-build/release/tolvaran}
for p in "$check" "$tool"; do
  [ -x "$p" ] || { echo "compare-threads.sh: no $p; build it first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/files"
"$tool" "$work/cap.plg" cap 100 4 3 7 >/dev/null
for i in $(seq 2000); do cp "$work/cap.plg" "$work/files/$i.plg"; done
tetrahedron='t 4 4\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n1 3 0 1 2\n1 3 0 3 1\n1 3 0 2 3\n1 3 1 3 2\n'
for _ in $(seq 1000); do printf '%b' "$tetrahedron"; done >"$work/t1000"
for _ in $(seq 1000); do cat "$work/t1000"; done >"$work/tiny.plg"
"$tool" "$work/big.plg" big 16000 181 181 5 >/dev/null
for _ in $(seq 57); do cat "$work/big.plg"; done >"$work/large.plg"

inputs() {  # input: the checker's file arguments
  case $1 in
    files) printf '%s\n' "$work"/files/*.plg ;;
    *) echo "$work/$1.plg" ;;
  esac
}

declare -A times
run_once() {  # input label
  local t0 t1 args
  mapfile -t args < <(inputs "$1")
  t0=$EPOCHREALTIME
  case $2 in
    default) "$check" "${args[@]}" >"$work/out" ;;
    threads0) "$check" --threads 0 "${args[@]}" >"$work/out" ;;
  esac
  t1=$EPOCHREALTIME
  times[$1.$2]+="$(( ${t1/./} - ${t0/./} )) "
}
labels=(default threads0)

for input in files tiny large; do
  time_rounds "$input"
  mapfile -t args < <(inputs "$input")
  "$check" --threads 0 "${args[@]}" | tail -n 1
  d=$(median "${times[$input.default]}")
  z=$(median "${times[$input.threads0]}")
  ratio=$(paste -d ' ' <(tr ' ' '\n' <<<"${times[$input.default]}" | grep .) \
    <(tr ' ' '\n' <<<"${times[$input.threads0]}" | grep .) |
    awk '{print $1 / $2}' | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  printf '%-6s median of %d rounds: default %8d us, --threads 0 %8d us, ratio %.2f\n' \
    "$input" "$rounds" "$d" "$z" "$ratio"
done

if [ -x /usr/bin/time ]; then
  for input in files tiny large; do
    mapfile -t args < <(inputs "$input")
    for label in default threads0; do
      extra=()
      [ "$label" = threads0 ] && extra=(--threads 0)
      kb=$(/usr/bin/time -f %M "$check" "${extra[@]}" "${args[@]}" 2>&1 >/dev/null | tail -n 1)
      echo "peak memory, $input, $label: ${kb} KiB"
    done
  done
else
  echo "peak memory: /usr/bin/time is not installed (Debian package 'time')"
fi
