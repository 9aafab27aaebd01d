#pragma once
// Large blocks of memory (the kernels, the normal equations, work storage of tens to hundreds of
// MB) on large pages where the system offers them on request.
//
// A fresh block costs a page fault per page on its first touch; with 4 kB pages that is tens of
// thousands of faults for a kernel block, and on a virtual machine each of them costs as much as
// clearing several pages: the clearing of a fresh block of a few hundred MB took seconds.  Large
// pages (2 MB) take one fault each and fewer translation misses when the block is streamed.  Where
// the system gives none the block is an ordinary one: the contents and the results never depend on
// it.
//
// Thread: any.

#include <cstddef>

namespace platform {

// Blocks from this size on are aligned to, and advised for, large pages.
inline constexpr std::size_t kLargeBlockBytes = std::size_t{4} << 20;

// An uncleared block of `bytes` aligned to at least `alignment` (a power of two), released with
// std::free; null when there is no memory (or bytes is 0).
void* AllocateLargeBlock(std::size_t bytes, std::size_t alignment);

// Asks the system to back the whole large pages inside [p, p + bytes) by large pages, before they
// are first touched.  Nothing for smaller ranges or where the system has no such request.
void AdviseLargePages(void* p, std::size_t bytes);

// The size of a large page where the system uses them on request, else 0 (for tests).
std::size_t LargePageBytes();

}  // namespace platform
