#!/usr/bin/env bash
# The fuzz targets as scripts/fuzz builds them (clang, libFuzzer, AddressSanitizer and UBSan), in a
# build folder of their own inside this one, each run once over its seed corpus: the normal build
# is GCC's, and without this a construct only GCC accepts would stop the fuzz build unnoticed.
# At most three compile jobs, as the test declares to CTest.
set -euo pipefail
source_dir=$1
build_dir=$2
jobs=${RAVLEN_JOBS:-3}
[ "$jobs" -gt 3 ] && jobs=3
RAVLEN_FUZZ_BUILD_DIR=$build_dir RAVLEN_JOBS=$jobs exec "$source_dir/scripts/fuzz" --replay
