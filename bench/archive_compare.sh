#!/usr/bin/env bash
# Compares the archive listing with the usual listers on the same archives: a ZIP of 2,500
# members (unzip -l), an LZH of 500 (lhasa l) and an ARC of 500 (nomarch -l). Five rounds,
# interleaved; each round takes one measurement of MERVO's listing (open, read every member
# of the top level, close) and one whole run of each peer tool. Prints the medians and the
# ratios. Usage: bench/archive_compare.sh [build directory with -DMERVO_BENCH=ON]
# The peer tools: scripts/deps --bench.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build-bench}"
bench="$build/bench/mervo_bench"
[ -x "$bench" ] || { echo "no $bench: configure with -DMERVO_BENCH=ON and build" >&2; exit 1; }
for tool in unzip lhasa nomarch; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/deps --bench)" >&2; exit 1; }
done
work="$(mktemp -d /tmp/mervo-arccmp-XXXXXX)"
trap 'rm -rf "$work"' EXIT

now_us() { echo $(( $(date +%s%N) / 1000 )); }
# The whole run of a command, in microseconds.
run_us() {
  local t0 t1
  t0=$(now_us)
  "$@" >/dev/null 2>&1
  t1=$(now_us)
  echo $((t1 - t0))
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

declare -A own peer
for round in 1 2 3 4 5; do
  csv="$(MERVO_BENCH_ARCHIVES="$work" "$bench" --benchmark_filter='BM_Archive' \
           --benchmark_format=csv 2>/dev/null)"
  for kind in Zip2500 Lzh500 Arc500; do
    # real_time in microseconds (the benchmarks report in that unit).
    t=$(echo "$csv" | awk -F, -v k="\"BM_Archive$kind\"" '$1 == k {print $3}')
    own[$kind]+="${t%.*} "
  done
  peer[Zip2500]+="$(run_us unzip -l "$work/BIG.ZIP") "
  peer[Lzh500]+="$(run_us lhasa l "$work/MANY.LZH") "
  peer[Arc500]+="$(run_us nomarch -l "$work/MANY.ARC") "
done

printf '%-10s %14s %14s %8s\n' archive "MERVO (us)" "peer (us)" ratio
for kind in Zip2500 Lzh500 Arc500; do
  o=$(echo "${own[$kind]}" | tr ' ' '\n' | grep . | median)
  p=$(echo "${peer[$kind]}" | tr ' ' '\n' | grep . | median)
  printf '%-10s %14s %14s %8s\n' "$kind" "$o" "$p" "$(awk -v o="$o" -v p="$p" 'BEGIN {printf "%.3f", o / p}')"
done
"$bench" --benchmark_filter='BM_ArchiveZip2500' --benchmark_min_time=0.01 2>/dev/null |
  grep -o 'bytes_read=[^ ]*\|file_bytes=[^ ]*' | tr '\n' ' '
echo
