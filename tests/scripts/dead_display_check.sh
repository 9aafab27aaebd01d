#!/usr/bin/env bash
# Started with a DISPLAY that names no reachable X display, the program says so in one line and
# ends with status 2 (Qt alone would abort with several lines).
set -uo pipefail
program=$1
output=$(env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY=:4093 "$program" 2>&1)
status=$?
echo "$output"
[ "$status" -eq 2 ] || { echo "exit status $status, expected 2"; exit 1; }
[ "$(printf '%s\n' "$output" | wc -l)" -eq 1 ] || { echo "more than one line"; exit 1; }
grep -q 'cannot reach the display ":4093"' <<<"$output" || { echo "no hint"; exit 1; }
