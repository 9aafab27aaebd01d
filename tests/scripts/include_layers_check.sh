#!/usr/bin/env bash
# The build's check of the include layers, on scratch files beside the layer files the build
# wrote: an upward include (an engine or the platform's Qt part including the application's or a
# higher layer's header, by its root path, a relative one or in angle brackets) fails it and names
# the file; includes of the library itself, of the layers below and of system headers pass, and so
# does the source tree itself under every layer file.
set -uo pipefail
source_dir=$1
layers_dir=$2
check="$source_dir/cmake/check_include_layers.cmake"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail=0
# run <library> <folder> <expect: pass|fail> <include lines...>
run() {
  local library=$1 folder=$2 expect=$3
  shift 3
  rm -rf "${root:?}"/*
  mkdir -p "$root/$folder/sub"
  printf '%s\n' "$@" > "$root/$folder/sub/scratch.cpp"
  output=$(cmake -DROOT="$root" -DLAYERS="$layers_dir/$library.cmake" -P "$check" 2>&1)
  status=$?
  if [ "$expect" = pass ] && [ "$status" -ne 0 ]; then
    echo "$output"; echo "$library: rejected $*"; fail=1
  elif [ "$expect" = fail ]; then
    if [ "$status" -eq 0 ]; then
      echo "$library: accepted $*"; fail=1
    elif ! grep -q "$folder/sub/scratch.cpp includes" <<<"$output"; then
      echo "$output"; echo "$library: the failure does not name the file"; fail=1
    fi
  fi
}
for library in ravlen_numerics ravlen_fit ravlen_plot ravlen_platform_gui ravlen_platform_widgets; do
  [ -f "$layers_dir/$library.cmake" ] || { echo "the build wrote no layer file for $library"; fail=1; }
done
[ "$fail" -eq 0 ] || exit 1
for layers in "$layers_dir"/*.cmake; do
  if ! output=$(cmake -DROOT="$source_dir" -DLAYERS="$layers" -P "$check" 2>&1); then
    echo "$output"; echo "the source tree fails $(basename "$layers")"; fail=1
  fi
done

run ravlen_numerics numerics pass '#include <vector>' '#include "numerics/linear.h"' '#include "platform/core/services.h"' '#include "local.h"'
run ravlen_numerics numerics fail '#include "app/globals.h"'
run ravlen_numerics numerics fail '#include "fit/fit_driver.h"'
run ravlen_numerics numerics fail '#include "../../app/globals.h"'
run ravlen_numerics numerics fail '  #  include "platform/qt/dc.h"'
run ravlen_numerics numerics pass '#include <numerics/linear.h>' '#include <platform/core/services.h>' '#include <sys/stat.h>'
run ravlen_numerics numerics fail '#include <app/globals.h>'
run ravlen_numerics numerics fail '  #  include  <fit/fit_driver.h>  // comment'
run ravlen_numerics numerics fail '#include <platform/qt/dc.h>'
run ravlen_fit fit pass '#include "lamm/lamm_options.h"' '#include "lammsystems/global_output.h"' '#include "scandata/globals.h"'
run ravlen_fit fit fail '#include "distrib/conti_run.h"'
run ravlen_fit fit fail '#include "plot/globals.h"'
run ravlen_plot plot pass '#include "equilibrium/x.h"' '#include "platform/qt/dc.h"'
run ravlen_plot plot fail '#include "app/txla_window.h"'
run ravlen_plot plot fail '#include <app/txla_window.h>'
for library in ravlen_platform_gui ravlen_platform_widgets; do
  run $library platform/qt pass '#include "platform/qt/dc.h"' '#include <platform/core/dialog_host.h>' '#include <QWidget>' '#include "local.h"'
  run $library platform/qt fail '#include "app/globals.h"'
  run $library platform/qt fail '#include <plot/globals.h>'
  run $library platform/qt fail '#include "../../../scandata/globals.h"'
done
exit $fail
