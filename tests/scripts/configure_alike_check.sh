#!/usr/bin/env bash
# The README's two commands share one build: scripts/test must configure exactly as
# scripts/build does (else CMake reconfigures and everything compiles twice), and scripts/build
# must build only the programs.  cmake and ctest are replaced by stand-ins that record their
# arguments.
set -euo pipefail
source_dir=$1
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT
for tool in cmake ctest; do
  printf '#!/usr/bin/env bash\nprintf "%%s\\n" "%s $*" >> "%s/calls"\n' "$tool" "$stubs" > "$stubs/$tool"
  chmod +x "$stubs/$tool"
done
export PATH="$stubs:$PATH" RAVLEN_BUILD_DIR="$stubs/build" RAVLEN_JOBS=3
unset RAVLEN_WERROR

"$source_dir/scripts/build"
mv "$stubs/calls" "$stubs/build-calls"
"$source_dir/scripts/test" -R Lamm
mv "$stubs/calls" "$stubs/test-calls"

configure_of() { grep '^cmake -S' "$1" | sed 's/ -G Ninja//'; }
fail=0
if [ "$(configure_of "$stubs/build-calls")" != "$(configure_of "$stubs/test-calls")" ]; then
  echo "scripts/build and scripts/test configure differently:"
  configure_of "$stubs/build-calls"
  configure_of "$stubs/test-calls"
  fail=1
fi
if ! grep -q -- '^cmake --build .* --target programs$' "$stubs/build-calls"; then
  echo "scripts/build builds more than the programs:"
  cat "$stubs/build-calls"
  fail=1
fi
if ! grep -q -- '^ctest .*-R Lamm$' "$stubs/test-calls"; then
  echo "scripts/test does not hand its arguments to ctest:"
  cat "$stubs/test-calls"
  fail=1
fi
# Configuration settings given to scripts/test reach the configuration, not ctest.
"$source_dir/scripts/test" -DRAVLEN_SANITIZE=ON -R Lamm
if ! grep -q -- '^cmake -S .*-DRAVLEN_SANITIZE=ON' "$stubs/calls" || grep -q -- '^ctest .*-DRAVLEN' "$stubs/calls"; then
  echo "scripts/test -D... does not reach the configuration:"
  cat "$stubs/calls"
  fail=1
fi
exit $fail
