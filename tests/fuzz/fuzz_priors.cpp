// Prior files of the regularization: the plain two-column prior and the boundary table.  A prior
// file that cannot be used switches the prior off and leaves the grid's prior as it was; a
// boundary table that is refused leaves the prior and the stored curve as they were, and one that
// is taken stores a curve on the whole prior abscissa.

#include <cstdint>
#include <string>
#include <vector>

#include "distrib/distribution_arrays.h"
#include "distrib/globals.h"
#include "distrib/priors.h"
#include "fit/globals.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr int kGridPoints = 20;

// The c(s) grid s = 0.5, 1, ..., 10 S with the prior at its fresh value, and the prior's state as
// the program starts.
void FreshGrid() {
  bUsePriorProbabilities = bPriorFromDiscreteSpecies = bBoundaryPriorImported = bUseFf0Prior = 0;
  szPriorFileName.clear();
  for (int k = 1; k <= 10; ++k) {
    ClearPriorPeak(k);
    ClearFf0Prior(k);
  }
  ReleasePriorCurve();
  FreeContiModelArrays();
  fuzz::Check(AllocDistributionArrays(kGridPoints), "the grid cannot be made");
  for (int i = 1; i <= kGridPoints; ++i) {
    pMCDGrid[i] = 0.5f * static_cast<float>(i);
    pMCDGridAlt[i] = 500.0f * static_cast<float>(i);
  }
}

std::vector<double> Prior() { return std::vector<double>(pMCDPrior + 1, pMCDPrior + kGridPoints + 1); }

std::vector<double> StoredCurve() {
  std::vector<double> curve;
  for (int i = 1; i <= nPriorCurvePoints; ++i) {
    curve.push_back(pPriorCurveX[i]);
    curve.push_back(pPriorCurveY[i]);
  }
  return curve;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet();
  fuzz::ClearWorkFolder();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string in = fuzz::WriteInput("prior.dat", data, size);
  bContinuousModel = 1;
  bMCDinS = 1;

  // The plain prior file, read at the grid's set-up.
  FreshGrid();
  ReadMaxEntPriorFile();
  const std::vector<double> fresh = Prior();
  bUsePriorProbabilities = 1;
  ChoosePriorFile(in);
  ReadMaxEntPriorFile();
  if (!bUsePriorProbabilities) fuzz::Check(Prior() == fresh, "an unusable prior file changed the prior");

  // The same bytes as a boundary table, over a prior a run has set up.
  FreshGrid();
  bUsePriorProbabilities = 1;
  ReadMaxEntPriorFile();
  ChoosePriorFile(in);
  const std::vector<double> before = Prior(), curveBefore = StoredCurve();
  if (ImportBoundaryPrior()) {
    fuzz::Check(nPriorCurvePoints == kGridPoints, "an imported prior without a curve on the grid");
    for (int i = 1; i <= kGridPoints; ++i)
      fuzz::Check(pPriorCurveX[i] == pMCDPriorAbscissa[i], "the stored curve is off the prior abscissa");
  } else {
    fuzz::Check(Prior() == before, "a refused boundary table changed the prior");
    fuzz::Check(StoredCurve() == curveBefore, "a refused boundary table changed the stored curve");
  }
  fuzz::Check(fuzz::Contents(in) == bytes, "a reader changed its input");
  return 0;
}
