#pragma once
// Kernels of a continuous fit's search, kept for a point that the search evaluates again.
//
// The searches of the continuous fit (conti_fit.cpp) evaluate one point after the other, and the
// regularized evaluation that ends a search repeats its best point.  Within one search nothing
// but the fitted parameters changes what the kernels are made of (the fit holds the window), so
// the kernels of a point are known again when the packed point, the species lists (s, D, vbar),
// meniscus, bottom, fit limits and the common grid's sizes are the same bits and the kernel block
// has not been made anew.  The kernels of the lowest-valued point so far are kept in a second
// kernel block: the blocks are exchanged (kernel_storage.h), never copied, so keeping costs no
// time.  Outside a search nothing is kept and every kernel stage solves.
//
// Calling order: BeginKernelReuse when a search starts (blocks set up); per evaluation
// NoteKernelReusePoint, then the kernel stage (ReuseKernels; when false, the list solver and
// NoteKernelsSolved), then NoteKernelReuseValue; EndKernelReuse when the search has ended.
// Thread: GUI thread.

#include <cstddef>

// A search of n packed parameters begins: nothing is kept yet.
void BeginKernelReuse(int n);
// The search has ended: the second block is freed; later kernel stages solve as always.
void EndKernelReuse();
// The point [1..n] of the evaluation about to run, as its parameters were applied; it serves the
// next kernel stage only.
void NoteKernelReusePoint(const float* point);
// The kernel stage of species 1..N (s in S, D in cm^2/s, vbar in ml/g, 1-based): true when the
// present kernel block now holds this evaluation's kernels, so that nothing is to be solved.
// False outside a search, without a noted point, or when they are not known; the present block
// is then free to be written (kept kernels have moved to the second block, or are forgotten when
// it cannot be had).
bool ReuseKernels(int N, const double* s, const double* D, const double* vbar);
// The list solver has written the kernels of the stage that ReuseKernels refused; `complete`
// when every species was solved and nothing stopped the list.
void NoteKernelsSolved(bool complete);
// The value of the evaluation: the lowest one of the search so far keeps its kernels.
void NoteKernelReuseValue(float value);
// The largest kernel block whose kernels are kept (a second block of its size lives as long as
// the search); above it only a point repeated at once is reused.  Initially 256 MB.  Returns the
// previous limit.
std::size_t SetKernelReuseByteLimit(std::size_t bytes);
// Kernel stages since the last BeginKernelReuse that reused kernels instead of solving them (kept
// after EndKernelReuse, for the figures of a whole fit).
int KernelReuseCount();
