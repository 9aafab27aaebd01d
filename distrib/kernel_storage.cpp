#include "distrib/kernel_storage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "distrib/globals.h"
#include "lamm/globals.h"
#include "numerics/nrutil.h"
#include "platform/core/error_box.h"
#include "platform/core/large_blocks.h"
#include "platform/core/worker_thread.h"

namespace {

constexpr std::size_t kAlign = 64;

// Clears a block.  A large one is cleared by the Lamm worker count of threads, each a run of whole
// pages: clearing a fresh block of tens of MB is mostly its page faults, which on one thread held
// the GUI thread up for a noticeable part of a Run while every core but one waited.
void ClearBlock(void* p, std::size_t bytes) {
  constexpr std::size_t kPage = 4096;
  constexpr std::size_t kParallelFrom = std::size_t{4} << 20;  // below this, starting threads costs more
  const std::size_t threads = static_cast<std::size_t>(std::clamp(nLammThreads, 1, 64));
  if (bytes < kParallelFrom || threads < 2) {
    std::memset(p, 0, bytes);
    return;
  }
  const std::size_t pages = (bytes + kPage - 1) / kPage;
  const std::size_t share = (pages + threads - 1) / threads * kPage;
  auto clear = [p, bytes, share](std::size_t t) {
    const std::size_t from = t * share;
    if (from < bytes) std::memset(static_cast<char*>(p) + from, 0, std::min(share, bytes - from));
  };
  std::vector<platform::WorkerThread> helpers(threads - 1);
  for (std::size_t t = 1; t < threads; ++t) helpers[t - 1].Start([&clear, t] { clear(t); });
  clear(0);
  for (platform::WorkerThread& h : helpers) h.Join();
}

// Large blocks on large pages where the system offers them: their first touch, in the clearing,
// takes a fault per 2 MB instead of per 4 kB (large_blocks.h).
void* StandardAllocator(int, std::size_t bytes) {
  void* p = platform::AllocateLargeBlock(bytes, kAlign);
  if (p) ClearBlock(p, bytes);
  return p;
}

DistribBlockAllocator allocator = nullptr;

// The kernel block released by the last Run, kept for a next one of the same size: a fresh block
// of that size (tens of MB) costs the page faults of its first touch again on every Run, which on
// a busy or virtual machine take longer than clearing memory that is already there.  Cleared
// before reuse like a new block; freed at exit.  Not used while a test allocator is installed.
struct SpareKernelBlock {
  void* block = nullptr;
  std::size_t bytes = 0;
  void Drop() {
    std::free(block);
    block = nullptr;
    bytes = 0;
  }
  ~SpareKernelBlock() { Drop(); }
} spareKernel;

// count elements of elementSize bytes, rounded up to the alignment; 0 on overflow.
std::size_t BlockBytes(std::size_t count, std::size_t elementSize) {
  if (count == 0 || count > (std::numeric_limits<std::size_t>::max() - kAlign) / elementSize) return 0;
  const std::size_t bytes = count * elementSize;
  return (bytes + kAlign - 1) / kAlign * kAlign;
}

std::size_t highWater[3] = {0, 0, 0};  // bytes of the largest kernel and normal-equation blocks

void* AllocBlock(int block, std::size_t bytes) {
  if (bytes == 0) return nullptr;
  if (block == kKernelBlock || block == kNeqBlock) highWater[block] = std::max(highWater[block], bytes);
  return allocator ? allocator(block, bytes) : StandardAllocator(block, bytes);
}

// A zero-filled table of `entries` pointers to T (freed with std::free), or null.
template <class T>
T** NewTable(std::size_t entries) {
  return static_cast<T**>(AllocBlock(kPointerTable, BlockBytes(entries, sizeof(T*))));
}

// a * b for sizes, 0 on overflow.
std::size_t Product(std::size_t a, std::size_t b) {
  if (a != 0 && b > std::numeric_limits<std::size_t>::max() / a) return 0;
  return a * b;
}

}  // namespace

std::size_t DistribBlockBytesHighWater(DistribBlock block) {
  return block == kKernelBlock || block == kNeqBlock ? highWater[block] : 0;
}

void ResetDistribBlockHighWater() { highWater[kKernelBlock] = highWater[kNeqBlock] = 0; }

DistribBlockAllocator SetDistribBlockAllocator(DistribBlockAllocator a) {
  DistribBlockAllocator previous = allocator;
  allocator = a;
  return previous;
}

