#!/usr/bin/env bash
# The check that only the model catalog writes the model flags: the program code passes it, and a
# scratch copy of the catalog with a command file that assigns a model flag (plain, chained,
# compound) fails it and names the file and line; a comparison and a read pass.
set -uo pipefail
source_dir=$1
check="$source_dir/cmake/check_model_flags.sh"
fail=0
if ! output=$(bash "$check" "$source_dir" 2>&1); then
  echo "$output"; echo "the program code fails the check"; fail=1
fi
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/models" "$root/app/commands"
cp "$source_dir/models/model_catalog.cpp" "$root/models/"
clear_scratch() { rm -f "$root/app/commands/scratch.cpp"; }
# shellcheck source=planted_cases.sh
source "$source_dir/tests/scripts/planted_cases.sh"
cmd=app/commands/scratch.cpp
run fail $cmd "void F() { bCsScalingLaw = 1; }"
run fail $cmd "void F() { bMCDinS = bZoneCs = bZoneCentrifugation = 1; }"
run fail $cmd "void F() { bLsGStar |= 1; }"
run fail $cmd "  bDiscreteSpecies=0;"
run pass $cmd "bool F() { return bCsScalingLaw == 1 || bLsGStar != 0; }"
run pass $cmd "void F() { SelectModelRow(w, CM_LSGS); int x = bContinuousModel; }"
run pass $cmd "// bLsGStar = 1 in a comment"
# The engines record what their runs leave through the catalog and take what one computation
# needs as an argument: a write of a flag in an engine's file fails as well, also where an engine
# once wrote one (the global solvers' callers once switched the non-ideal species model around
# their calls).
clear_scratch
mkdir -p "$root/distrib" "$root/equilibrium" "$root/fit" "$root/lammsystems"
for engine in "distrib/lsg_extrapolation.cpp:  bLsGStar = 1;" "distrib/van_holde_weischet.cpp:  bShowAnalysisPlot = 0;" \
  "equilibrium/equilibrium_analysis.cpp:  bEquilibriumAnalysis = 1;" "distrib/synthetic_data.cpp:  bZoneComplement = 0;" \
  "distrib/nonideal_cs_kernels.cpp:  bNonidealSingle = 0;" "fit/global_lamm_branch.cpp:  bNonidealSingle = 1;" \
  "lammsystems/conc_dep_moving_solver.cpp:  bNonidealSingle = nonidealSingle;"; do
  file=${engine%%:*}
  printf '%s\n' "void F() {" "${engine#*:}" "}" > "$root/$file"
  if output=$(bash "$check" "$root" 2>&1) || ! grep -q "^$file:2: " <<<"$output"; then
    echo "$output"; echo "accepted or not named: ${engine#*:} in $file"; fail=1
  fi
  rm -f "$root/$file"
done
exit $fail
