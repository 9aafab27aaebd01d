// Run (213) of a discrete-species model in the started program: scans of one sedimenting species
// loaded with Load New Files, the species entered in the model, Run: the evaluation of the
// program reproduces the data and the window shows data, fit and residuals (the rendering is saved
// under the build folder for a person to look at).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "fit/rmsd.h"
#include "lammsystems/globals.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/scan_set.h"
#include "tests/app/recording_entries.h"
#include "tests/synthetic/synthetic_scans.h"
#include "tests/testkit/main_window.h"

namespace {

TEST(RunDiscreteSpecies, RunOnLoadedScansShowsTheFitOfTheSpecies) {
  runtest::ModelSnapshot model;
  runtest::Restore saved{
      &bDiscreteSpecies,        &bFitMAndS,        &bConcentrationsByNNLS, &blocalAutoVaryBaseline,
      &blocalFitTimeIndepNoise, &blocalFitRINoise, &bInfoWizardMessages};
  // 20 absorbance scans of 5 S, 6e-7 cm^2/s, 0.8 OD at 50000 rpm.
  synthetic::Settings st;
  st.species = {{5.0, 6.0e-7, 0.8}};
  st.times = synthetic::EvenTimes(600, 300, 20);
  st.radii = synthetic::EvenRadii(6.05f, 7.15f, 221);
  st.optics = 'R';
  const std::vector<synthetic::Scan> scans = synthetic::MakeScans(st);
  ASSERT_EQ(scans.size(), 20u);
  testkit::TempFolder data;
  const std::vector<std::string> paths = synthetic::WriteScanFiles(scans, data.path().string());
  ASSERT_EQ(paths.size(), 20u);
  std::vector<std::string> names;
  for (const std::string& p : paths) names.push_back(std::filesystem::path(p).filename().string());

  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  w.SetClientSize(1400, 1000);
  program.dialogs.answerFiles(data.path().string(), names).answerPrompt("1");  // every scan
  w.SendCommand(CM_LOAD_NEW_FILES);
  ASSERT_EQ(nScans, 20);
  Meniscus = 6.0f;
  Bottom = 7.2f;

  // The species as the parameter dialog would enter it: s, D in 1e-7 cm^2/s, loading.
  bDiscreteSpecies = 1;
  bFitMAndS = 0;
  bConcentrationsByNNLS = blocalAutoVaryBaseline = blocalFitTimeIndepNoise = blocalFitRINoise = 0;
  bInfoWizardMessages = 0;
  for (int c = 1; c <= 4; ++c) pbComponentIncluded[c] = c == 1;
  pS[1] = 5.0f;
  pMorD[1] = 6.0f;
  pConc[1] = 0.8f;
  xBaseline = 0;
  CopyParamsToFitVector();

  program.dialogs.clear();
  ASSERT_TRUE(w.HasCommand(CM_RUN));
  w.SendCommand(CM_RUN);
  EXPECT_EQ(program.dialogs.countContaining("not available"), 0);
  EXPECT_EQ(bFitAvailable, 1);
  EXPECT_FALSE(w.bRunActive);
  EXPECT_LE(CalculateRmsd(), 1e-3f);

  const QImage image = w.RenderClient();
  testkit::SaveImage(image, "run_discrete_species.png");
  EXPECT_EQ(image.size(), QSize(1400, 1000));
  program.Stop();
  FreeScanSet();
  FreeFileList();
  Meniscus = Bottom = FitLeftLim = FitRightLim = 0;
}

}  // namespace