namespace {

unsigned long kernelGeneration = 0;

// The table of row pointers of a kernel block of n grid points, S scans and R radii laid out in
// `block`, or null.
float*** MakeKernelTable(float* block, int n, int S, int R) {
  const std::size_t profile = static_cast<std::size_t>(R) + 1;
  float*** top = NewTable<float*>(static_cast<std::size_t>(n) + 1);
  if (!top) return nullptr;
  for (int i = 1; i <= n; ++i) {
    top[i] = NewTable<float>(static_cast<std::size_t>(S) + 1);
    if (!top[i]) {
      for (int k = 1; k < i; ++k) std::free(top[k]);
      std::free(top);
      return nullptr;
    }
    for (int j = 1; j <= S; ++j)
      top[i][j] = block + ((static_cast<std::size_t>(i) - 1) * S + (j - 1)) * profile;
  }
  return top;
}

void FreeKernelTable(float*** top, int n) {
  if (!top) return;
  for (int i = 1; i <= n; ++i) std::free(top[i]);
  std::free(top);
}

std::size_t KernelBlockBytes(int n, int S, int R) {
  return BlockBytes(Product(Product(static_cast<std::size_t>(n), static_cast<std::size_t>(S)),
                            static_cast<std::size_t>(R) + 1),
                    sizeof(float));
}

}  // namespace

bool AllocKernelMatrix(int n, int S, int R) {
  FreeKernelMatrix(nKernelBlockRows);
  ++kernelGeneration;
  if (n < 1 || S < 1 || R < 1) return false;
  const std::size_t bytes = KernelBlockBytes(n, S, R);
  float* block = nullptr;
  if (!allocator && bytes != 0 && spareKernel.bytes == bytes) {
    block = static_cast<float*>(std::exchange(spareKernel.block, nullptr));
    spareKernel.bytes = 0;
    highWater[kKernelBlock] = std::max(highWater[kKernelBlock], bytes);
    ClearBlock(block, bytes);
  } else {
    spareKernel.Drop();
    block = static_cast<float*>(AllocBlock(kKernelBlock, bytes));
  }
  if (!block) return false;
  float*** top = MakeKernelTable(block, n, S, R);
  if (!top) {
    std::free(block);
    return false;
  }
  hKernelBlock = block;
  ppMCDKernel = top;
  nKernelBlockRows = n;
  nKernelBlockScans = S;
  nKernelBlockRadii = R;
  return true;
}

void FreeKernelMatrix(int) {
  if (!ppMCDKernel || !hKernelBlock) return;
  ++kernelGeneration;
  FreeKernelTable(ppMCDKernel, nKernelBlockRows);
  if (!allocator) {
    spareKernel.Drop();
    spareKernel.block = hKernelBlock;
    spareKernel.bytes = KernelBlockBytes(nKernelBlockRows, nKernelBlockScans, nKernelBlockRadii);
  } else {
    std::free(hKernelBlock);
  }
  ppMCDKernel = nullptr;
  hKernelBlock = nullptr;
  nKernelBlockRows = nKernelBlockScans = nKernelBlockRadii = 0;
}

unsigned long KernelMatrixGeneration() { return kernelGeneration; }

bool ExchangeKernelMatrix(KernelMatrixSlot* slot) {
  if (!slot || !ppMCDKernel || !hKernelBlock) return false;
  const int n = nKernelBlockRows, S = nKernelBlockScans, R = nKernelBlockRadii;
  if (slot->block && (slot->rows != n || slot->scans != S || slot->radii != R)) FreeKernelMatrixSlot(slot);
  if (!slot->block) {
    float* block = static_cast<float*>(AllocBlock(kKernelBlock, KernelBlockBytes(n, S, R)));
    if (!block) return false;
    float*** top = MakeKernelTable(block, n, S, R);
    if (!top) {
      std::free(block);
      return false;
    }
    *slot = {top, block, n, S, R};
  }
  std::swap(ppMCDKernel, slot->table);
  std::swap(hKernelBlock, slot->block);
  return true;
}

void FreeKernelMatrixSlot(KernelMatrixSlot* slot) {
  if (!slot || !slot->block) return;
  FreeKernelTable(slot->table, slot->rows);
  std::free(slot->block);
  *slot = {};
}

