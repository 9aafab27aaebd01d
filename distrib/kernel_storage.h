#pragma once
// Memory of the linear problem of a continuous distribution: the kernel block (one profile per
// grid point and scan on the common radial grid) and the normal-equation block (normal matrix,
// regularized matrix, right-hand side, solutions, noise means and the solvers' work arrays).
// The layouts and every member are described with the globals (distrib/globals.h).
//
// The grid set-up (conti_grid.h) makes both blocks for every run and the end of a run releases
// them; the equilibrium analysis makes them with one variable per scan.  Each block is one
// zero-filled, 64-byte aligned heap allocation with separate tables of row pointers for 1-based
// access; an existing block is always released before a new one is made, so a block never
// changes size in place.  The memory of a released kernel block may be kept, and cleared, for the
// next block of the same size (the standard allocator only).  The standard allocator clears a
// block of 4 MB or more on nLammThreads threads (joined before it returns), so that its first
// touch is not paid on the calling thread alone.  Every index runs from 1.
//
// Sizes: n variables (grid points), S scans, R radii of the common grid.
// Thread: GUI thread.  Workers may write the blocks' rows while no allocation runs.

#include <cstddef>

// Makes the kernel block for n grid points, S scans and R radii (releasing an existing one
// first): every ppMCDKernel[i][j][r] reads 0.  False, with no message and nothing allocated,
// when a size is below 1 or any part of the block or its tables cannot be had.
bool AllocKernelMatrix(int n, int S, int R);
// Releases the kernel block (the tables made at allocation, whatever n says).  Does nothing when
// none exists.
void FreeKernelMatrix(int n);

// A second kernel block of the present block's sizes, for a caller that keeps one set of kernels
// while the next is computed (the continuous fit keeps the kernels of its best point).
struct KernelMatrixSlot {
  float*** table = nullptr;  // row pointers [1..rows][1..scans] into block
  float* block = nullptr;
  int rows = 0, scans = 0, radii = 0;
};
// Exchanges the present kernel block (ppMCDKernel, hKernelBlock) with the slot's, making the
// slot's block first (zero-filled, of the present sizes) when it has none or one of other sizes.
// The block sizes (nKernelBlockRows, ...) stay.  False, with nothing changed, when there is no
// present block or the slot's block cannot be had.  Not an allocation of the kernel block in the
// sense of KernelMatrixGeneration.
bool ExchangeKernelMatrix(KernelMatrixSlot* slot);
// Frees the slot's block and table; an empty slot is left alone.
void FreeKernelMatrixSlot(KernelMatrixSlot* slot);
// Counts the allocations and releases of the kernel block (AllocKernelMatrix, FreeKernelMatrix):
// kernels that a caller keeps across calls belong to the present block while it stays the same.
unsigned long KernelMatrixGeneration();

// Makes the normal-equation block for n variables, S scans and R radii (releasing an existing one
// first), and the NNLS marks and lists pNeqPassive, pNeqPassiveList, pNeqFactoredList [1..n].  On failure
// (also of a pointer table) shows the error box "could not allocate arrays, increase memory or take fewer
// scans", leaves no block and returns false.
bool AllocNormalEquations(int n, int S, int R);
// Releases the normal-equation block and pNeqPassive.  Does nothing when none exists.
void FreeNormalEquations(int n);

// The allocation of the two blocks and of their tables of row pointers, replaceable by tests that
// need a refused request.  block is 1 for the kernel block, 2 for the normal-equation block and 3
// for a pointer table of either; bytes is a multiple of 64.  The allocator returns zero-filled,
// 64-byte aligned memory (freed with std::free) or null.
enum DistribBlock : int { kKernelBlock = 1, kNeqBlock = 2, kPointerTable = 3 };
using DistribBlockAllocator = void* (*)(int block, std::size_t bytes);
// Installs an allocator (null: the standard one) and returns the previous one.
DistribBlockAllocator SetDistribBlockAllocator(DistribBlockAllocator allocator);

// The largest kernel block (kKernelBlock) or normal-equation block (kNeqBlock) made since the last
// reset, in bytes (for benchmarks that report a Run's memory).  GUI thread.
std::size_t DistribBlockBytesHighWater(DistribBlock block);
void ResetDistribBlockHighWater();
