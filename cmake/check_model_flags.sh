#!/usr/bin/env bash
# check_model_flags.sh <root>: fails, naming file and line, when program code outside the model
# catalog (models/) assigns a model flag.  The flags are those the catalog lists (models/
# model_catalog.cpp, kFlags); a model is chosen only through SelectModel, an option through
# SetModelOption.  Tests and benchmarks are not program code and may set any state.
#
# The engines below the catalog cannot call it: what their runs leave in the model's state they
# have it record (MarkModelRun, lamm/model_properties.h), and what one computation needs they take
# as an argument (a solver its options, lammsystems/global_solver_options.h).  No write is
# excepted: every one outside the catalog fails.
set -uo pipefail
root=$1
catalog="$root/models/model_catalog.cpp"
flags=$(sed -n '/^std::uint8_t\* const kFlags\[\] = {/,/^};/p' "$catalog" | grep -o '&b[A-Za-z0-9_]*' | tr -d '&' |
  sort -u)
if [ -z "$flags" ]; then
  echo "no model flags found in $catalog"
  exit 1
fi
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
    echo "$file:$line: writes the model flag $flag outside the model catalog"
    fail=1
  done
done < <(grep -rnE --include='*.cpp' --include='*.h' "$pattern" . | sed 's|^\./||')
exit $fail
