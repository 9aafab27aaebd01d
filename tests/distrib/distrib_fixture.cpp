/*
 * Puts the globals of the distribution model into one known state around each test and frees what
 * the test allocated. SetUp loads the model parameters first and then overrides them with the c(s)
 * defaults; TearDown frees first and resets afterwards. The scan set is optional: a test that
 * needs data installs it itself, and the release clears it.
 */
#include "tests/distrib/distrib_fixture.h"

#include <string>

#include "distrib/distribution_arrays.h"
#include "distrib/globals.h"
#include "distrib/kernel_storage.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lammsystems/globals.h"
#include "models/model_catalog.h"
#include "numerics/globals.h"
#include "numerics/mofs_table.h"
#include "platform/core/interrupt.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "tests/scandata/scan_set_builder.h"

namespace distribtest {

void ResetDistributionModel() {
  // The model flags as the c(s) command leaves them; then the state of the distributions' own.
  SelectModel(FindModel(CM_CONTINUOUS_CS), [](int, bool) {});
  for (std::uint8_t* flag : {&bMCDinS, &bBufferSedCorrection, &bInhomogeneousSolvent, &bDLSData, &bMCDLogGrid,
                             &bMCDGridFromFile, &bInContiSimplex, &bSyntheticDistribution, &bSRangeWarningAccepted,
                             &bChangedSinceRun})
    *flag = 0;
  // Set again because the loop above has just cleared it with the other flags.
  bMCDinS = 1;
  bCompressibleSolvent = 1;
  MCDsmin = 0;
  MCDsmax = 15;
  xMCDResolution = 100;
  ff0min = 1;
  ff0max = 2;
  ff0resolution = 10;
  xFrictionalRatio = 1.2f;
  VBAR = 0.73f;
  fBufferDensity = 1.0f;
  // Keep this product in step with its factors: tests recover the buffer density as VBARRHO /
  // VBAR, here 0.73 / 0.73 = 1.
  VBARRHO = VBAR * fBufferDensity;
  RELVISCOSITY = 1.0f;
  xTemperatureK = 293.15f;
}

void ReleaseDistribution() {
  // The row counts must still be those of the allocated blocks.
  FreeKernelMatrix(nKernelBlockRows);
  FreeNormalEquations(nNeqBlockRows);
  FreeContiModelArrays();
  FreeMofSTable();
  ResetScanDataGlobals();
}

void DistribTest::SetUp() {
  InitModelParameters();
  ResetDistributionModel();
  bStopRequest = 0;
  szSdistFile[0] = '\0';
}

void DistribTest::TearDown() {
  ReleaseDistribution();
  ResetDistributionModel();
  bStopRequest = 0;
  szSdistFile[0] = '\0';
}

void DistribTest::InstallSmallScanSet(int nRadii) {
  synthetic::Settings st;
  st.times = synthetic::EvenTimes(1200, 600, 5);
  // With the default 111 radii the spacing is 1.10 / 110 = 0.01 cm.
  st.radii = synthetic::EvenRadii(6.05f, 7.15f, nRadii);
  std::vector<synthetic::Scan> scans(st.times.size());
  st.species = {{0.0, 0.0, 1.0}};
  scans = synthetic::MakeScans(st);
  // A failure here leaves only this helper; the calling test runs on unless it checks
  // HasFatalFailure.
  ASSERT_EQ(synthetic::InstallScans(scans, st), 0);
}

}  // namespace distribtest
