#pragma once
// Counts the heap allocations of the code under test while a scope is alive: operator new and
// new[] and malloc and calloc, as referenced by the program's own libraries and the tests (the
// test program is linked with --wrap for these symbols, tests/fit/CMakeLists.txt).

namespace fittest {

class AllocationCount {
 public:
  AllocationCount();
  ~AllocationCount();
  AllocationCount(const AllocationCount&) = delete;
  AllocationCount& operator=(const AllocationCount&) = delete;
  long count() const;  // allocations since the scope began
};

}  // namespace fittest
