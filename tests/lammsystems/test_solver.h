#pragma once
// A stand-in global solver that keeps the solvers' contract (lammsystems/global_output.h) with a
// known solution, and a small scan set in the scandata globals for it to write into.
//
// The solver takes steps of a fixed length (or of lengths a script gives), lands exactly on
// xLammTargetTime while bLammTargetTime is set, sets pLammConc to a known f(r, t) after every step
// and returns as the step's change the largest change of the profile; everything else is
// RunGlobalSolution's, as in every real solver.

#include <functional>
#include <utility>
#include <vector>

#include "scandata/scan_header.h"
#include "tests/testkit/core.h"

namespace lammsystemstest {

// Scans at the given times (s; in any order: pnScanOrder sorts them), each with `points` radii from
// meniscus to bottom, the common grid the same radii, every row zero; the global solvers' arrays
// for `grid` points on a uniform static grid.  Everything is put back when the fixture ends.
class ScanSet {
 public:
  ScanSet(std::vector<double> times, int points, double meniscus, double bottom, int grid);
  ~ScanSet();
  ScanSet(const ScanSet&) = delete;
  ScanSet& operator=(const ScanSet&) = delete;

  int scans() const { return n_; }
  int points() const { return points_; }
  // Rows of data scan k (file index), 1-based.
  std::vector<float>& fit(int k) { return fit_[k]; }
  std::vector<float>& species(int k) { return species_[k]; }
  std::vector<float>& gridRow(int component, int k) { return grid_[component][k]; }
  const std::vector<float>& radius() const { return radius_; }

 private:
  testkit::GlobalsRestorer keep_;
  int n_, points_;
  std::vector<ScanHeader> headers_;
  std::vector<int> order_, pointCount_;
  std::vector<float> radius_;
  std::vector<std::vector<float>> fit_, species_;
  std::vector<std::vector<std::vector<float>>> grid_;  // [component][scan]
  std::vector<float*> radiusPtr_, fitPtr_, speciesPtr_;
  std::vector<std::vector<float*>> gridPtr_;
};

// Starts a solution as an evaluation would: xLammTime t0, no steps yet, the first scan's output
// time as the target, running, no stop request.
void StartGlobalSolution(double t0);

struct TestSolver {
  TestSolver(std::function<double(double r, double t)> f, double step) : profile(std::move(f)), dt(step) {}
  std::function<double(double r, double t)> profile;
  double dt;
  // When set: the length of step number i (1-based) before landing on a target.
  std::function<double(int i)> stepLength;
  // Called after each step with its number (keys may be fed here).
  std::function<void(int i)> afterStep;
  // Starts the solution as an evaluation would (xLammTime t0, first scan, running) and runs it.
  void Run(double t0 = 0);
  int steps = 0;
  std::vector<double> times;  // end time of every step
};

}  // namespace lammsystemstest
