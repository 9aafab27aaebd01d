#!/usr/bin/env bash
# scripts/run says which program it starts, hands the arguments on, reports a failure or a signal
# in one line and ends with the program's status; a clean end adds nothing.  Stand-in programs
# in a temporary build folder play the program.
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app"
fail=0
# check <program body> <expected status> <the one line after "Starting", or "" for the program's
# own one line> [arguments...]
check() {
  local body=$1 expected=$2 last=$3
  shift 3
  printf '#!/usr/bin/env bash\n%s\n' "$body" >"$work/app/ravlen"
  chmod +x "$work/app/ravlen"
  local output status
  output=$(RAVLEN_BUILD_DIR="$work" "$source_dir/scripts/run" "$@" 2>&1)
  status=$?
  local first lines
  first=$(head -n 1 <<<"$output")
  lines=$(wc -l <<<"$output")
  if [ "$status" -ne "$expected" ] || [ "$first" != "Starting $work/app/ravlen" ]; then
    echo "[$body] status $status (expected $expected); output:"; echo "$output"; fail=1
  elif [ -z "$last" ] && [ "$lines" -ne 2 ]; then
    echo "[$body] a clean end adds a line:"; echo "$output"; fail=1
  elif [ -n "$last" ] && { [ "$(tail -n 1 <<<"$output")" != "$last" ] || [ "$lines" -ne 2 ]; }; then
    echo "[$body] expected one more line: $last"; echo "$output"; fail=1
  fi
}
check 'echo "args: $*"' 0 "" one 'two words'
grep -q '^args: one two words$' <<<"$(RAVLEN_BUILD_DIR="$work" "$source_dir/scripts/run" one 'two words')" ||
  { echo "the arguments do not reach the program"; fail=1; }
check 'exit 3' 3 "$work/app/ravlen ended with exit status 3"
check 'kill -SEGV $$' 139 "$work/app/ravlen was killed by signal SIGSEGV (exit status 139)"
check 'kill -ABRT $$' 134 "$work/app/ravlen was killed by signal SIGABRT (exit status 134)"

# A program that is not built is named in one line.
rm "$work/app/ravlen"
output=$(RAVLEN_BUILD_DIR="$work" "$source_dir/scripts/run" 2>&1)
status=$?
if [ "$status" -eq 0 ] || [ "$(wc -l <<<"$output")" -ne 1 ] || ! grep -q "$work/app/ravlen is not built" <<<"$output"; then
  echo "missing program: status $status, output:"; echo "$output"; fail=1
fi
exit $fail
