#!/usr/bin/env bash
# Every global of a value type that a subsystem's globals.cpp defines is kept in its start state
# (the platform::AddStartState registration at the end of the same file), so that a restart of the
# program's state (platform::RestoreStartState) puts it back too.  Pointers, references,
# constants and the hooks (pfn...) that the application installs are not kept (an owner's release routine gives back what a pointer owns).  Names each
# global left out as "<file>: <name>"; exit status 1 when there is one.
set -uo pipefail
root=${1:-.}
fail=0
for file in "$root"/*/globals.cpp; do
  [ -f "$file" ] || continue
  kept=$(sed -n '/AddStartState(/,$p' "$file")
  if [ -z "$kept" ]; then
    echo "${file#"$root"/}: no start state registered"; fail=1; continue
  fi
  # The first line of each definition at file level: a type, then declarators up to ';' or '='.
  names=$(sed -n '/AddStartState(/q;p' "$file" | awk '
    /^[A-Za-z_]/ && !/^(namespace|using|static_assert|template|struct|class|enum|typedef|const |constexpr|extern|#)/ {
      line = $0
      sub(/\/\/.*/, "", line)
      if (line ~ /^[^=]*\(/) next                 # a function or a macro
      decl = line
      if (decl ~ /\{/) sub(/\{.*/, "", decl)      # an aggregate initializer
      n = split(decl, parts, ",")
      for (i = 1; i <= n; i++) {
        part = parts[i]
        sub(/=.*/, "", part); sub(/;.*/, "", part); sub(/\[.*/, "", part); sub(/[ \t]+$/, "", part)
        if (i == 1) {
          if (part ~ /[*&]/) next                  # a pointer or a reference
          sub(/^.*[ >]/, "", part)                 # the type
        } else if (part ~ /[*&]/) continue
        gsub(/[ \t]/, "", part)
        if (part ~ /^pfn/) continue                 # a hook the application installs
        if (part ~ /^[A-Za-z_][A-Za-z0-9_]*$/) print part
      }
    }')
  for name in $names; do
    if ! grep -qw -- "$name" <<<"$kept"; then
      echo "${file#"$root"/}: $name"; fail=1
    fi
  done
done
exit $fail
