// The evaluation of discrete species against independent computations: data of one species made
// by the static-grid engine on a fine fixed grid (2000 points) are reproduced by the evaluation at
// the program's default options, and noisy data lead back to the species' s and D.

#include <gtest/gtest.h>

#include <cmath>

#include "fit/discrete_evaluation.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "fit/rmsd.h"
#include "scandata/globals.h"
#include "tests/fit/evaluation_fixture.h"

namespace fittest {
namespace {

class DiscretePhysics : public EvaluationTest {
 protected:
  // One species of 5 S, D 6e-7 cm^2/s and 0.8 OD at 50000 rpm.
  static synthetic::Settings OneSpecies(double sigma) {
    synthetic::Settings st = AcceptanceSettings('R');
    st.species = {{5.0, 6.0e-7, 0.8}};
    st.options = StaticGridOptions(2000);
    st.sigma = sigma;
    st.seed = 23;
    return st;
  }
  float RmsdAt(float s, float D7) {
    pS[1] = s;
    pMorD[1] = D7;
    CopyParamsToFitVector();
    RunDiscreteSed();
    return CalculateRmsd();
  }
};

TEST_F(DiscretePhysics, OneSpeciesAtDefaultOptionsMatchesAFineStaticGridSolution) {
  MakeAndInstall(OneSpecies(0));
  SetComponent(1, 5.0f, 6.0f, 0.8f);
  // Simulated straight into the fit rows on the scans' radii ...
  RunDiscreteSed();
  EXPECT_LE(CalculateRmsd(), 1e-3f);
  EXPECT_EQ(bFitAvailable, 1);
  EXPECT_TRUE(host.asked().empty());
  // ... and on the common grid with the amplitude solved there.
  bConcentrationsByNNLS = 1;
  RunDiscreteSed();
  EXPECT_LE(CalculateRmsd(), 1e-3f);
  EXPECT_NEAR(pConc[1], 0.8f, 0.8f * 2e-3f);
}

TEST_F(DiscretePhysics, NoisyDataHaveTheirLeastRmsdAtTheSpeciesSAndD) {
  MakeAndInstall(OneSpecies(0.005));
  SetComponent(1, 5.0f, 6.0f, 0.8f);
  bConcentrationsByNNLS = 1;
  float best = 1e30f, bestS = 0, bestD = 0;
  for (int i = -10; i <= 10; ++i)
    for (int j = -10; j <= 10; ++j) {
      const float s = 5.0f + 0.01f * i, D7 = 6.0f + 0.06f * j;
      const float rmsd = RmsdAt(s, D7);
      if (rmsd < best) best = rmsd, bestS = s, bestD = D7;
    }
  EXPECT_LE(std::fabs(bestS - 5.0f), 5.0f * 0.005f);
  EXPECT_LE(std::fabs(bestD - 6.0f), 6.0f * 0.03f);
  // The least rmsd is the noise itself.
  EXPECT_NEAR(best, 0.005f, 0.0002f);
}

}  // namespace
}  // namespace fittest
