#!/usr/bin/env bash
# The count of the mutable globals shared through the program's headers stays at or under its
# ceiling.  The counter itself is checked in a scratch repository: each declarator of a mutable
# extern counts, in a list too; a constant, a constexpr, a function, a comment and a test's or a
# benchmark's header do not, while a pointer written "T const*" does; a total over the ceiling
# fails.
set -uo pipefail
source_dir=$1
count="$source_dir/scripts/count-globals"
# The ceiling: lower it when globals move into their engines' objects, never raise it.
CEILING=961
fail=0
if ! output=$(perl "$count" --ceiling "$CEILING" "$source_dir" 2>&1); then
  echo "$output"; echo "the program declares more mutable globals than the ceiling of $CEILING"; fail=1
fi
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/fit" "$root/tests/fit" "$root/bench"
cat > "$root/fit/globals.h" <<'HEADER'
#pragma once
extern int nOne;                       // 1
extern float xTwo, xThree;             // 3
extern float* pFour[5];                // 4
extern char const* szFive;             // 5: the pointer may change
extern std::vector<std::pair<int, int>> pSix, pSeven;  // 7
extern const int nConstant;
extern constexpr int nConstexpr;
extern int Function(int a, int b);
extern void (*pfnEight)(int);          // 8
// extern int nComment;
/* extern int nBlock; */
extern "C" int CFunction(void);
HEADER
printf 'extern int nInATest;\n' > "$root/tests/fit/fixture.h"
printf 'extern int nInABenchmark;\n' > "$root/bench/case.h"
(cd "$root" && git init -q && git add -A) || { echo "no scratch repository"; exit 1; }
output=$(perl "$count" "$root" 2>&1)
if ! grep -q "^8 mutable globals declared in program headers$" <<<"$output"; then
  echo "$output"; echo "the scratch headers do not count 8"; fail=1
fi
if ! grep -q "^ *8 fit/globals.h$" <<<"$output"; then echo "$output"; echo "the header's own count is not 8"; fail=1; fi
perl "$count" --ceiling 8 "$root" >/dev/null 2>&1 || { echo "a count at the ceiling fails"; fail=1; }
if perl "$count" --ceiling 7 "$root" >/dev/null 2>&1; then echo "a count over the ceiling passes"; fail=1; fi
exit $fail
