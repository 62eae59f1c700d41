#!/usr/bin/env bash
# Times whole executables round-robin in one run, on the largest proper sphere
# (big: 16000 181 181 5) and the usage example (small: 300 30 15 10):
#   cp     cp of the same output file into the same folder
#   floor  bench/floor.cpp, built static here: the same bytes from memory
#          with one open, one write and one close
#   and each tolvaran given, by default the release and the portable build.
# Prints each median, its ratio to cp and to the floor, then peak memory.
#   bench/compare.sh [rounds] [label=path/to/tolvaran ...]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/rounds.sh

rounds=${1:-41}
shift || true
tools=("$@")
[ ${#tools[@]} -gt 0 ] || tools=(release=build/release/tolvaran portable=build/portable/tolvaran)
for t in "${tools[@]}"; do
  [ -x "${t#*=}" ] || { echo "compare.sh: no ${t#*=}; build it first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"${CXX:-c++}" -O2 -static-pie -o "$work/floor" bench/floor.cpp

declare -A args=([big]="big 16000 181 181 5" [small]="ball 300 30 15 10")
first=${tools[0]#*=}
for shape in big small; do
  # shellcheck disable=SC2086
  "$first" "$work/$shape.ref" ${args[$shape]} >/dev/null
done

declare -A times
run_once() {  # shape label
  local shape=$1 label=$2 t0 t1
  t0=$EPOCHREALTIME
  case $label in
    cp) cp "$work/$shape.ref" "$work/out.plg" ;;
    floor) "$work/floor" "$work/$shape.ref" "$work/out.plg" ;;
    *) # shellcheck disable=SC2086
       "${paths[$label]}" "$work/out.plg" ${args[$shape]} >/dev/null ;;
  esac
  t1=$EPOCHREALTIME
  times[$shape.$label]+="$(( ${t1/./} - ${t0/./} )) "
  cmp -s "$work/out.plg" "$work/$shape.ref" || { echo "compare.sh: $label wrote other bytes for $shape" >&2; exit 1; }
}
declare -A paths
labels=(cp floor)
for t in "${tools[@]}"; do
  paths[${t%%=*}]=${t#*=}
  labels+=("${t%%=*}")
done

for shape in big small; do
  time_rounds "$shape"
  cp_m=$(median "${times[$shape.cp]}")
  floor_m=$(median "${times[$shape.floor]}")
  echo "$shape (${args[$shape]}, $(stat -c %s "$work/$shape.ref") bytes), median of $rounds rounds:"
  for label in "${labels[@]}"; do
    m=$(median "${times[$shape.$label]}")
    awk -v l="$label" -v m="$m" -v c="$cp_m" -v f="$floor_m" \
      'BEGIN {printf "  %-14s %7d us   %.2f x cp   %.2f x floor\n", l, m, m / c, m / f}'
  done
done

if [ -x /usr/bin/time ]; then
  peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
  for t in "${tools[@]}"; do
    tool=${t#*=}
    big_kb=$(peak "$tool" "$work/m.plg" big 16000 181 181 5)
    wide_kb=$(peak "$tool" "$work/m.plg" wide 100 16383 2 1)
    small_kb=$(peak "$tool" "$work/m.plg" small 100 4 3 7)
    echo "peak memory, ${t%%=*}: ${big_kb} KiB for 181 x 181, ${wide_kb} KiB for lng 16383 lat 2," \
         "${small_kb} KiB for 100 4 3 (differences $((big_kb - small_kb)) and $((wide_kb - small_kb)) KiB)"
  done
else
  echo "peak memory: /usr/bin/time is not installed (Debian package 'time')"
fi
