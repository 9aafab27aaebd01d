// The boundary-table prior (ImportBoundaryPrior, priors.h).

#include <vector>

#include "distrib/globals.h"
#include "distrib/priors.h"
#include "numerics/interpolation.h"
#include "numerics/matrix_file.h"
#include "numerics/nrutil.h"
#include "platform/core/error_box.h"

namespace {

constexpr const char* kOutsideRange =
    "The boundary of the prior table lies outside the s-range of the distribution";

// The continuous-model flag alone is not enough, because the other flags tested here each rule the
// import out.
bool ModelAcceptsBoundaryPrior() {
  return bContinuousModel && !bBoundaryAnalysis && !bLsGStar && !bLsGStarPlusDiscrete &&
         !bElectrophoresisLsG && !bZoneLsGStar && !bCsff0 && !bCsff0PlusDiscrete;
}

// Splits A at L on x in single precision into prior[k], prior[k+1] (tent height); false when L
// has no interval.
bool SplitInto(const std::vector<float>& xf, int n, float L, float A, std::vector<double>& prior) {
  const DeltaSplit s = SplitDeltaPeakSingle(xf.data(), n, L, A, 1, DeltaHeight::Tent);
  if (s.k == 0) return false;
  prior[static_cast<std::size_t>(s.k)] = s.atK;
  prior[static_cast<std::size_t>(s.k) + 1] = s.atK1;
  return true;
}

}  // namespace

// Reads the last two table rows as single peaks (S1, A1) and (S2, A2) and the rows before them as
// a curve in descending s. The result is built in a local array, so a refusal leaves pMCDPrior as
// it was.
bool ImportBoundaryPrior() {
  if (!ModelAcceptsBoundaryPrior()) {
    ErrorBox("Importing a boundary prior requires the c(s) model to be active", 0);
    return false;
  }
  const int n = nMCDGridPoints;
  // At least 5 points are needed so that x[3] does not lie beyond x[n - 2] in the range test
  // below.
  if (!pMCDPrior || !pMCDPriorAbscissa || n < 5) {
    ErrorBox("Importing a boundary prior needs the grid of the c(s) model: please run c(s) first", 0);
    return false;
  }
  int N = 0;
  float** table = ReadMatrixColumns(szPriorFileName.c_str(), 2, &N);
  if (!table || N < 3) {
    if (table) free_matrix(table, 1, 2, 1, N);
    ErrorBox("Could Not Open MaxEnt Prior File", 0);
    return false;
  }
  // The curve by ascending s, its ends widened by 1e-4.
  const int M = N - 2;
  std::vector<double> cx(static_cast<std::size_t>(M) + 1), cy(static_cast<std::size_t>(M) + 1);
  for (int j = 1; j <= M; ++j) {
    // Reverses the curve rows: for N = 6, j = 1 reads row 4 and j = 4 reads row 1.
    cx[static_cast<std::size_t>(j)] = table[1][N - 1 - j];
    cy[static_cast<std::size_t>(j)] = table[2][N - 1 - j];
  }
  cx[1] -= 1e-4;
  cx[static_cast<std::size_t>(M)] += 1e-4;
  const double lo = cx[1], hi = cx[static_cast<std::size_t>(M)];
  const float S1 = table[1][N - 1], A1 = table[2][N - 1], S2 = table[1][N], A2 = table[2][N];
  free_matrix(table, 1, 2, 1, N);

  const double* x = pMCDPriorAbscissa;
  // Keeps two grid points free on either side of the curve; the negated form also refuses limits
  // that are not numbers.
  if (!(x[3] <= lo && hi <= x[n - 2])) {
    ErrorBox(kOutsideRange, 0);
    return false;
  }
  std::vector<float> xf(static_cast<std::size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) xf[static_cast<std::size_t>(i)] = static_cast<float>(x[i]);
  std::vector<double> prior(static_cast<std::size_t>(n) + 1, 0.0);

  int k = 0;
  for (int i = 1; i <= n; ++i)
    if (x[i] <= S1) k = i;
  if (k < 2 || k > n - 2 || !SplitInto(xf, n, S1, A1, prior)) {
    ErrorBox(kOutsideRange, 0);
    return false;
  }
  int i1 = 0;
  for (int i = 1; i <= n; ++i)
    if (x[i] <= lo) i1 = i;
  int i2 = n + 1;
  for (int i = i1 + 1; i <= n; ++i)
    if (x[i] > hi) {
      i2 = i;
      break;
    }
  // True when some grid point lies within the curve. On a grid 1, 2, 3, 4, 5, a curve from 2.4 to
  // 4.1 gives i1 = 2 and i2 = 5, so it is interpolated. One from 2.4 to 2.8 gives i2 = 3 and would
  // touch no point, so the peak S2, A2 is placed instead.
  if (i2 > i1 + 1 && M >= 2) {
    InterpolateInsideDD(n, x, prior.data(), M, cx.data(), cy.data());
  } else if (i1 < 2 || i1 > n - 2 || !SplitInto(xf, n, S2, A2, prior)) {
    ErrorBox(kOutsideRange, 0);
    return false;
  }

  for (int i = 1; i <= n; ++i) pMCDPrior[i] = prior[static_cast<std::size_t>(i)];
  ReplacePriorCurve(n);
  for (int i = 1; i <= n; ++i) {
    pPriorCurveX[i] = x[i];
    // The offset of 1 % of A2 goes into the plotted curve only, not into the prior.
    pPriorCurveY[i] = pMCDPrior[i] + 0.01 * A2;
  }
  return true;
}
