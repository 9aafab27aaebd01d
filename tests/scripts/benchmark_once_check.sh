#!/usr/bin/env bash
# A benchmark program runs each of its benchmarks once, at its first (smallest) size, so that a
# benchmark that no longer builds or runs is noticed; the figures themselves are not looked at.
set -uo pipefail
program=$1
names=$("$program" --benchmark_list_tests) || { echo "cannot list the benchmarks of $program"; exit 1; }
# The first entry of every benchmark (the name before its first '/'), as an exact pattern.
filter=$(awk -F/ '!seen[$1]++' <<<"$names" | sed -e 's/[][\\.^$*+?(){}|]/\\&/g' -e 's/.*/^&$/' | paste -sd'|')
[ -n "$filter" ] || { echo "$program lists no benchmark"; exit 1; }
"$program" --benchmark_filter="$filter" --benchmark_min_time=0.000001 --benchmark_repetitions=1
