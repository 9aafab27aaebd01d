#include "platform/core/large_blocks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace platform {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

// Whether the system backs advised ranges by large pages: Linux with transparent huge pages set to
// "always" or "madvise" (read once).
bool LargePagesOnRequest() {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  static const bool offered = [] {
    std::FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!f) return false;
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    return read && (std::strstr(line, "[always]") || std::strstr(line, "[madvise]"));
  }();
  return offered;
#else
  return false;
#endif
}

}  // namespace

std::size_t LargePageBytes() { return LargePagesOnRequest() ? kLargePage : 0; }

void AdviseLargePages(void* p, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (!p || bytes < kLargeBlockBytes || !LargePagesOnRequest()) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t first = (begin + kLargePage - 1) / kLargePage * kLargePage;
  const std::uintptr_t last = (begin + bytes) / kLargePage * kLargePage;
  // Only a request: where it is refused the pages stay ordinary ones.
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

void* AllocateLargeBlock(std::size_t bytes, std::size_t alignment) {
  if (bytes == 0) return nullptr;
  std::size_t align = alignment < sizeof(void*) ? sizeof(void*) : alignment;
  if (bytes >= kLargeBlockBytes && LargePagesOnRequest() && align < kLargePage) align = kLargePage;
  // aligned_alloc wants a multiple of the alignment.
  if (bytes > SIZE_MAX - align) return nullptr;
  const std::size_t rounded = (bytes + align - 1) / align * align;
  void* p = std::aligned_alloc(align, rounded);
  if (p) AdviseLargePages(p, rounded);
  return p;
}

}  // namespace platform
