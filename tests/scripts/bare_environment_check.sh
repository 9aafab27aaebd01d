#!/usr/bin/env bash
# In a bare environment (no XDG_RUNTIME_DIR, as on a build machine or a console login) a Qt
# program of Ravlen prints no warning about the runtime folder; the build lists the tests of
# every test program this way.
set -uo pipefail
program=$1
output=$(env -i PATH="$PATH" HOME="${HOME:-/}" QT_QPA_PLATFORM=offscreen "$program" --gtest_list_tests 2>&1 >/dev/null)
status=$?
[ "$status" -eq 0 ] || { echo "$output"; echo "exit status $status"; exit 1; }
if grep -q 'XDG_RUNTIME_DIR' <<<"$output"; then echo "$output"; exit 1; fi
exit 0
