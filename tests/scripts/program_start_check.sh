#!/usr/bin/env bash
# Each program starts headless, shows its main window and ends cleanly through its Exit command
# when RAVLEN_EXIT_AFTER_START=1 asks it to, within a bound: a start-up that waits for an answer
# nobody gives, crashes or hangs on the way out fails here.
set -uo pipefail
fail=0
for program in "$@"; do
  output=$(RAVLEN_EXIT_AFTER_START=1 QT_QPA_PLATFORM=offscreen timeout 120 "$program" 2>&1)
  status=$?
  if [ "$status" -ne 0 ]; then
    echo "$output"
    echo "$(basename "$program"): exit status $status"
    fail=1
  elif ! grep -q '^main window shown: .' <<<"$output" || grep -q '^main window shown: (none)' <<<"$output"; then
    echo "$output"
    echo "$(basename "$program"): the main window was not shown"
    fail=1
  fi
done
exit $fail
