/*
 * Puts the global solver state into a small, known configuration before each test and resets it
 * afterwards. SetUp exchanges the array model and keeps the previous one, which TearDown
 * reinstates once the arrays are freed.
 */
#include "tests/fit/global_path_fixture.h"

#include "fit/globals.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "scandata/globals.h"
#include "scandata/initial_data.h"

namespace fittest {

void GlobalPathTest::SetUp() {
  EvaluationTest::SetUp();
  LammArrayModel model;
  // Both predicates read the flags when called, so a test may choose its scheme after SetUp.
  model.reactingSystem = [] { return bABComplex != 0; };
  model.concentrationDependent = [] {
    return bMonomerDimer || bMonomerTrimer || bMonomer124 || bMonomer148 || bNonidealSingle;
  };
  previousModel_ = SetLammArrayModel(model);
  nLammGrid = 200;
  bLinearLammEquation = 1;
  solvers = std::make_unique<ScriptedSolvers>();
}

void GlobalPathTest::TearDown() {
  solvers.reset();
  FreeLammArrays();
  FreeInitialData();
  SetLammArrayModel(previousModel_);
  // From here on the globals get fixed values, not ones saved in SetUp.
  nLammGrid = 1000;
  bLinearLammEquation = bExternalLoadingCell = bSpecialGeometry282 = bElectrophoresis = 0;
  bFaxenMode = bKeepFinalProfile = bDlsStokesRadii = 0;
  bInhomogeneousSolvent = 0;
  bCompressibleSolvent = 1;
  bInitialScanLoaded = 0;
  LammRun().bRepairMeniscusConc = LammRun().bSuppressTruncation = 0;
  xBufSignal = 30;
  xZoneParam = 0.1f;
  EvaluationTest::TearDown();
}

void GlobalPathTest::InstallEmptyScans(int n, double rpm, char optics) {
  st = AcceptanceSettings(optics, 120);
  // With the default n of 6, the scans fall at 300 to 1800 s.
  st.times = synthetic::EvenTimes(300, 300, n);
  st.rpm = rpm;
  MakeAndInstall(st);
}

std::vector<std::vector<float>> GlobalPathTest::FitRows() const {
  std::vector<std::vector<float>> rows;
  // Points count from 1: for 120 points this copies elements 1 to 120, the end pointer being one
  // past the last.
  for (int s = 1; s <= nScans; ++s) rows.emplace_back(ppScanFit[s] + 1, ppScanFit[s] + pnScanPoints[s] + 1);
  return rows;
}

}  // namespace fittest
