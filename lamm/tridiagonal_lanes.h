#pragma once
// One tridiagonal solve, band x = rhs, with the rows cut into lanes that are eliminated side by
// side: the moving hat's steps that are not whole periods each have a system of their own.
//
// The Thomas algorithm is one long chain of divisions, each waiting for the last.  Here every lane
// is eliminated on its own (the lanes' chains are independent, so the processor overlaps them),
// together with the lane's two responses to the unknown values just outside it; a short system
// over the lanes' end values then joins them, and one pass adds each lane's share of its
// neighbours' values.  In exact arithmetic the result is the Thomas algorithm's; in floating point
// it agrees with it to round-off for the diagonally dominant systems of the Lamm solvers.  A
// system that is not (a multiplier or a lane's response above 1 in magnitude, a pivot that is zero
// or not finite, a join that would divide by a small number) is declined, and the caller solves it
// with the Thomas algorithm, which reports such pivots as it always has.
//
// Arrays are 1-based over rows 1..n (band layout of band_solves.h).  The solver owns its work
// arrays: Reserve makes them, Solve only makes them when n grew.
//
// Thread: any; one solver belongs to one thread.

#include <vector>

#include "lamm/band_solves.h"

class TridiagonalLanes {
 public:
  // Results of Solve.
  static constexpr int kSolved = 0;     // x holds the solution, every value finite
  static constexpr int kDeclined = 1;   // nothing written to x: solve with the Thomas algorithm
  static constexpr int kNotFinite = 2;  // x holds the solution, some value not finite

  // Systems of fewer rows are declined (lanes of fewer rows gain nothing).
  static constexpr int kLanes = 4;
  static constexpr int kShortestLane = 32;

  void Reserve(int n);
  // Solves band x = rhs over rows 1..n; x may alias rhs.
  int Solve(ConstBandTriple band, const double* rhs, double* x, int n);

 private:
  // Per row: multiplier, forward solution and then the lane's own solution, the response to the
  // value before the lane (forward, then solved), the response to the value after it.
  std::vector<double> mult_, own_, before_, after_;
};
