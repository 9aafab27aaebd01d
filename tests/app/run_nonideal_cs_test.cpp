// Run (213) of c(s) with a non-ideal discrete component (585) in the started program, as a user
// gives it: the scans of two species loaded with Load New Files, the model chosen and its entries
// made (the discrete species at 3.2 S, log10 ks = -2, TI and RI noise, the total concentration from
// the data), Run.  The distribution appears in its pane, the level table's two files are in the
// temp folder, and the loaded scans keep every bit; the rendering is saved under the build folder
// for a person to look at.

#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "distrib/distribution_arrays.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/ctot_table.h"
#include "lammsystems/globals.h"
#include "numerics/physics.h"
#include "platform/core/preference_files.h"
#include "platform/core/program_paths.h"
#include "plot/analysis_plots.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set.h"
#include "tests/app/recording_entries.h"
#include "tests/synthetic/synthetic_scans.h"
#include "tests/testkit/main_window.h"

namespace {

std::vector<float> LoadedSignal() {
  std::vector<float> all;
  for (int k = 1; k <= nScans; ++k)
    all.insert(all.end(), ppScanSignal[k] + 1, ppScanSignal[k] + pnScanPoints[k] + 1);
  return all;
}

TEST(RunNonidealDiscreteCs, DistributionShownTableWrittenScansUntouched) {
  runtest::ModelSnapshot model;
  runtest::Restore saved{&bInfoWizardMessages,
                         &blocalFitTimeIndepNoise,
                         &blocalFitRINoise,
                         &blocalAutoVaryBaseline,
                         &bRegShowBoth,
                         &bRegMaxEnt,
                         &bMultiThreading,
                         &nThreads,
                         &bCtotFromData,
                         &xLog10Ks,
                         &xLog10Kd};
  const std::vector<synthetic::Scan> scans = synthetic::MakeScans(synthetic::TwoSpeciesRunSettings(true));
  ASSERT_EQ(scans.size(), 36u);
  testkit::TempFolder data;
  std::vector<std::string> names;
  for (const std::string& p : synthetic::WriteScanFiles(scans, data.path().string()))
    names.push_back(std::filesystem::path(p).filename().string());

  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  w.SetClientSize(1400, 1000);
  program.dialogs.answerFiles(data.path().string(), names).answerPrompt("1");  // every scan
  w.SendCommand(CM_LOAD_NEW_FILES);
  ASSERT_EQ(nScans, 36);
  bInfoWizardMessages = 0;
  w.SendCommand(CM_CONTINUOUS_CS_NONIDEAL);
  ASSERT_EQ(bCsPlusNonidealDiscrete, 1);
  // The entries as the parameter dialog leaves them: cell, fit limits, the discrete species of
  // 3.2 S with the molar mass of D = 7.0e-7 cm^2/s, a c(s) grid of 4-15 S in 30 points, P 0.68,
  // f/f0 1.35, ks 0.01 and kd 1e-8 per mg/ml, TI and RI noise, the estimate from the data.
  Meniscus = 6.05f;
  Bottom = 7.25f;
  FitLeftLim = 6.08f;
  ApplyLeftFitLimit();
  FitRightLim = 7.20f;
  ApplyRightFitLimit();
  blocalFitTimeIndepNoise = blocalFitRINoise = 1;
  blocalAutoVaryBaseline = 0;
  bCtotFromData = 1;
  pFitParams[13] = Meniscus;
  pFitParams[14] = Bottom;
  pFitParams[15] = 0;
  pFitParams[1] = 4;
  pFitParams[5] = 15;
  pFitParams[9] = 30;
  pFitParams[2] = 0.68f;
  pFitParams[11] = 1.35f;
  pFitParams[6] = 3.2f;
  pFitParams[10] = MFromSD(3.2f, 7.0e-7f, 20.0f);
  pFitParams[20] = -2;
  pFitParams[21] = -8;
  CopyFitVectorToParams();
  const std::vector<float> loaded = LoadedSignal();
  for (const char* file : {"ppBoundaryFracts.dat", "ppNonIdCtotTable.dat"})
    std::filesystem::remove(szTempFolder + file);

  program.dialogs.clear();
  ASSERT_TRUE(w.HasCommand(CM_RUN));
  w.SendCommand(CM_RUN);
  EXPECT_TRUE(program.dialogs.asked().empty());
  EXPECT_EQ(bFitAvailable, 1);
  EXPECT_EQ(bContiSystemSolved, 1);
  ASSERT_NE(pDistributionPlot, nullptr);
  ASSERT_EQ(nMCDGridPoints, 30);
  EXPECT_EQ(IsoConcTable().bCtotTableAllocated, 1);
  for (const char* file : {"ppBoundaryFracts.dat", "ppNonIdCtotTable.dat"})
    EXPECT_TRUE(std::filesystem::exists(szTempFolder + file)) << file;
  const std::vector<float> after = LoadedSignal();
  ASSERT_EQ(after.size(), loaded.size());
  EXPECT_EQ(std::memcmp(after.data(), loaded.data(), loaded.size() * sizeof(float)), 0);

  const QImage image = w.RenderClient();
  testkit::SaveImage(image, "run_nonideal_cs_distribution.png");
  ASSERT_EQ(image.size(), QSize(1400, 1000));
  const CWINPlot& plot = *pDistributionPlot;
  for (int i = 1; i <= nMCDGridPoints; ++i) {
    const int x = plot.MapX(pMCDGrid[i]), y = plot.MapY(pMCDValues[i]);
    EXPECT_TRUE(x >= plot.nLeft && x <= plot.nRight && y >= plot.nTop && y <= plot.nBottom)
        << "point " << i << " at (" << x << ", " << y << ")";
  }

  // A new scan set releases the table that described the old one.
  FreeContiModelArrays();
  FreeScanSet();
  EXPECT_EQ(IsoConcTable().bCtotTableAllocated, 0);
  FreeFileList();
  program.Stop();
  FreeLammArrays();
  Meniscus = Bottom = FitLeftLim = FitRightLim = 0;
  bContinuousModel = bCsPlusNonidealDiscrete = 0;
}

}  // namespace
