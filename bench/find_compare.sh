#!/usr/bin/env bash
# Compares the pattern search with `find DIR -iname PATTERN` on the same generated tree of
# 20,020 directories (made once by the benchmark). Five rounds, interleaved; each round takes
# one measurement of MERVO's search (find_files with "*.bak", the find listing included) and
# one whole run of find. Prints the medians and the ratio.
# Usage: bench/find_compare.sh [build directory with -DMERVO_BENCH=ON]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build-bench}"
bench="$build/bench/mervo_bench"
[ -x "$bench" ] || { echo "no $bench: configure with -DMERVO_BENCH=ON and build" >&2; exit 1; }
work="$(mktemp -d /tmp/mervo-findcmp-XXXXXX)"
trap 'rm -rf "$work"' EXIT
export MERVO_BENCH_FIND_TREE="$work/tree"

now_us() { echo $(( $(date +%s%N) / 1000 )); }
run_us() {
  local t0 t1
  t0=$(now_us)
  "$@" >/dev/null 2>&1
  t1=$(now_us)
  echo $((t1 - t0))
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# The tree is made by a first run, which also warms the cache for both.
"$bench" --benchmark_filter='BM_FindPattern' >/dev/null 2>&1
find "$MERVO_BENCH_FIND_TREE" -iname '*.bak' >/dev/null
own="" peer=""
for round in 1 2 3 4 5; do
  csv="$("$bench" --benchmark_filter='BM_FindPattern' --benchmark_format=csv 2>/dev/null)"
  # real_time in milliseconds (the benchmark's unit), as microseconds.
  t=$(echo "$csv" | awk -F, '$1 ~ /BM_FindPattern/ {printf "%d", $3 * 1000}')
  own+="$t "
  peer+="$(run_us find "$MERVO_BENCH_FIND_TREE" -iname '*.bak') "
done
o=$(echo "$own" | tr ' ' '\n' | grep . | median)
p=$(echo "$peer" | tr ' ' '\n' | grep . | median)
matches=$(find "$MERVO_BENCH_FIND_TREE" -iname '*.bak' | wc -l)
printf '%-22s %14s %14s %8s\n' search "MERVO (us)" "find (us)" ratio
printf '%-22s %14s %14s %8s\n' "*.bak, $matches matches" "$o" "$p" \
  "$(awk -v o="$o" -v p="$p" 'BEGIN {printf "%.3f", o / p}')"
