// Generate Single (214) in the started program with the synthetic-data engine: one species, its
// scans written into the chosen folder and loaded as the data, the realised noise shown in the
// window (the rendering is saved under the build folder for a person to look at).

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/globals.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "numerics/random.h"
#include "platform/core/preference_files.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "tests/app/recording_entries.h"
#include "tests/testkit/main_window.h"

namespace fs = std::filesystem;

namespace {

TEST(GenerateSingleData, OneSpeciesIsWrittenLoadedAndItsNoiseShown) {
  runtest::ModelSnapshot model;
  runtest::Restore saved{
      &bDiscreteSpecies,        &bFitMAndS,        &bConcentrationsByNNLS, &blocalAutoVaryBaseline,
      &blocalFitTimeIndepNoise, &blocalFitRINoise, &bInfoWizardMessages,   &bContinuousModel,
      &bBoundaryAnalysis,       &bRemoveSpikes};
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  w.SetClientSize(1400, 1000);
  // The parameter dialog closes unchanged: the model is set here.
  w.BindCommand(CM_PARAMETERS, [] {});
  bDiscreteSpecies = 1;
  bContinuousModel = 0;
  bBoundaryAnalysis = 0;
  bInfoWizardMessages = 0;
  for (int c = 1; c <= 4; ++c) pbComponentIncluded[c] = c == 1;
  pS[1] = 4;
  pMorD[1] = 6;
  pConc[1] = 0.5f;
  Meniscus = 6.0f;
  xBaseline = 0;
  CopyParamsToFitVector();

  testkit::TempFolder data;
  program.dialogs.answerMessage(platform::IDNO);  // D and s
  for (const char* text : {"0.002", "50000"}) program.dialogs.answerPrompt(std::string(text));
  program.dialogs.answerMessage(platform::IDNO);  // no acceleration phase
  for (const char* text : {"300", "20", "0.01"}) program.dialogs.answerPrompt(std::string(text));
  program.dialogs.answerFiles(data.str(), {"0000x.RA0"});
  SeedGasdev(11);
  w.SendCommand(CM_GENERATE_SINGLE);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  EXPECT_FALSE(bComputing);

  ASSERT_EQ(nScans, 20);
  EXPECT_EQ(pnScanPoints[1], 601);
  for (int i = 1; i <= 20; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%05d.ra0", i);
    EXPECT_TRUE(fs::is_regular_file(data.path() / name)) << name;
  }
  EXPECT_EQ(fs::path(std::string(szDataDrive) + szDataDir), data.path() / "");
  // The plateau of the last scan (t = 6000 s) at 7.0 cm: 0.5 e^(-2 s omega^2 t) with noise 0.01.
  const double w2t = 6000 * 50000.0 * 50000.0 * 39.47841760435743 / 3600;
  const int last = pnScanOrder[20];
  int p = 1;
  while (ppScanRadius[last][p] < 7.0f) ++p;
  EXPECT_NEAR(ppScanFit[last][p], 0.5 * std::exp(-2 * 4e-13 * w2t), 0.002 * 0.5);
  EXPECT_EQ(bFitAvailable, 0);

  // "mean dev = 0.0100..  " in the upper left, at (10, 50): dark text in the band from y = 50.
  const QImage image = w.RenderClient();
  testkit::SaveImage(image, "generate_single_data.png");
  ASSERT_EQ(image.size(), QSize(1400, 1000));
  int dark = 0;
  for (int y = 50; y < 64; ++y)
    for (int x = 10; x < 200; ++x) dark += qGray(image.pixel(x, y)) < 100;
  EXPECT_GT(dark, 100);
}

}  // namespace
