// Run (213) of c(s) after the cell was typed in the parameter dialog, as a user gives it: 40 scans
// of two species (3.2 S and 7.8 S) whose radii start in the air before the meniscus (5.95 cm)
// loaded with Load New Files (200), "Continuous c(s) Distribution" (275), meniscus 6.0 cm and
// bottom 7.2 cm typed in the parameter dialog (212), Run.  The loader placed the left fit limit
// at 5.96 cm, against the meniscus it took from the first radius.  While that limit is still the
// automatic one it follows the typed meniscus: Run asks nothing and the distribution shows both
// species.  A limit the user set stays where it is; Run then says once that it moves it to the
// meniscus, and still computes the distribution.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "tests/app/recording_entries.h"
#include "tests/synthetic/synthetic_scans.h"
#include "tests/testkit/main_window.h"

namespace {

// The scans: those of the Run tests' two species in a 6.0-7.2 cm cell, 40 every 300 s, radii
// 5.95-7.19 cm every 0.01 cm, with nothing in the air before the meniscus.
std::vector<synthetic::Scan> CellScans() {
  synthetic::Settings st = synthetic::TwoSpeciesRunSettings(false, true);
  st.meniscus = 6.0;
  st.bottom = 7.2;
  st.times = synthetic::EvenTimes(540, 300, 40);
  st.radii = synthetic::EvenRadii(6.0f, 7.19f, 120);
  std::vector<synthetic::Scan> scans = synthetic::MakeScans(st);
  for (synthetic::Scan& s : scans)
    for (int k = 1; k <= 5; ++k) {
      s.r.insert(s.r.begin(), 6.0f - 0.01f * static_cast<float>(k));
      s.y.insert(s.y.begin(), 0.0f);
    }
  return scans;
}

// The two peaks of the distribution: the largest values in 2-5 S and in 6-10 S, each well above
// the least value between them.
void ExpectBothPeaks() {
  ASSERT_GT(nMCDGridPoints, 10);
  auto largestIn = [](float lo, float hi) {
    int best = 0;
    for (int i = 1; i <= nMCDGridPoints; ++i)
      if (pMCDGrid[i] >= lo && pMCDGrid[i] <= hi && (best == 0 || pMCDValues[i] > pMCDValues[best])) best = i;
    return best;
  };
  const int p1 = largestIn(2, 5), p2 = largestIn(6, 10);
  ASSERT_GT(p1, 0);
  ASSERT_GT(p2, 0);
  float between = pMCDValues[p1];
  for (int i = p1; i <= p2; ++i) between = std::min(between, pMCDValues[i]);
  EXPECT_NEAR(pMCDGrid[p1], 3.2, 0.3);
  EXPECT_NEAR(pMCDGrid[p2], 7.8, 0.5);
  EXPECT_GT(pMCDValues[p1], 0);
  EXPECT_GT(pMCDValues[p2], 0);
  EXPECT_LT(between, 0.3f * std::min(pMCDValues[p1], pMCDValues[p2]));
}

class RunAfterTypedCell : public ::testing::Test {
 protected:
  // Loads the scans into a program that starts without a cell, chooses c(s) with a 0-15 S grid of
  // 100 points (vbar 0.73, water) and types meniscus 6.0 and bottom 7.2 in the parameter dialog.
  TXLAWindow& LoadAndChooseCs(float userLeftLimit) {
    const std::vector<synthetic::Scan> scans = CellScans();
    EXPECT_EQ(scans.size(), 40u);
    std::vector<std::string> names;
    for (const std::string& p : synthetic::WriteScanFiles(scans, data.path().string()))
      names.push_back(std::filesystem::path(p).filename().string());
    Meniscus = Bottom = FitLeftLim = FitRightLim = 0;  // a fresh start has no cell
    TXLAWindow& w = program.Start();
    w.SetClientSize(1400, 1000);
    program.dialogs.answerFiles(data.path().string(), names).answerPrompt("1");  // every scan
    w.SendCommand(CM_LOAD_NEW_FILES);
    EXPECT_EQ(nScans, 40);
    EXPECT_LT(FitLeftLim, 6.0f);  // placed against the first radius
    bInfoWizardMessages = 0;
    w.SendCommand(CM_CONTINUOUS_CS);
    EXPECT_EQ(bMCDinS, 1);
    blocalFitTimeIndepNoise = blocalFitRINoise = blocalAutoVaryBaseline = 0;
    pFitParams[1] = 0;
    pFitParams[5] = 15;
    pFitParams[9] = 100;
    pFitParams[2] = 0.68f;
    pFitParams[11] = 1.35f;
    pFitParams[3] = 0.73f;      // vbar
    pFitParams[7] = 1.0f;       // density
    pFitParams[12] = 0.01002f;  // viscosity (P)
    CopyFitVectorToParams();
    if (userLeftLimit > 0) {
      FitLeftLim = userLeftLimit;  // the user's own limit
      ApplyLeftFitLimit();
    }
    program.dialogs.clear();
    program.dialogs.answerParam({{435, "6.0"}, {437, "7.2"}}, platform::IDOK);
    w.SendCommand(CM_PARAMETERS);
    EXPECT_FLOAT_EQ(Meniscus, 6.0f);
    EXPECT_FLOAT_EQ(Bottom, 7.2f);
    program.dialogs.clear();
    return w;
  }
  runtest::ModelSnapshot model;
  runtest::Restore saved{&bInfoWizardMessages,
                         &blocalFitTimeIndepNoise,
                         &blocalFitRINoise,
                         &blocalAutoVaryBaseline,
                         &Meniscus,
                         &Bottom,
                         &FitLeftLim,
                         &FitRightLim};
  testkit::TempFolder data;
  testkit::TestProgram program;
};

TEST_F(RunAfterTypedCell, AutomaticFitLimitsFollowTheTypedCellAndRunAsksNothing) {
  TXLAWindow& w = LoadAndChooseCs(0);
  EXPECT_GT(FitLeftLim, 6.0f);
  EXPECT_LT(FitRightLim, 7.2f);
  w.SendCommand(CM_RUN);
  EXPECT_TRUE(program.dialogs.asked().empty()) << program.dialogs.asked().front().text;
  EXPECT_EQ(bFitAvailable, 1);
  ExpectBothPeaks();
}

TEST_F(RunAfterTypedCell, AUserLimitOutsideTheTypedCellIsNamedOnceThenRunComputes) {
  TXLAWindow& w = LoadAndChooseCs(5.97f);
  EXPECT_FLOAT_EQ(FitLeftLim, 5.97f);  // the user's limit stays where the user put it
  w.SendCommand(CM_RUN);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  const std::string& text = program.dialogs.asked().front().text;
  EXPECT_NE(text.find("left fit limit 5.970 cm"), std::string::npos) << text;
  EXPECT_NE(text.find("meniscus 6.000 cm"), std::string::npos) << text;
  EXPECT_GE(FitLeftLim, 6.0f);
  EXPECT_EQ(bFitAvailable, 1);
  ExpectBothPeaks();
}

}  // namespace
