#!/usr/bin/env bash
# The check that every value global of a globals.cpp is kept in its start state: the program code
# passes it, and a scratch copy with new globals (a number, two on one line, a string) fails it and
# names each of them, while a new pointer and a new hook pass.
set -uo pipefail
source_dir=$1
check="$source_dir/cmake/check_start_state.sh"
fail=0
if ! output=$(bash "$check" "$source_dir" 2>&1); then
  echo "$output"; echo "the program code fails the check"; fail=1
fi
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/fit"
{
  echo 'int nPlanted = 0;'
  echo 'float xPlantedLow = 1, xPlantedHigh = 2;'
  echo 'std::string szPlanted;'
  echo 'double* pPlanted = nullptr;'
  echo 'ScanVoidHook pfnPlanted = nullptr;'
  cat "$source_dir/fit/globals.cpp"
} > "$root/fit/globals.cpp"
output=$(bash "$check" "$root" 2>&1)
status=$?
[ "$status" -ne 0 ] || { echo "the planted globals pass"; fail=1; }
for name in nPlanted xPlantedLow xPlantedHigh szPlanted; do
  grep -qx "fit/globals.cpp: $name" <<<"$output" || { echo "$output"; echo "$name is not named"; fail=1; }
done
for name in pPlanted pfnPlanted; do
  if grep -q "$name" <<<"$output"; then echo "$output"; echo "$name is named"; fail=1; fi
done
exit $fail
