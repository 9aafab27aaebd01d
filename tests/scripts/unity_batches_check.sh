#!/usr/bin/env bash
# The test programs and the application's libraries compile in batches of sources.  Each batch
# must name its sources relative to the project's root (an absolute path differs from clone to
# clone and loses the compiler cache's hits), each named source must exist, and every source of a
# suite's folder (of app/ and plot/) must be compiled into the suite's program (the library)
# exactly once: in one batch or alone, never in neither and never in both.
set -uo pipefail
source_dir=$1
build_dir=$2
fail=0
# "<program> <source>" for every compiler run of a test program, from the compile database.
runs=$(awk '
  /"command":/ { target = ""; if (match($0, /CMakeFiles\/(test_[a-z]+|ravlen_app|ravlen_plot)\.dir\//)) target = substr($0, RSTART + 11, RLENGTH - 16) }
  /"file":/ { if (target != "") { f = $0; sub(/.*"file": *"/, "", f); sub(/".*/, "", f); print target, f } }
' "$build_dir/compile_commands.json")
[ -n "$runs" ] || { echo "no test program in $build_dir/compile_commands.json"; exit 1; }
compiled=$(mktemp)
trap 'rm -f "$compiled"' EXIT
batches=0
while read -r target file; do
  case "$file" in
    "$build_dir"/tests/unity/* | "$build_dir"/app/unity/* | "$build_dir"/plot/unity/*)
      batches=$((batches + 1))
      while IFS= read -r path; do
        case "$path" in
          /*) echo "$(basename "$file") names an absolute path: $path"; fail=1 ;;
        esac
        [ -f "$source_dir/$path" ] || { echo "$(basename "$file") names a missing source: $path"; fail=1; }
        echo "$target $path" >> "$compiled"
      done < <(sed -n 's/^#include "\(.*\)"$/\1/p' "$file")
      ;;
    "$source_dir"/*) echo "$target ${file#"$source_dir"/}" >> "$compiled" ;;
  esac
done <<<"$runs"
for suite_dir in "$source_dir"/tests/*/; do
  suite=$(basename "$suite_dir")
  grep -q "^test_$suite " "$compiled" || continue  # no test program of this folder
  while IFS= read -r src; do
    rel=${src#"$source_dir"/}
    count=$(grep -cxF "test_$suite $rel" "$compiled")
    if [ "$count" -ne 1 ]; then
      echo "$rel is compiled into test_$suite $count times"
      fail=1
    fi
  done < <(find "$suite_dir" -name '*.cpp' | sort)
done
for lib in app plot; do
  while IFS= read -r src; do
    rel=${src#"$source_dir"/}
    [ "$rel" != app/main.cpp ] || continue  # each program's entry, outside the library
    count=$(grep -cxF "ravlen_$lib $rel" "$compiled")
    if [ "$count" -ne 1 ]; then
      echo "$rel is compiled into ravlen_$lib $count times"
      fail=1
    fi
  done < <(find "$source_dir/$lib" -name '*.cpp' | sort)
done
[ "$fail" -ne 0 ] || echo "$batches batches; every source of the suites and libraries compiled once"
exit $fail
