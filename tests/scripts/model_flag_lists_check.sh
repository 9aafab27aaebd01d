#!/usr/bin/env bash
# The count of model-flag lists: the program code passes it; in a scratch copy of the catalog, a
# command file with four model flags joined by || fails it and is named with its line (also
# negated, parenthesized or over lines), while three flags, flags joined by &&, a comment, a
# string, a test's file and a list the keep-list names pass.
set -uo pipefail
source_dir=$1
check="$source_dir/scripts/check-model-flag-lists"
fail=0
if ! output=$(bash "$check" "$source_dir" 2>&1); then
  echo "$output"; echo "the program code fails the check"; fail=1
fi
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/models" "$root/app/commands" "$root/tests/app" "$root/lamm"
cp "$source_dir/models/model_catalog.cpp" "$root/models/"
clear_scratch() { rm -f "$root/app/commands/"*.cpp "$root/tests/app/"*.cpp "$root/lamm/"*; }
# shellcheck source=planted_cases.sh
source "$source_dir/tests/scripts/planted_cases.sh"
cmd=app/commands/scratch.cpp
run fail $cmd "bool F() { return bCsWormlikeChain || bCsScalingLaw || bCsInvariantD || bCsLinearRods; }"
run fail $cmd "bool F() {" "  return !bMCDinS ||" "         bLsGStar || (bZoneCs) || bDLSID || x > 2;" "}"
run fail $cmd "void F() { if (bMonomerDimer || bMonomerTrimer || bMonomer124 || bMonomer148) G(); }"
run pass $cmd "bool F() { return bCsWormlikeChain || bCsScalingLaw || bCsInvariantD; }"
run pass $cmd "bool F() { return bCsWormlikeChain && bCsScalingLaw && bCsInvariantD && bCsLinearRods; }"
run pass $cmd "// bCsWormlikeChain || bCsScalingLaw || bCsInvariantD || bCsLinearRods"
run pass $cmd 'const char* k = "bCsWormlikeChain || bCsScalingLaw || bCsInvariantD || bCsLinearRods";'
run pass $cmd "bool F() { return ModelHas(ModelProperty::SType) || bBufferSedCorrection; }"
run pass tests/app/scratch_test.cpp "bool F() { return bCsWormlikeChain || bCsScalingLaw || bCsInvariantD || bCsLinearRods; }"
MODEL_FLAG_LISTS_KEEP="lamm/globals.h|bElectrophoresis bExternalLoadingCell bLinearLammEquation bSpecialGeometry282|kept by the test" \
  run pass lamm/globals.h "inline bool F() { return bLinearLammEquation || bExternalLoadingCell || bSpecialGeometry282 || bElectrophoresis; }"
run fail lamm/globals.h "inline bool F() { return bLinearLammEquation || bExternalLoadingCell || bSpecialGeometry282 || bElectrophoresis; }"
# The line: the list's second line in a file whose list starts on line 2.
printf '%s\n' "int x;" "bool F() { return bCsff0 || bCsff0PlusDiscrete ||" "  bCsBimodalFf0 || bCsBimodalFf0PlusDiscrete; }" > "$root/$cmd"
output=$(bash "$check" "$root" 2>&1)
if ! grep -q "^$cmd:2: " <<<"$output"; then echo "$output"; echo "the list's line is not named"; fail=1; fi
exit $fail
