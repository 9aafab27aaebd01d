# Sourced by the tests of the source checks (scripts/check-*): one planted case of a scratch tree.
# The test sets check (the check script), root (the scratch tree) and fail, and defines
# clear_scratch, which empties the scratch files of the case before.
#
# run <expect: pass|fail> <file> <lines of the file...>: writes the lines as root/file, runs the
# check on root and sets fail=1 when its verdict is not the expected one, or when a failure does
# not name the file and line ("file:line: ").
run() {
  local expect=$1 file=$2
  shift 2
  clear_scratch
  printf '%s\n' "$@" > "$root/$file"
  output=$(bash "$check" "$root" 2>&1)
  status=$?
  if [ "$expect" = pass ] && [ "$status" -ne 0 ]; then
    echo "$output"; echo "rejected in $file: $*"; fail=1
  elif [ "$expect" = fail ]; then
    if [ "$status" -eq 0 ]; then
      echo "accepted in $file: $*"; fail=1
    elif ! grep -q "^$file:[0-9]*: " <<<"$output"; then
      echo "$output"; echo "the failure does not name the file and line"; fail=1
    fi
  fi
}
