#!/usr/bin/env bash
# check_model_flags.sh <root>: fails, naming file and line, when program code outside the model
# catalog (models/) assigns a model flag.  The flags are those the catalog lists (models/
# model_catalog.cpp, kFlags); a model is chosen only through SelectModel, an option through
# SetModelOption.  Tests and benchmarks are not program code and may set any state.
#
# The engines below the catalog cannot call it: what their runs leave in the model's state they
# have it record (MarkModelRun, lamm/model_properties.h), and what one computation needs they take
# as an argument.  The few writes that still stay are listed by file and flag, each with why.
set -uo pipefail
root=$1
catalog="$root/models/model_catalog.cpp"
flags=$(sed -n '/^std::uint8_t\* const kFlags\[\] = {/,/^};/p' "$catalog" | grep -o '&b[A-Za-z0-9_]*' | tr -d '&' |
  sort -u)
if [ -z "$flags" ]; then
  echo "no model flags found in $catalog"
  exit 1
fi
allowed=(
  # The concentration-dependent solvers take the non-ideal single species from the model flag:
  # the c(s) with a non-ideal discrete species solves its grid points as that model's species,
  # and the discrete fit its non-ideal component 1, each switching it for the solver calls.
  "distrib/nonideal_cs_kernels.cpp:bNonidealSingle"
  "fit/global_lamm_branch.cpp:bNonidealSingle"
)
alternation=$(echo "$flags" | paste -sd'|')
# An assignment (=, compound, ++/--) to one of the flags, also inside a chain a = b = 0; not a
# comparison, not a definition in a globals.cpp.
pattern="(^|[^A-Za-z0-9_.>])($alternation)[[:space:]]*(=[^=]|[-+*/|&^]=|\+\+|--)|(\+\+|--)($alternation)\b"
fail=0
cd "$root" || exit 1
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  text=${rest#*:}
  case "$file" in models/* | tests/* | bench/* | build*/*) continue ;; esac
  [[ "$text" =~ ^[[:space:]]*std::uint8_t[[:space:]] ]] && continue
  [[ "$text" =~ ^[[:space:]]*// ]] && continue
  for flag in $(grep -oE "\b($alternation)\b" <<<"$text" | sort -u); do
    grep -qE "(^|[^A-Za-z0-9_.>])$flag[[:space:]]*(=[^=]|[-+*/|&^]=|\+\+|--)|(\+\+|--)$flag\b" <<<"$text" || continue
    ok=0
    for entry in "${allowed[@]}"; do [ "$entry" = "$file:$flag" ] && ok=1; done
    if [ "$ok" = 0 ]; then
      echo "$file:$line writes the model flag $flag outside the model catalog"
      fail=1
    fi
  done
done < <(grep -rnE --include='*.cpp' --include='*.h' "$pattern" . | sed 's|^\./||')
exit $fail
