#pragma once
// The tridiagonal solve of the moving hat's steps that are not whole periods, with the four lanes
// of TridiagonalLanes (tridiagonal_lanes.h) held side by side in vector registers.
//
// Same lanes, same joins, and every value the same products, quotients and differences in the same
// order as TridiagonalLanes::Solve, so the same bits: only where the values live differs (the
// lanes' factors and solutions interleaved, row t of lane j at 4 t + j, so that one vector holds
// the four lanes' rows t).  A system the lanes decline is declined here too, and so is every system
// where the processor has no vector registers of four doubles: the caller then goes the plain way.
//
// Arrays are 1-based over rows 1..n (band layout of band_solves.h).  The solver owns its work
// arrays: Reserve makes them, Solve only makes them when n grew.
//
// Thread: any; one solver belongs to one thread.

#include <vector>

#include "lamm/band_solves.h"

class HatLanesSolver {
 public:
  // Whether this processor runs the vector lanes at all.
  static bool Available();

  void Reserve(int n);
  // Solves band x = rhs over rows 1..n; x may alias rhs.  Returns the results of
  // TridiagonalLanes::Solve (kSolved, kDeclined: nothing written to x, kNotFinite).
  int Solve(ConstBandTriple band, const double* rhs, double* x, int n);

 private:
  // Interleaved per lane row: multiplier, own solution, response to the value before the lane and
  // to the value after it; the same in natural order for the first lane's leftover rows.
  std::vector<double> mult_, own_, before_, after_;
  std::vector<double> leadMult_, leadOwn_, leadBefore_, leadAfter_;
};
