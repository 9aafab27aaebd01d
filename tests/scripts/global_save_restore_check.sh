#!/usr/bin/env bash
# The check of values handed through globals on the analysis paths: the program code passes it;
# in a scratch tree, a global kept in a local (or a guard's member) and put back after a call with
# a computed value set meanwhile, or set to a constant around a call and set to another value
# right after (a mark set on around a call with an early exit too), fails and is named with its
# file and line, for a
# global of a globals.h, of an option table and of the file itself; a value taken as an argument,
# a scope guard of a mark, a local that takes an answer, a state set once, a flag cleared until a
# set is read (an exit between leaving it cleared), a file outside the analysis paths and an entry
# of the keep-list pass.
set -uo pipefail
source_dir=$1
check="$source_dir/scripts/check-global-save-restore"
fail=0
if ! output=$(bash "$check" "$source_dir" 2>&1); then
  echo "$output"; echo "the program code fails the check"; fail=1
fi
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/distrib" "$root/fit" "$root/lamm" "$root/app" "$root/scandata"
cp "$check" "$root/check"
# The keep-list of the scratch copy: one planted entry.
# The list may be empty: the entries are whole lines up to the line that ends it.
perl -0pi -e "s/keep=\\\$\\(cat <<'KEEP'\\n(?:[^\\n]*\\n)*?KEEP\\n/keep=\\\$(cat <<'KEEP'\\nfit\\/kept.cpp|xKept|a planted entry\\nKEEP\\n/s" "$root/check"
grep -q '^fit/kept.cpp|xKept|a planted entry$' "$root/check" || { echo "the planted entry is not in the keep-list"; fail=1; }
check="$root/check"  # the planted cases run the copy, with its keep-list
printf '%s\n' "extern float Meniscus;" "extern float xKept;" "extern std::uint8_t bFlag, bOther;" > "$root/scandata/globals.h"
printf '%s\n' "#define LAMM_OPTIONS(X) \\" "  X(bTruncateGrid, std::uint8_t, 1, 20, Flag, Ask) \\" > "$root/lamm/lamm_options_table.h"
clear_scratch() { rm -f "$root/distrib/"*.cpp "$root/fit/"*.cpp "$root/lamm/"*.cpp "$root/app/"*.cpp; }
# shellcheck source=planted_cases.sh
source "$source_dir/tests/scripts/planted_cases.sh"
eng=distrib/scratch.cpp
# Kept and put back: a globals.h global, an option, a file's own global, a declaration of several.
run fail $eng "void F() {" "  const float kept = Meniscus;" "  Meniscus = 6.5f;" "  Run();" "  Meniscus = kept;" "}"
run fail $eng "void F() {" "  const std::uint8_t truncate = bTruncateGrid;" "  bTruncateGrid = 0;" "  Solve();" \
  "  bTruncateGrid = truncate;" "}"
run fail $eng "bool inFit = false;" "int G() {" "  const bool was = inFit;" "  inFit = true;" "  const int s = Run();" \
  "  inFit = was;" "  return s;" "}"
run fail fit/scratch.cpp "void F() {" "  const std::uint8_t a = bOther, b = bFlag;" "  bFlag = 1;" "  Run();" "  bFlag = b;" "}"
# Set around a call to one constant and back to another.
run fail $eng "void F() {" "  bFlag = 1;" "  Run();" "  bFlag = 0;" "}"
run fail lamm/scratch.cpp "void F() {" "  bTruncateGrid = 0;" "  Solve(1);" "  bTruncateGrid = 1;" "}"
# A mark set around a call that may leave early, and a flag cleared around a call whose early
# exit comes back on its own line, are hand-offs all the same.
run fail $eng "void F() {" "  bFlag = 1;" "  for (int i = 1; i <= 3; ++i) {" "    if (!Run(i)) {" "      return;" "    }" "  }" \
  "  bFlag = 0;" "}"
run fail $eng "void F() {" "  bFlag = 0;" "  if (!Run()) return;" "  bFlag = 1;" "}"
# A scope guard that hands on a computed value, by a member initializer or a local; a constant
# set around a call made inside a branch and the kept value put back after it.
run fail fit/scratch.cpp "class Frame {" " public:" "  Frame() : kept_(Meniscus) { Meniscus = kept_ / 10; }" \
  "  ~Frame() { Meniscus = kept_; }" " private:" "  float kept_;" "};"
run fail fit/scratch.cpp "void F() {" "  const float t0 = xKept;" "  Meniscus = 0;" "  if (t0 > 0) {" "    Fit();" "  }" \
  "  Meniscus = t0;" "}"
# What passes: a guard of a mark (a constant) kept by a member initializer and put back by another
# member; the value as an argument, a scope guard, a local that takes an answer, a state set
# once, two branches, a local of the same name as nothing global, a comment.
run pass fit/scratch.cpp "Scope::Scope() : busy_(bFlag) { bFlag = 1; }" "void Scope::End() { bFlag = busy_; }"
run pass $eng "void F(const Settings& s) {" "  Run(s.meniscus);" "}"
run pass $eng "void F() {" "  struct Busy {" "    const bool outer = bFlag;" "    Busy() { bFlag = 1; }" \
  "    ~Busy() { bFlag = outer; }" "  } busy;" "  Run();" "}"
run pass $eng "void F() {" "  float m = Meniscus;" "  if (!Ask(&m)) return;" "  Meniscus = m;" "}"
run pass $eng "void F() {" "  bFlag = 0;" "  Load();" "  Meniscus = 6.5f;" "}"
run pass $eng "void F(bool a) {" "  if (a) {" "    bFlag = 1;" "    Run();" "  } else {" "    bFlag = 0;" "  }" "}"
# A change of state: a flag cleared while the routine reads a new set, left cleared when a read
# fails, and set once the set is complete.
run pass $eng "void Load(int n) {" "  Free();" "  bFlag = 0;" "  for (int i = 1; i <= n; ++i) {" "    if (!Read(i)) {" \
  "      Free();" "      return;" "    }" "  }" "  bFlag = 1;" "  Show();" "}"
run pass $eng "void F() {" "  const float kept = Meniscus;" "  Run(kept);" "}" "void G(float kept) {" \
  "  Meniscus = kept;" "}"
run pass $eng "// const float kept = Meniscus; Run(); Meniscus = kept;" "int x;"
# Outside the analysis paths, and a kept entry.
run pass app/scratch.cpp "void F() {" "  const float kept = Meniscus;" "  Meniscus = 6.5f;" "  Run();" "  Meniscus = kept;" "}"
run pass fit/kept.cpp "void F() {" "  const float kept = xKept;" "  xKept = 1;" "  Run();" "  xKept = kept;" "}"
# The line named: the keeping on line 3.
printf '%s\n' "int x;" "void F() {" "  const float kept = Meniscus;" "  Run();" "  Meniscus = kept;" "}" > "$root/$eng"
output=$(bash "$root/check" "$root" 2>&1)
if ! grep -q "^$eng:3: " <<<"$output"; then echo "$output"; echo "the keeping's line is not named"; fail=1; fi
# A keep-list entry without a reason fails.
sed 's/^fit\/kept.cpp|xKept|a planted entry$/fit\/kept.cpp|xKept|/' "$root/check" > "$root/check-bare"
rm -f "$root/$eng"
if bash "$root/check-bare" "$root" >/dev/null 2>&1; then echo "a keep-list entry without a reason passes"; fail=1; fi
exit $fail
