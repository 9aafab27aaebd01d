#!/usr/bin/env bash
# The check of the raw scan arrays: the program code passes it; in a scratch tree, an engine file
# that indexes a raw array, passes one whole or tests one for null fails it and is named with its
# line, while the view's accessors, a comment, a string, a declaration, a test's file and a file
# the keep-list names pass; a keep-list longer than the limit fails.  The writers' access fails in
# an engine file and passes in a listed writer.
set -uo pipefail
source_dir=$1
check="$source_dir/scripts/check-scan-array-access"
fail=0
if ! output=$(bash "$check" "$source_dir" 2>&1); then
  echo "$output"; echo "the program code fails the check"; fail=1
fi
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/fit" "$root/tests/fit" "$root/scandata" "$root/lamm"
clear_scratch() { rm -f "$root/fit/"* "$root/tests/fit/"* "$root/scandata/"* "$root/lamm/"*; }
# shellcheck source=planted_cases.sh
source "$source_dir/tests/scripts/planted_cases.sh"
eng=fit/scratch.cpp
run fail $eng "float F(int i) { return ppScanSignal[i][1]; }"
run fail $eng "double T(int k) { return pScanHeaders[pnScanOrder[k]].dTime; }"
run fail $eng "void F() { for (int i = 1; i <= nScans; ++i) pnFitFirstPoint[i] = 1; }"
run fail $eng "float Z() { return RunsTestZ(ppScanSignal, ppScanFit, 1, 2, nullptr, nullptr, nullptr); }"
run fail $eng "bool Loaded() { return ppScanRadius != nullptr; }"
run pass $eng "float F(int i) { return LoadedScans().Signal(i)[LoadedScans().FitFirst(i)]; }"
run pass $eng "// the fit range pnFitFirstPoint[i]..pnFitLastPoint[i]"
run pass $eng "/* ppScanRadius[i][1] */ int x;"
run pass $eng 'const char* k = "ppScanSignal[1]";'
run pass $eng "float F(const float* const* ppScanRadiusRows) { return CLppScanRadius[1][1]; }"
run pass scandata/globals.h "extern float** ppScanRadius;  // radii" "extern int* pnScanOrder;"
run pass tests/fit/scratch_test.cpp "float F(int i) { return ppScanSignal[i][1]; }"
run fail $eng "void F() { EditLoadedScans().Signal(1)[1] = 0; }"
run pass lamm/lamm_options.cpp "void F() { EditLoadedScans().Header(1).dTime = 0; }"
run pass scandata/scan_loading.cpp "void Fill(int i, float* r) { ppScanRadius[i] = r; }"
# The line: the use on line 3 of the file.
printf '%s\n' "int x;" "// ppScanSignal" "float F() { return ppScanSignal[1][1]; }" > "$root/$eng"
output=$(bash "$check" "$root" 2>&1)
if ! grep -q "^$eng:3: " <<<"$output"; then echo "$output"; echo "the use's line is not named"; fail=1; fi
# A keep-list over the limit fails, whatever the code.
rm -f "$root/fit/"*
sed 's/^MAX_FILES=8$/MAX_FILES=2/' "$check" > "$root/check-two"
if bash "$root/check-two" "$root" >/dev/null 2>&1; then echo "a keep-list over the limit passes"; fail=1; fi
exit $fail
