# What both whole-process comparisons share (sourced by compare.sh and
# compare-check.sh, which define run_once KEY LABEL, `labels` and `rounds`
# and declare the associative array `times`).
# shellcheck shell=bash disable=SC2154,SC2034

# Runs every label in turn for KEY: three rounds to warm up, then `rounds`
# rounds whose times run_once adds to times[KEY.LABEL].
time_rounds() {
  local key=$1 label i
  for _ in 1 2 3; do for label in "${labels[@]}"; do run_once "$key" "$label"; done; done
  times=()
  for ((i = 0; i < rounds; i++)); do
    for label in "${labels[@]}"; do run_once "$key" "$label"; done
  done
}

# $1: the times, a word each.
median() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
