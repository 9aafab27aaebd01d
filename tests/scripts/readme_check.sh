#!/usr/bin/env bash
# What the README promises a newcomer, checked: its two commands are the scripts' own, it says
# where the real-data tests look and that they skip without the data (and they do), and it shows
# how to run the sanitizer builds.
set -uo pipefail
source_dir=$1
scandata_tests=$2
readme="$source_dir/README.md"
fail=0
need() {
  grep -qF -- "$1" "$readme" || { echo "README does not say: $1"; fail=1; }
}
need 'scripts/install-deps && scripts/build && scripts/run'
need 'scripts/install-deps && scripts/test'
need '../shared/realdata/'
need 'skipped'
need 'RAVLEN_BUILD_DIR=build-asan scripts/test -DRAVLEN_SANITIZE=ON'
need 'RAVLEN_BUILD_DIR=build-tsan scripts/test -DRAVLEN_TSAN=ON'
need 'cmake/tsan-qt.supp'
[ -f "$source_dir/cmake/tsan-qt.supp" ] || { echo "cmake/tsan-qt.supp is missing"; fail=1; }

# Without the real data the real-data tests skip and pass.
output=$(RAVLEN_REALDATA_DIR="$source_dir/no-such-folder" "$scandata_tests" --gtest_filter='RealScans.*' 2>&1)
status=$?
if [ "$status" -ne 0 ] || ! grep -q '\[  SKIPPED \]' <<<"$output" || grep -q '\[  PASSED  \] [1-9]' <<<"$output"; then
  echo "$output"
  echo "real-data tests do not skip cleanly without the data (status $status)"
  fail=1
fi
exit $fail
