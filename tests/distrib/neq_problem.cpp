/*
 * Sets up a synthetic linear least-squares problem in the distribution globals and works out its
 * normal equations A and b by two routes, as truths for tests of the assembly. The installer comes
 * first: it puts the scans, the fit range and the kernels where both routes read them. One route
 * takes its means from the data and kernels themselves, so it checks the algebra. The other takes
 * the means stored by the assembly, which must therefore have run for the same model, and follows
 * its order of summation.
 */
#include "tests/distrib/neq_problem.h"

#include <cmath>
#include <random>

#include "distrib/globals.h"
#include "distrib/kernel_storage.h"
#include "distrib/neq_assembly.h"
#include "scandata/globals.h"
#include "tests/synthetic/synthetic_scans.h"

namespace distribtest {

// Kernels are drawn before amplitudes and noise, so one seed gives the same kernels whether or not
// p.x is supplied. Vectors the caller fills are 1-based: x needs n + 1 elements, ti R + 1 and ri S
// + 1.
void InstallNeqProblem(NeqProblem& p) {
  std::mt19937 rng(p.seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::normal_distribution<double> gauss;
  synthetic::Settings st;
  st.times = synthetic::EvenTimes(1000, 500, p.S);
  st.radii = synthetic::EvenRadii(6.1f, 7.1f, p.R);
  std::vector<synthetic::Scan> scans = synthetic::MakeScans(st);
  // Kernels: boundaries at radii that move with the grid point and the scan, plus a little
  // randomness that keeps the problem well conditioned.
  std::vector<std::vector<std::vector<float>>> K(
      p.n + 1, std::vector<std::vector<float>>(p.S + 1, std::vector<float>(p.R + 1)));
  for (int i = 1; i <= p.n; ++i)
    for (int j = 1; j <= p.S; ++j)
      for (int r = 1; r <= p.R; ++r) {
        // For i = 1, j = 1 the centre is 6.15 + 0.12 * 0.7 = 6.234; for i = 7, j = 6 it is 7.578,
        // beyond the last radius 7.1, so that kernel shows only its rising foot.
        const double centre = 6.15 + 0.12 * i * (0.5 + 0.2 * j);
        const double v = 1 / (1 + std::exp(-(st.radii[r - 1] - centre) / (0.02 + 0.01 * i)));
        K[i][j][r] = static_cast<float>(v * (1 - 0.03 * j) + 0.05 * unit(rng));
      }
  if (p.x.empty()) {
    // Drawn amplitudes lie between 0.2 and 1.2, clearly positive, and stay in p for the caller to
    // compare with.
    p.x.assign(p.n + 1, 0.0);
    for (int i = 1; i <= p.n; ++i) p.x[i] = 0.2 + unit(rng);
  }
  for (int j = 1; j <= p.S; ++j)
    for (int r = 1; r <= p.R; ++r) {
      double y = p.baseline;
      // Uses the kernels already rounded to float, the same values that are installed below, so
      // without noise only the rounding of y separates data and model.
      for (int i = 1; i <= p.n; ++i) y += p.x[i] * K[i][j][r];
      if (!p.ti.empty()) y += p.ti[r];
      if (!p.ri.empty()) y += p.ri[j];
      y += p.sigma * gauss(rng);
      scans[j - 1].y[r - 1] = static_cast<float>(y);
    }
  synthetic::InstallScans(scans, st);
  nGridFitFirst = p.f0;
  nGridFitLast = p.f1;
  nMCDGridPoints = p.n;
  AllocKernelMatrix(p.n, p.S, p.R);
  AllocNormalEquations(p.n, p.S, p.R);
  for (int i = 1; i <= p.n; ++i)
    for (int j = 1; j <= p.S; ++j)
      for (int r = 1; r <= p.R; ++r) ppMCDKernel[i][j][r] = K[i][j][r];
}

ReferenceSystem ReferenceNormalEquations(int model, double xBaselineValue) {
  const int n = nMCDGridPoints, S = nScans, R = nGridPoints, f0 = nGridFitFirst, f1 = nGridFitLast;
  const int M = f1 - f0 + 1;
  const bool fixed = model == 5;
  const int first = fixed ? 2 : 1;
  // value(i, j, r): kernel i, or the data for i = 0 (y - K_1 in the fixed form).
  auto value = [&](int i, int j, int r) -> double {
    if (i > 0) return ppMCDKernel[i][j][r];
    double y = ppGridSignal[j][r];
    // The first kernel enters with amplitude 1, so it moves to the data side.
    if (fixed) y -= ppMCDKernel[1][j][r];
    if (model == 0) y -= xBaselineValue;
    return y;
  };
  const bool ti = model == 2 || model == 4 || model == 5, ri = model == 3 || model == 4 || model == 5;
  auto centred = [&](int i) {
    std::vector<std::vector<double>> c(S + 1, std::vector<double>(R + 1, 0.0));
    std::vector<double> tiMean(R + 1, 0.0), riMean(S + 1, 0.0);
    double grand = 0;
    // TI means cover every radius, while the RI and grand means below cover the fit range only.
    for (int r = 1; r <= R; ++r) {
      for (int j = 1; j <= S; ++j) tiMean[r] += value(i, j, r);
      tiMean[r] /= S;
    }
    for (int j = 1; j <= S; ++j) {
      for (int r = f0; r <= f1; ++r) riMean[j] += value(i, j, r);
      // The grand sum must take riMean[j] while it is still a sum, before the division by M.
      grand += riMean[j];
      riMean[j] /= M;
    }
    grand /= static_cast<double>(S) * M;
    for (int j = 1; j <= S; ++j)
      for (int r = 1; r <= R; ++r) {
        double v = value(i, j, r);
        if (model == 1) v -= grand;
        if (ti) v -= tiMean[r];
        if (ri) v -= riMean[j];
        // Both means contain the grand mean, so it was subtracted twice: a constant 5 gives 5 - 5
        // - 5 + 5 = 0.
        if (ti && ri) v += grand;
        c[j][r] = v;
      }
    return c;
  };
  const int m = n - (first - 1);
  std::vector<std::vector<std::vector<double>>> k(m + 1);
  // In the fixed form k[1] holds kernel 2, and n = 7 leaves m = 6 unknowns.
  for (int v = 1; v <= m; ++v) k[v] = centred(v + first - 1);
  const auto y = centred(0);
  ReferenceSystem s;
  s.A.assign(m + 1, std::vector<double>(m + 1, 0.0));
  s.b.assign(m + 1, 0.0);
  // The plain loop order: row by row, scan by scan, radius by radius, the lower triangle mirrored.
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j <= S; ++j)
      for (int r = f0; r <= f1; ++r) {
        const double ki = k[i][j][r], d = y[j][r];
        for (int l = 1; l <= i; ++l) s.A[i][l] += ki * k[l][j][r];
        s.b[i] += ki * d;
        // Added during the first row only, or yy would be counted m times.
        if (i == 1) s.yy += d * d;
      }
  for (int i = 1; i <= m; ++i)
    for (int l = 1; l < i; ++l) s.A[l][i] = s.A[i][l];
  return s;
}

ReferenceSystem ScanByScanNormalEquations(int model, double xBaselineValue) {
  const int n = nMCDGridPoints, S = nScans, f0 = nGridFitFirst, f1 = nGridFitLast;
  const bool ti = model == 2 || model == 4, ri = model == 3 || model == 4;
  // Model 1 gives c = +grand; model 4 gives c = RI mean - grand, which adds the grand mean back.
  const int grandSign = model == 1 ? -1 : (model == 4 ? 1 : 0);
  // Kernel i (i = 0: the data) of scan j at radius r, centred.
  auto centred = [&](int i, int j, int r) -> double {
    if (i == 0) {
      double y = ppGridSignal[j][r];
      if (model == 0) y -= xBaselineValue;
      const double c = (ri ? pRIDataMean[j] : 0.0) - grandSign * xDataMean;
      return y - (ti ? pTIDataMean[r] : 0.0) - c;
    }
    const double c = (ri ? ppRIKernelMean[i][j] : 0.0) - grandSign * pBaselineKernelMean[i];
    return ti ? ppMCDKernel[i][j][r] - ppTIKernelMean[i][r] - c : ppMCDKernel[i][j][r] - c;
  };
  ReferenceSystem s;
  s.A.assign(n + 1, std::vector<double>(n + 1, 0.0));
  s.b.assign(n + 1, 0.0);
  const bool fused = NeqAssemblyFusesProducts();
  for (int i = 1; i <= n; ++i)
    for (int l = 0; l <= i; ++l)  // l = 0: the data, for b
      for (int j = 1; j <= S; ++j) {
        // Each scan starts from zero and is added as a whole; a single running total would round
        // differently.
        double sum = 0;
        if (l > 0 && fused)  // A's products as the assembly sums them on this processor
          for (int r = f0; r <= f1; ++r) sum = std::fma(centred(i, j, r), centred(l, j, r), sum);
        else
          for (int r = f0; r <= f1; ++r) sum += centred(i, j, r) * centred(l, j, r);
        (l == 0 ? s.b[i] : s.A[i][l]) += sum;
      }
  for (int i = 1; i <= n; ++i)
    for (int l = 1; l < i; ++l) s.A[l][i] = s.A[i][l];
  return s;
}

}  // namespace distribtest
