#pragma once
// The static-grid engine's substitutions 32 rows at a time: rows 32b+1..32b+32 as eight groups of
// four side by side, each group's rows as the substitution four rows at a time forms them, and the
// chain through the groups' last rows taken as a prefix scan in three steps instead of one group
// after the other.  The scan is the block's own order of operations: every form (AVX-512, AVX,
// plain) follows it, so that they give the same bits on every processor.
//
// Thread: any; no state (the forms are chosen by claverie_rows' switches).

namespace claverie_blocks32 {

// The factorisation's arrays over rows 1..n (fwd*, back* as in CLammIdeal::StaticFactorSlot).
struct FactorArrays {
  const double *inv, *subInv, *gam, *fwd2, *fwd3, *fwd4, *back2, *back3, *back4;
};

// A right-hand side: the array rhs, or (rhs null) the right matrix's bands times old, each row
// bDiag old_i + bSub old_(i-1) + bSuper old_(i+1) in that order.
struct RhsSource {
  const double* rhs;
  const double *bSub, *bDiag, *bSuper, *old;
};

// The factors of the blocks that end before row n laid out: claverie_rows::kWide32ForwardBlock
// doubles per block in forward, kWide32BackBlock in back.  Returns the count of blocks.
int LayOut(const FactorArrays& f, double* forward, double* back, int n);

// The forward substitution over the blocks from row i (1 mod 32) while a laid-out block ends
// before row n, from u the unknown of row i - 1 (left as that of the last row done).  Returns the
// first row left.
int Forward(const double* forward, int blocks, const RhsSource& src, double& u, double* result, int i, int n);

// The back substitution over the blocks whose top row is i (0 mod 32), while the block lies in rows
// first..n-1, from u the unknown of row i + 1.  Returns the top row of the first block left.
int Back(const double* back, int blocks, double& u, double* result, int i, int first, int n);

}  // namespace claverie_blocks32
