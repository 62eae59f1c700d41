#!/usr/bin/env bash
# Times whole processes round-robin in one run, tolvaran-convert beside
# assimp's command (Debian's assimp-utils) doing the same conversions:
#   big.obj, big.ply     the largest tool output (`tolvaran big.plg big 16000
#                        181 181 5`), from PLG for us and from its OBJ for
#                        assimp, which reads no PLG
#   100mb.plg            100 MB of OBJ (61 such objects) to PLG; assimp writes
#                        no PLG, so its row is the same OBJ to binary PLY
#   100mb.ply            the same OBJ to PLY, for both
#   big.gltf, 100mb.glb  once this converter writes glTF
# Prints each median time and median peak memory (/usr/bin/time %M), and
# their ratios to assimp's.
#   bench/compare-convert.sh [rounds] [path/to/tolvaran-convert [path/to/tolvaran]]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/rounds.sh

rounds=${1:-5}
convert=${2:-build/release/tolvaran-convert}
tool=${3:-build/release/tolvaran}
for p in "$convert" "$tool" /usr/bin/time; do
  [ -x "$p" ] || { echo "compare-convert.sh: no $p; build it first" >&2; exit 1; }
done
command -v assimp >/dev/null || { echo "compare-convert.sh: no assimp (apt install assimp-utils)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tool" "$work/big.plg" big 16000 181 181 5 >/dev/null
"$convert" "$work/big.plg" "$work/big-in.obj" 2>/dev/null
for _ in $(seq 61); do cat "$work/big.plg"; done >"$work/many.plg"
"$convert" "$work/many.plg" "$work/100mb-in.obj" 2>/dev/null
rm "$work/many.plg"

keys=(big.obj big.ply 100mb.plg 100mb.ply)
if "$convert" "$work/big.plg" "$work/probe.glb" 2>/dev/null; then
  keys+=(big.gltf 100mb.glb)
fi
rm -f "$work"/probe.*

# assimp's exporter for each row: binary PLY, as ours writes it by default.
declare -A assimp_format=([obj]=obj [ply]=plyb [plg]=plyb [gltf]=gltf2 [glb]=glb2)
declare -A times memory
run_once() {  # key label
  local key=$1 label=$2 shape=${1%%.*} to=${1#*.} input out t0 t1
  out=$work/out-$label.$to
  if [ "$label" = assimp ]; then
    input=$work/$shape-in.obj
    [ "$to" = plg ] && out=$work/out-$label.ply
  else
    input=$work/$shape-in.obj
    [ "$shape" = big ] && input=$work/big.plg
  fi
  t0=$EPOCHREALTIME
  if [ "$label" = assimp ]; then
    /usr/bin/time -o "$work/kb" -f %M assimp export "$input" "$out" "-f${assimp_format[$to]}" >/dev/null
  else
    /usr/bin/time -o "$work/kb" -f %M "$convert" "$input" "$out" 2>/dev/null
  fi
  t1=$EPOCHREALTIME
  times[$key.$label]+="$(( ${t1/./} - ${t0/./} )) "
  memory[$key.$label]+="$(tail -n 1 "$work/kb") "
  rm -f "$work"/out-*
}
labels=(ours assimp)

echo "median of $rounds rounds; time in ms, peak memory in MB; ratio ours/assimp"
printf '  %-10s %9s %9s %7s %9s %9s %7s\n' conversion ours assimp ratio "ours MB" "assimp MB" ratio
for key in "${keys[@]}"; do
  memory=()
  time_rounds "$key"
  to=$(median "${times[$key.ours]}")
  ta=$(median "${times[$key.assimp]}")
  mo=$(median "${memory[$key.ours]}")
  ma=$(median "${memory[$key.assimp]}")
  awk -v k="$key" -v to="$to" -v ta="$ta" -v mo="$mo" -v ma="$ma" \
    'BEGIN {printf "  %-10s %9.0f %9.0f %7.2f %9.0f %9.0f %7.2f\n",
            k, to / 1000, ta / 1000, to / ta, mo / 1024, ma / 1024, mo / ma}'
done
