#!/usr/bin/env bash
# The include scan (scripts/include_scan): the program code passes it at the limits given, and on
# scratch trees a circle of more than five files in app/ fails it and names its components, as
# does a file over 1 500 lines; a circle of five files, one outside app/, a header with the sources
# that implement it and a file of 1 500 lines pass.
# include_scan_check.sh <source dir> [<limits for the program code...>]
set -uo pipefail
source_dir=$1
shift
scan="$source_dir/scripts/include_scan"
fail=0
if ! output=$(python3 "$scan" --root "$source_dir" --show 0 "$@" 2>&1); then
  echo "$output"; echo "the program code fails the scan ($*)"; fail=1
fi
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
# ring <folder> <count> <form: quote|angle>: count components in a ring, each a header and its
# source; each source includes the next header.
ring() {
  local folder=$1 count=$2 form=$3
  mkdir -p "$root/$folder"
  for ((i = 0; i < count; ++i)); do
    local next=$(((i + 1) % count))
    printf '#pragma once\nvoid Part%d();\n' "$i" > "$root/$folder/part$i.h"
    if [ "$form" = angle ]; then
      printf '#include "part%d.h"\n#include <%s/part%d.h>\nvoid Part%d() { Part%d(); }\n' \
        "$i" "$folder" "$next" "$i" "$next" > "$root/$folder/part$i.cpp"
    else
      printf '#include "%s/part%d.h"\n#include "part%d.h"\nvoid Part%d() { Part%d(); }\n' \
        "$folder" "$i" "$next" "$i" "$next" > "$root/$folder/part$i.cpp"
    fi
  done
}
# expect <pass|fail> <text the output must hold, or ""> <description>
expect() {
  local want=$1 text=$2 what=$3
  output=$(python3 "$scan" --root "$root" --show 5 2>&1)
  status=$?
  if [ "$want" = pass ] && [ "$status" -ne 0 ]; then
    echo "$output"; echo "rejected: $what"; fail=1
  elif [ "$want" = fail ] && [ "$status" -eq 0 ]; then
    echo "$output"; echo "accepted: $what"; fail=1
  elif [ -n "$text" ] && ! grep -qF -- "$text" <<<"$output"; then
    echo "$output"; echo "$what: the output does not say \"$text\""; fail=1
  fi
  rm -rf "${root:?}"/*
}

ring app 3 quote
expect fail "include circle of 6 files in 3 components (too large)" "a circle of six files in app/"
ring app/commands 4 angle
expect fail "app/commands/part0.h with app/commands/part0.cpp" "a circle of eight files by angle includes"
# A circle through a source that implements a header of another name (a member of its class).
mkdir -p "$root/app"
printf '#pragma once\nclass Window {\n public:\n  void Paint();\n};\n' > "$root/app/window.h"
printf '#include "app/window.h"\n#include "app/help.h"\nvoid Window::Paint() { Help(); }\n' > "$root/app/window.cpp"
printf '#include "app/window.h"\n#include "app/commands.h"\nvoid Window::Bind() {}\n' > "$root/app/binding.cpp"
printf '#pragma once\nvoid Bind(Window& w);\n' > "$root/app/commands.h"
printf '#include "app/commands.h"\n#include "app/window.h"\nvoid Bind(Window& w) {}\n' > "$root/app/commands.cpp"
printf '#pragma once\nvoid Help();\n' > "$root/app/help.h"
printf '#include "app/help.h"\n#include "app/window.h"\nvoid Help() {}\n' > "$root/app/help.cpp"
expect fail "include circle of 7 files" "a circle closed by a source that defines a member of the window"
ring app 2 quote
expect pass "include circle of 4 files in 2 components (allowed)" "a circle of four files"
ring lamm 6 quote
expect pass "include circle of 12 files in 6 components (allowed)" "a circle outside app/"
# A header with two sources that implement it, one by name, one by what it defines; and an
# unnamed namespace's function of the same name implements nothing.
mkdir -p "$root/app"
printf '#pragma once\nvoid First();\nvoid Second();\n' > "$root/app/pair.h"
printf '#include "app/pair.h"\n#include "app/user.h"\nvoid First() {}\n' > "$root/app/pair.cpp"
printf '#include "app/pair.h"\nvoid Second() {}\n' > "$root/app/pair_second.cpp"
printf '#pragma once\nvoid Use();\n' > "$root/app/user.h"
printf '#include "app/user.h"\nnamespace {\nvoid First() {}\n}  // namespace\nvoid Use() {}\n' > "$root/app/user.cpp"
expect pass "largest include circle in app/: 0 files" "a header with the sources that implement it"
mkdir -p "$root/numerics"
seq 1 1500 | sed 's/^/\/\/ /' > "$root/numerics/long.cpp"
expect pass "" "a file of 1 500 lines"
mkdir -p "$root/numerics"
seq 1 1501 | sed 's/^/\/\/ /' > "$root/numerics/long.cpp"
expect fail "numerics/long.cpp: 1501 lines (at most 1500)" "a file of 1 501 lines"
mkdir -p "$root/tests" "$root/bench"
seq 1 1600 | sed 's/^/\/\/ /' > "$root/tests/long_test.cpp"
seq 1 1600 | sed 's/^/\/\/ /' > "$root/bench/long_bench.cpp"
expect pass "" "long tests and benchmarks"
exit $fail