namespace {

void ClearNeqMembers() {
  hNeqBlock = nullptr;
  ppRIKernelMean = ppTIKernelMean = nullptr;
  pRIDataMean = pTIDataMean = nullptr;
  pNeqRhs = nullptr;
  ppNeqMatrix = ppNeqRegMatrix = ppNeqWorkMatrix = nullptr;
  pMCDSolution = pNeqGradient = nullptr;
  pNeqWorkRhs = pNeqWorkDiag = pNeqWorkZ = pNeqTrial = nullptr;
  pBaselineKernelMean = pNeqMaxEntWork = pMCDSolution2 = nullptr;
  nNeqBlockRows = 0;
}

// A table of n + 1 row pointers, row i at first + (i - 1) * stride.
double** RowTable(double* first, int n, std::size_t stride) {
  double** t = NewTable<double>(static_cast<std::size_t>(n) + 1);
  if (!t) return nullptr;
  for (int i = 1; i <= n; ++i) t[i] = first + (static_cast<std::size_t>(i) - 1) * stride;
  return t;
}

void NoMemory() { ErrorBox("could not allocate arrays, increase memory or take fewer scans", 0); }

}  // namespace

bool AllocNormalEquations(int n, int S, int R) {
  FreeNormalEquations(nNeqBlockRows);
  if (n < 1 || S < 1 || R < 1) {
    NoMemory();
    return false;
  }
  const std::size_t n1 = static_cast<std::size_t>(n) + 1, S1 = static_cast<std::size_t>(S) + 1,
                    R1 = static_cast<std::size_t>(R) + 1;
  const std::size_t slots = 3 * static_cast<std::size_t>(n) + 10;
  const std::size_t a = Product(n1, S1), b = Product(n1, R1), c = Product(n1, slots);
  std::size_t count = 0;
  if (a && b && c && a <= std::numeric_limits<std::size_t>::max() - b - c) count = a + b + c;
  auto* block = static_cast<double*>(AllocBlock(kNeqBlock, BlockBytes(count, sizeof(double))));
  if (!block) {
    NoMemory();
    return false;
  }
  double* riMeans = block;
  double* tiMeans = riMeans + static_cast<std::size_t>(n) * S1;
  double* riData = tiMeans + static_cast<std::size_t>(n) * R1;
  double* tiData = riData + S1;
  double* slot0 = tiData + R1;
  auto slot = [&](std::size_t k) { return slot0 + k * n1; };
  ppRIKernelMean = RowTable(riMeans, n, S1);
  ppTIKernelMean = RowTable(tiMeans, n, R1);
  ppNeqMatrix = RowTable(slot(1), n, n1);
  ppNeqRegMatrix = RowTable(slot(n1), n, n1);
  ppNeqWorkMatrix = RowTable(slot(2 * static_cast<std::size_t>(n) + 3), n, n1);
  pNeqPassive = ivector(1, n);
  pNeqPassiveList = ivector(1, n);
  pNeqFactoredList = ivector(1, n);
  hNeqBlock = block;
  nNeqBlockRows = n;
  if (!ppRIKernelMean || !ppTIKernelMean || !ppNeqMatrix || !ppNeqRegMatrix || !ppNeqWorkMatrix ||
      !pNeqPassive || !pNeqPassiveList || !pNeqFactoredList) {
    FreeNormalEquations(n);
    NoMemory();
    return false;
  }
  pRIDataMean = riData;
  pTIDataMean = tiData;
  const std::size_t nn = static_cast<std::size_t>(n);
  pNeqRhs = slot(0);
  pMCDSolution = slot(2 * nn + 1);
  pNeqGradient = slot(2 * nn + 2);
  pNeqWorkRhs = slot(3 * nn + 3);
  pNeqWorkDiag = slot(3 * nn + 4);
  pNeqWorkZ = slot(3 * nn + 5);
  pNeqTrial = slot(3 * nn + 6);
  pBaselineKernelMean = slot(3 * nn + 7);
  pNeqMaxEntWork = slot(3 * nn + 8);
  pMCDSolution2 = slot(3 * nn + 9);
  return true;
}

void FreeNormalEquations(int) {
  if (hNeqBlock) {
    std::free(ppRIKernelMean);
    std::free(ppTIKernelMean);
    std::free(ppNeqMatrix);
    std::free(ppNeqRegMatrix);
    std::free(ppNeqWorkMatrix);
    std::free(hNeqBlock);
    free_ivector(pNeqPassive, 1, nNeqBlockRows);
    free_ivector(pNeqPassiveList, 1, nNeqBlockRows);
    free_ivector(pNeqFactoredList, 1, nNeqBlockRows);
    pNeqPassive = pNeqPassiveList = pNeqFactoredList = nullptr;
  }
  ClearNeqMembers();
}
