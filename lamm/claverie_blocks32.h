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

// Where a substitution over blocks stopped: the first row left (back, the top row of the first
// block left) and the unknown of the last row done.
struct Reached {
  int row;
  double u;
};

// The factors laid out for every block that ends before row n, and for the first half (16 rows)
// of the next block when that half does: claverie_rows::kWide32ForwardBlock doubles per block in
// forward, kWide32BackBlock in back.  The arrays are read to row n + 32 (a half block's other
// lanes take what lies beyond row n, and no substitution reads them).  Returns the count of
// halves of 16 rows laid out, (n - 1) / 16; the whole blocks are half as many.
int LayOut(const FactorArrays& f, double* forward, double* back, int n);

// The forward substitution over the whole blocks from row i (1 mod 32) while a laid-out block ends
// before row n, from u the unknown of row i - 1.
Reached Forward(const double* forward, int halves, const RhsSource& src, double u, double* result, int i, int n);

// The back substitution over the whole blocks whose top row is i (0 mod 32), while the block lies
// in rows first..n-1, from u the unknown of row i + 1.
Reached Back(const double* back, int halves, double u, double* result, int i, int first, int n);

#if defined(__x86_64__)
// With AVX: the 16 rows from row i (1 mod 16; back, the 16 rows whose top row is i, 0 mod 16) when
// their half is laid out and they lie in the rows of the substitution, as four groups side by side
// and the chain through them one group after the other: the bits of the groups taken one by one.
// Reaches the row after them (back, the top row of the 16 below), else stays at i.
Reached ForwardHalf(const double* forward, int halves, const RhsSource& src, double u, double* result, int i, int n);
Reached BackHalf(const double* back, int halves, double u, double* result, int i, int first, int n);
#endif

}  // namespace claverie_blocks32
