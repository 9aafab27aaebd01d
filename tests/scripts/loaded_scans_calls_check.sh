#!/usr/bin/env bash
# The check of the engines' calls of LoadedScans(): the program code passes it; in a scratch tree,
# an engine file that takes the view itself fails and is named with its line, in each engine
# folder; a call in a comment, a string, EditLoadedScans(), a test's file or a command of app/
# passes; a kept file passes up to its number of calls and fails past it; a kept list whose
# numbers add up to more than the limit fails, and so does an entry without a reason.
set -uo pipefail
source_dir=$1
check="$source_dir/scripts/check-loaded-scans-calls"
fail=0
if ! output=$(bash "$check" "$source_dir" 2>&1); then
  echo "$output"; echo "the program code fails the check"; fail=1
fi
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dirs="fit distrib equilibrium lamm lammsystems app tests/fit"
clear_scratch() { for d in $dirs; do rm -rf "${root:?}/$d"; mkdir -p "$root/$d"; done; }
# shellcheck source=planted_cases.sh
source "$source_dir/tests/scripts/planted_cases.sh"
planted="double T(int i) { return LoadedScans().Time(i); }"
for d in fit distrib equilibrium lamm lammsystems; do
  run fail $d/scratch.cpp "$planted"
done
run fail fit/scratch.h "inline int N() { return LoadedScans ().Count(); }"
run pass fit/scratch.cpp "double T(const ScanSetView& scans, int i) { return scans.Time(i); }"
run pass fit/scratch.cpp "// the command takes LoadedScans() once"
run pass fit/scratch.cpp 'const char* k = "LoadedScans()";'
run pass fit/scratch.cpp "void F() { EditLoadedScans().Header(1).dTime = 0; }"
run pass app/scratch.cpp "$planted"
run pass tests/fit/scratch_test.cpp "$planted"
# The line: the call on line 3 of the file.
clear_scratch
printf '%s\n' "int x;" "// LoadedScans()" "$planted" > "$root/fit/scratch.cpp"
output=$(bash "$check" "$root" 2>&1)
if ! grep -q "^fit/scratch.cpp:3: " <<<"$output"; then echo "$output"; echo "the call's line is not named"; fail=1; fi
# A kept file: its number of calls passes, one more fails.  The copy of the check keeps only the
# scratch file, so the limits below are the copy's own.
mkdir -p "$root/scripts"
keep_one() {  # keep_one <calls> <limit> <reason>
  perl -0pe "s/(keep=\\\$\\(cat <<'KEEP'\\n).*?(\\nKEEP\\n)/\${1}fit\\/kept.cpp|$1|$3\${2}/s; s/^MAX_CALLS=\\d+\$/MAX_CALLS=$2/m" \
    "$check" > "$root/scripts/check-copy"
}
clear_scratch
printf '%s\n' "$planted" "$planted" > "$root/fit/kept.cpp"
keep_one 2 2 "a reason"
if ! out=$(bash "$root/scripts/check-copy" "$root" 2>&1); then echo "$out"; echo "a kept file within its number fails"; fail=1; fi
printf '%s\n' "$planted" "$planted" "$planted" > "$root/fit/kept.cpp"
if bash "$root/scripts/check-copy" "$root" >/dev/null 2>&1; then echo "a kept file past its number passes"; fail=1; fi
printf '%s\n' "$planted" > "$root/fit/kept.cpp"
keep_one 2 1 "a reason"
if bash "$root/scripts/check-copy" "$root" >/dev/null 2>&1; then echo "a kept list over the limit passes"; fail=1; fi
keep_one 2 2 " "
if bash "$root/scripts/check-copy" "$root" >/dev/null 2>&1; then echo "a kept entry without a reason passes"; fail=1; fi
exit $fail
