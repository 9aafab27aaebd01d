#pragma once
// A small linear problem for the tests of the normal equations: scans on a shared grid, kernels
// of smooth boundaries (not Lamm solutions: the algebra is under test), and data made from chosen
// amplitudes and noise.

#include <cstdint>
#include <vector>

namespace distribtest {

struct NeqProblem {
  int n = 7, S = 6, R = 30;
  int f0 = 5, f1 = 26;  // fit range on the grid
  std::uint32_t seed = 1;
  std::vector<double> x;   // true amplitudes [1..n]
  std::vector<double> ti;  // [1..R]
  std::vector<double> ri;  // [1..S]
  double baseline = 0;
  double sigma = 0;  // noise added to the data
};

// Installs the scans (data of the problem), allocates the blocks for n kernels and fills them.
void InstallNeqProblem(NeqProblem& p);
// The centred values of the plain definitions in double: kernel i (1-based) or the data (i = 0),
// scan j, radius r, for the noise model (0 none, 1 baseline, 2 TI, 3 RI, 4 TI+RI, 5 TI+RI with the
// first kernel fixed: data y - K_1, kernels 2..n).
struct ReferenceSystem {
  std::vector<std::vector<double>> A;  // [1..m][1..m]
  std::vector<double> b;               // [1..m]
  double yy = 0;
};
ReferenceSystem ReferenceNormalEquations(int model, double xBaselineValue);
// The same system (models 0 to 4) in the order of the tiled assembly, to the bit: every value
// centred in double as kernel (or data) minus its TI mean minus (its RI mean minus the sign of the
// grand mean times the grand mean), with the means the last assembly left in the block; every
// element the sum over the scans, in scan order, of its products summed over the radii of the fit
// range in ascending order, each product of A fused into its sum where the assembly fuses them
// (NeqAssemblyFusesProducts).
ReferenceSystem ScanByScanNormalEquations(int model, double xBaselineValue);

}  // namespace distribtest
