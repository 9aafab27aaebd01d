#include "lamm/lamm_lanes_kernels.h"

#include <algorithm>
#include <cstring>

#include "lamm/lamm_lanes.h"

static_assert(kLammLanes == 4 || kLammLanes == 8, "one or two vectors of four lanes per row");

// The vector helpers are inlined inside each form and never cross a call: their ABI does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace lanes_baseline {
#include "lamm/lamm_lanes_kernels.inc"
}  // namespace lanes_baseline

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("avx2")
#define RAVLEN_LANES_WIDE 1
namespace lanes_avx2 {
#include "lamm/lamm_lanes_kernels.inc"
}  // namespace lanes_avx2
#undef RAVLEN_LANES_WIDE
#pragma GCC pop_options
#define RAVLEN_LANES_AVX2 1
#endif

const LaneKernelTable& LaneKernelsBaseline() { return lanes_baseline::kTable; }

const LaneKernelTable& LaneKernels() {
#if defined(RAVLEN_LANES_AVX2)
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) return lanes_avx2::kTable;
#endif
  return lanes_baseline::kTable;
}
