/*
 * Puts the global model, solver and scan state into a known condition around each evaluation test
 * and supplies the standard settings those tests run on. One reset routine serves both set-up and
 * tear-down, so a test neither inherits nor leaves behind changed globals. Tests then install
 * scans and describe components; each change to the model parameters is followed by a copy into
 * the fit vector, which keeps the two in step.
 */
#include "tests/fit/evaluation_fixture.h"

#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "fit/nonlinear_detection.h"
#include "lamm/globals.h"
#include "lamm/lamm_options_table.h"
#include "numerics/globals.h"
#include "platform/core/interrupt.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"
#include "tests/scandata/scan_set_builder.h"

namespace fittest {

synthetic::Settings AcceptanceSettings(char optics, int nRadii) {
  synthetic::Settings st;
  st.rpm = 50000;
  st.meniscus = 6.0;
  st.bottom = 7.2;
  // The last of the 40 scans falls at 300 + 39 * 300 = 12000 s.
  st.times = synthetic::EvenTimes(300, 300, 40);
  st.radii = synthetic::EvenRadii(6.05f, 7.15f, nRadii);
  st.optics = optics;
  return st;
}

LammNumericalOptions StaticGridOptions(int n) {
  LammNumericalOptions o = LammNumericalOptionsFrom(LammOptionValues{}, 0);
  // The automatic choices are switched off as well, so that the requested grid of n points is not
  // replaced.
  o.CLbAutoAlgorithm = false;
  o.CLbClaverie = true;
  o.CLbMovingHat = false;
  o.CLbAutoGridSize = false;
  o.CLnRequestedGrid = n;
  return o;
}

namespace {

void ResetEvaluationState() {
  ResetScanDataGlobals();
  FreeNonlinearDetectionArrays();
  SetLammOptions(LammOptionValues{});
  bNonlinearDetection = 0;
  xNonlinearPower = 1;
  xNonlinearBaseline = 0;
  bShowTransformed = 0;
  NonlinDetection().xAppliedNonlinPower = 1;
  NonlinDetection().xAppliedNonlinBaseline = 0;
  DiscreteEval().bConstantSpecies = 0;
  bStopRequest = 0;
  FitRun().bFitInProgress = 0;
  DiscreteEval().bDiscretizationWarned = 0;
  SerialFitRun().bSerialFitRunning = 0;
  bInitialScanLoaded = 0;
  bVariableSpeed = 0;
  DiscreteEval().nFirstSimulatedScan = 1;
  xBaseline = 0;
  for (float& a : DiscreteEval().pComponentAmplitude) a = 0;
  VBAR = 0.73f;
  fBufferDensity = 1.0f;
  // Derived from the two lines above, here 0.73; a test that changes either factor must recompute
  // it.
  VBARRHO = VBAR * fBufferDensity;
  RELVISCOSITY = 1.0f;
  xTemperatureK = 293.15f;
  // Gas constant in erg/(mol K), giving about 2.437e10 erg/mol at 293.15 K.
  RT = 8.31451e7f * xTemperatureK;
}

// The null and range tests come first, so the flag array is read only for components 1 to
// nComponents.
bool Included(int c) { return pbComponentIncluded && c >= 1 && c <= nComponents && pbComponentIncluded[c]; }

}  // namespace

void EvaluationTest::SetUp() {
  ModelStateTest::SetUp();
  ResetEvaluationState();
  pfnComponentIncluded = Included;
  pfnFreeNonlinearDetectionArrays = FreeNonlinearDetectionArrays;
  pfnReapplyNonlinearDetection = [](int rebuild) { ReapplyNonlinearDetection(LoadedScans(), rebuild != 0); };
  bFitMAndS = 0;
  // Written without a null check: the base set-up must have run by now.
  for (int c = 1; c <= 4; ++c) pbComponentIncluded[c] = 0;
  CopyParamsToFitVector();
}

void EvaluationTest::TearDown() {
  ResetEvaluationState();
  ModelStateTest::TearDown();
}

// A failed assertion returns from this method only; the calling test carries on unless it checks
// for the failure.
void EvaluationTest::Install(const std::vector<synthetic::Scan>& scans, const synthetic::Settings& st) {
  ASSERT_FALSE(scans.empty());
  pfnComponentIncluded = Included;
  ASSERT_EQ(synthetic::InstallScans(scans, st), 0);
  // Set again so that these hooks hold whatever the installation left in them.
  pfnComponentIncluded = Included;
  pfnFreeNonlinearDetectionArrays = FreeNonlinearDetectionArrays;
  pfnReapplyNonlinearDetection = [](int rebuild) { ReapplyNonlinearDetection(LoadedScans(), rebuild != 0); };
}

void EvaluationTest::MakeAndInstall(const synthetic::Settings& st) { Install(synthetic::MakeScans(st), st); }

// The index is not checked, and nComponents is not raised: a component above it still counts as
// not included.
void EvaluationTest::SetComponent(int c, float s, float D7, float loading) {
  pbComponentIncluded[c] = 1;
  pS[c] = s;
  pMorD[c] = D7;
  pConc[c] = loading;
  CopyParamsToFitVector();
}

}  // namespace fittest
