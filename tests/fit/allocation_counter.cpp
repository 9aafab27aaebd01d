/*
 * While an AllocationCount lives, the wrapped allocators bump one shared counter, then forward to
 * the real allocators.
 */
#include "tests/fit/allocation_counter.h"

#include <atomic>
#include <cstddef>

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
void Note() {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
// _Znwm and _Znam are the mangled operator new and operator new[].
void* __real_malloc(std::size_t n);
void* __real_calloc(std::size_t n, std::size_t size);
void* __real__Znwm(std::size_t n);
void* __real__Znam(std::size_t n);

void* __wrap_malloc(std::size_t n) {
  Note();
  return __real_malloc(n);
}
void* __wrap_calloc(std::size_t n, std::size_t size) {
  Note();
  return __real_calloc(n, size);
}
void* __wrap__Znwm(std::size_t n) {
  Note();
  return __real__Znwm(n);
}
void* __wrap__Znam(std::size_t n) {
  Note();
  return __real__Znam(n);
}
}

namespace fittest {

AllocationCount::AllocationCount() {
  // Zeroed before counting starts, so no counted allocation is lost; the shared counter serves one
  // scope at a time.
  gAllocations = 0;
  gCounting = true;
}
AllocationCount::~AllocationCount() { gCounting = false; }
long AllocationCount::count() const { return gAllocations.load(); }

}  // namespace fittest
