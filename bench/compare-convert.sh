#!/usr/bin/env bash
# Times whole processes round-robin in one run, tolvaran-convert beside
# assimp's command (`assimp export`, Debian's assimp-utils) doing the same
# conversions, and the npm package's tolvaran-convert beside the native one:
#   big to glTF, OBJ, PLY  the tool's largest object (`tolvaran big.plg big
#                          16000 181 181 5`); assimp, which reads no PLG,
#                          converts the same object from its OBJ
#   100 MB OBJ to PLG, GLB 57 copies of that object, each its own OBJ
#                          object; assimp, which writes no PLG, writes a
#                          binary PLY in its place
#   100 MB GLB to PLG      that OBJ as our GLB, read back (assimp: to binary
#                          PLY)
# Prints each median, the ratio to the converter, then peak memory.
#   bench/compare-convert.sh [rounds] [tolvaran-convert [tolvaran [npm command]]]
# the npm command being the package's bin/tolvaran-convert.cjs (left out
# when not given or not built); beside it `node -e 0`, Node's own start,
# which no package can take from the npm row.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/rounds.sh

rounds=${1:-5}
convert=$(realpath "${2:-build/release/tolvaran-convert}")
tool=$(realpath "${3:-build/release/tolvaran}")
npm_command=${4:-build/web/package/bin/tolvaran-convert.cjs}
[ ! -f "$npm_command" ] || npm_command=$(realpath "$npm_command")
for p in "$convert" "$tool"; do
  [ -x "$p" ] || { echo "compare-convert.sh: no $p; build it first" >&2; exit 1; }
done
command -v assimp >/dev/null || { echo "compare-convert.sh: no assimp (Debian package assimp-utils)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$tool" big.plg big 16000 181 181 5 >/dev/null
"$convert" big.plg big.obj 2>/dev/null
for i in $(seq 57); do sed "s/^big /big_$i /" big.plg; done >many.plg
"$convert" many.plg many.obj 2>/dev/null
"$convert" many.obj many.glb 2>/dev/null

# KEY: the input, our output format, assimp's input and its format.
declare -A input ours theirs_input theirs extension
input=([gltf]=big.plg [obj]=big.plg [ply]=big.plg [plg100]=many.obj [glb100]=many.obj
       [glbread]=many.glb)
ours=([gltf]=gltf [obj]=obj [ply]=ply [plg100]=plg [glb100]=glb [glbread]=plg)
theirs_input=([gltf]=big.obj [obj]=big.obj [ply]=big.obj [plg100]=many.obj [glb100]=many.obj
              [glbread]=many.glb)
theirs=([gltf]=gltf2 [obj]=obj [ply]=plyb [plg100]=plyb [glb100]=glb2 [glbread]=plyb)
extension=([gltf2]=gltf [obj]=obj [plyb]=ply [glb2]=glb)

declare -A times
run_once() {  # key label
  local key=$1 label=$2 t0 t1
  t0=$EPOCHREALTIME
  case $label in
    convert) "$convert" "${input[$key]}" "out.${ours[$key]}" 2>/dev/null ;;
    npm) node "$npm_command" "${input[$key]}" "npm.${ours[$key]}" 2>/dev/null ;;
    node) node -e 0 ;;
    assimp) assimp export "${theirs_input[$key]}" "assimp.${extension[${theirs[$key]}]}" \
              "-f${theirs[$key]}" >/dev/null ;;
  esac
  t1=$EPOCHREALTIME
  times[$key.$label]+="$(( ${t1/./} - ${t0/./} )) "
}
labels=(convert assimp)
[ -f "$npm_command" ] && labels+=(npm node)

peak() {  # the command's words: its peak resident memory in KiB
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
}

echo "big.plg $(stat -c %s big.plg) bytes, big.obj $(stat -c %s big.obj), many.obj $(stat -c %s many.obj), many.glb $(stat -c %s many.glb)"
for key in gltf obj ply plg100 glb100 glbread; do
  time_rounds "$key"
  ours_m=$(median "${times[$key.convert]}")
  echo "${input[$key]} to ${ours[$key]} (assimp: ${theirs_input[$key]} to ${theirs[$key]}), median of $rounds rounds:"
  for label in "${labels[@]}"; do
    m=$(median "${times[$key.$label]}")
    awk -v l="$label" -v m="$m" -v o="$ours_m" 'BEGIN {printf "  %-8s %9d us   %6.2f x tolvaran-convert\n", l, m, m / o}'
  done
  if [ -x /usr/bin/time ]; then
    ours_kb=$(peak "$convert" "${input[$key]}" "out.${ours[$key]}")
    theirs_kb=$(peak assimp export "${theirs_input[$key]}" "assimp.${extension[${theirs[$key]}]}" "-f${theirs[$key]}")
    echo "  peak memory: tolvaran-convert ${ours_kb} KiB, assimp ${theirs_kb} KiB"
  fi
done
