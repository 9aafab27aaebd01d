// Fit (215) of a discrete species in the started program: seeded synthetic scans of one species
// of known s, D and loading, the parameters started off the truth, the simplex driver: the fit
// recovers them within the noise, the data set's parameter file holds the result, and the window
// shows the fit information (the rendering is saved under the build folder for a person to look
// at).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "fit/fit_driver.h"
#include "fit/globals.h"
#include "fit/meniscus_bottom_bounds.h"
#include "fit/model_parameters.h"
#include "fit/rmsd.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "numerics/random.h"
#include "platform/core/preference_files.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/scan_set.h"
#include "tests/app/recording_entries.h"
#include "tests/synthetic/synthetic_scans.h"
#include "tests/testkit/main_window.h"
#include "tests/testkit/text.h"

namespace {

TEST(FitDiscreteSpecies, RecoversSAndDAndTheMeniscusOfSeededScans) {
  runtest::ModelSnapshot model;
  runtest::Restore saved{
      &bDiscreteSpecies,         &bFitMAndS,        &bConcentrationsByNNLS, &blocalAutoVaryBaseline,
      &blocalFitTimeIndepNoise,  &blocalFitRINoise, &bInfoWizardMessages,   &blocalVaryMeniscus,
      &blocalVaryBottom,         &MINMENISCUS,      &MAXMENISCUS,           &bUserMeniscusBottomLimits,
      &bSaveBestParamsDuringFit, &xFitTolerance,    &bShowFitInfoOnPaint,   &bFitBaseline};
  // 20 absorbance scans of 5 S, 6e-7 cm^2/s, 0.8 OD at 50000 rpm, meniscus 6.0 cm, noise 0.005.
  const synthetic::Settings st = synthetic::SingleSpeciesSettings();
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
  ASSERT_NE(szTmpParsFile[0], 0);
  Meniscus = 6.0f;
  Bottom = 7.2f;
  MINMENISCUS = 5.95f, MAXMENISCUS = 6.05f;
  bUserMeniscusBottomLimits = 1;

  // s, D and loading 10 % off the truth, the meniscus at 6.02 cm; all four float.
  bDiscreteSpecies = 1;
  bFitMAndS = 0;
  bConcentrationsByNNLS = blocalAutoVaryBaseline = blocalFitTimeIndepNoise = blocalFitRINoise = 0;
  bInfoWizardMessages = 0;
  bSaveBestParamsDuringFit = 1;
  xFitTolerance = 0.01f;
  for (int c = 1; c <= 4; ++c) pbComponentIncluded[c] = c == 1;
  pS[1] = 5.5f, pMorD[1] = 6.6f, pConc[1] = 0.88f;
  pbFitS[1] = pbFitMorD[1] = pbFitConc[1] = 1;
  Meniscus = 6.02f;
  blocalVaryMeniscus = 1;
  blocalVaryBottom = 0;
  xBaseline = 0;
  CopyParamsToFitVector();
  SeedGasdev(7);

  program.dialogs.clear();
  ASSERT_TRUE(w.HasCommand(CM_FIT));
  w.SendCommand(CM_FIT);
  EXPECT_TRUE(program.dialogs.asked().empty()) << program.dialogs.asked().front().text;
  EXPECT_FALSE(w.bFitActive);

  // The noise (0.005) limits what the data say: s within 0.5 %, D within 3 %, the meniscus
  // within 0.002 cm, and the rmsd of the best fit is the noise's within 5 %.
  EXPECT_NEAR(pS[1], 5.0f, 0.025f);
  EXPECT_NEAR(pMorD[1], 6.0f, 0.18f);
  EXPECT_NEAR(Meniscus, 6.0f, 0.002f);
  EXPECT_NEAR(pConc[1], 0.8f, 0.01f);
  EXPECT_NEAR(CalculateRmsd(), 0.005f, 0.05f * 0.005f);
  EXPECT_EQ(FitRun().bFitInProgress, 0);

  // The parameter file of the data set holds the final state (entry 0 = 1) of the result.
  const std::vector<double> file = testkit::NumberLines(testkit::ReadFile(szTmpParsFile));
  ASSERT_GE(file.size(), 95u);
  EXPECT_EQ(file[0], 1.0);
  EXPECT_NEAR(file[2], pConc[1], 1e-5);
  EXPECT_NEAR(file[4], pMorD[1], 1e-5);
  EXPECT_NEAR(file[6], pS[1], 1e-5);
  EXPECT_NEAR(file[39], Meniscus, 1e-5);

  // The fit information in the upper left of the window: the first row, the files, lies above the
  // data pane and is written in dark text.
  const QImage image = w.RenderClient();
  testkit::SaveImage(image, "fit_discrete_species.png");
  ASSERT_EQ(image.size(), QSize(1400, 1000));
  int dark = 0;
  for (int y = 10; y < 24; ++y)
    for (int x = 10; x < 300; ++x) dark += qGray(image.pixel(x, y)) < 100;
  EXPECT_GT(dark, 200);

  // Printed with the fit information: twelve rows at (320, 110), (320, 130), ... and the last
  // three at x = 310.
  testkit::PrintCapture capture;
  program.dialogs.answerPrintToPdf(program.file("fit.pdf"));
  program.dialogs.answerMessage(platform::IDYES);
  w.SendCommand(CM_PRINT);
  ASSERT_EQ(capture.pages().size(), 1u);
  const auto& page = capture.pages()[0];
  testkit::SaveImage(page.image, "fit_discrete_species_printed.png");
  std::vector<std::pair<QPointF, std::string>> rows;
  for (const platform::Primitive& p : page.log)
    if (p.kind == platform::Primitive::Kind::Text && p.points[0].x() >= 300 && p.points[0].x() <= 320 &&
        p.points[0].y() >= 110 && p.points[0].y() <= 330)
      rows.emplace_back(p.points[0], p.text);
  ASSERT_EQ(rows.size(), 12u);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(rows[k].first, QPointF(k < 9 ? 320 : 310, 110 + 20 * k)) << k;
  EXPECT_EQ(rows[0].second, "fitting files 00001.ra0 to 00020.ra0");
  char text[64];
  std::snprintf(text, sizeof text, "Meniscus = %f  ", static_cast<double>(Meniscus));
  EXPECT_EQ(rows[6].second, text);
  EXPECT_EQ(rows[10].second, "vbar = 0.7300 (fix)");
  // The set goes while the window's hooks are installed, so that its plots go with it.
  FreeScanSet();
  FreeFileList();
  program.Stop();
  Meniscus = Bottom = FitLeftLim = FitRightLim = 0;
}

// The meniscus typed into the parameter dialog, then Fit, as a user does it: the automatic bounds
// set at load around the default 5.95 cm (5.93 to 5.97) follow the typed 6.0 cm, so the fit is
// not clamped onto a stale bound; it ends at the least rmsd, that of Marquardt-Levenberg started
// at the truth, with the meniscus inside its bounds.
TEST(FitDiscreteSpecies, AMeniscusTypedInTheDialogThenFitEndsAtTheLeastRmsd) {
  runtest::ModelSnapshot model;
  runtest::Restore saved{&bDiscreteSpecies,
                         &bFitMAndS,
                         &bConcentrationsByNNLS,
                         &blocalAutoVaryBaseline,
                         &blocalFitTimeIndepNoise,
                         &blocalFitRINoise,
                         &bInfoWizardMessages,
                         &blocalVaryMeniscus,
                         &blocalVaryBottom,
                         &MINMENISCUS,
                         &MAXMENISCUS,
                         &MINBOTTOM,
                         &MAXBOTTOM,
                         &bUserMeniscusBottomLimits,
                         &bSaveBestParamsDuringFit,
                         &xFitTolerance,
                         &bShowFitInfoOnPaint,
                         &bFitBaseline,
                         &blocalVaryMeniscusWarned,
                         &bMarquardtLevenberg};
  const synthetic::Settings st = synthetic::SingleSpeciesSettings();  // meniscus 6.0 cm
  const std::vector<synthetic::Scan> scans = synthetic::MakeScans(st);
  testkit::TempFolder data;
  const std::vector<std::string> paths = synthetic::WriteScanFiles(scans, data.path().string());
  std::vector<std::string> names;
  for (const std::string& p : paths) names.push_back(std::filesystem::path(p).filename().string());

  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  program.dialogs.answerFiles(data.path().string(), names).answerPrompt("1");
  w.SendCommand(CM_LOAD_NEW_FILES);
  ASSERT_EQ(nScans, 20);
  bDiscreteSpecies = 1;
  bFitMAndS = 0;
  bConcentrationsByNNLS = blocalAutoVaryBaseline = blocalFitTimeIndepNoise = blocalFitRINoise = 0;
  bInfoWizardMessages = 0;
  bSaveBestParamsDuringFit = 0;
  bMarquardtLevenberg = 0;
  xFitTolerance = 0.01f;
  blocalVaryMeniscusWarned = 1;
  for (int c = 1; c <= 4; ++c) pbComponentIncluded[c] = c == 1;
  pS[1] = 5.5f, pMorD[1] = 6.6f, pConc[1] = 0.88f;
  pbFitS[1] = pbFitMorD[1] = pbFitConc[1] = 1;
  xBaseline = 0;
  Meniscus = 5.95f;
  Bottom = 7.2f;
  blocalVaryBottom = 0;
  bUserMeniscusBottomLimits = 0;
  SetAutoMeniscusBottomLimits();
  ASSERT_FLOAT_EQ(MAXMENISCUS, 5.97f);
  CopyParamsToFitVector();

  // Meniscus 6.0 typed and floated in the dialog, then Fit.
  program.dialogs.clear();
  program.dialogs.answerParam({{434, "1"}, {435, "6.0"}}, platform::IDOK);
  w.SendCommand(CM_PARAMETERS);
  ASSERT_FLOAT_EQ(Meniscus, 6.0f);
  ASSERT_EQ(blocalVaryMeniscus, 1);
  nFitSeedRequested = 7;
  w.SendCommand(CM_FIT);
  nFitSeedRequested = 0;
  const float rmsd = CalculateRmsd();
  EXPECT_GT(Meniscus, MINMENISCUS + 1e-3f * (MAXMENISCUS - MINMENISCUS));
  EXPECT_LT(Meniscus, MAXMENISCUS - 1e-3f * (MAXMENISCUS - MINMENISCUS));
  EXPECT_NEAR(Meniscus, 6.0f, 0.002f);
  EXPECT_NEAR(pS[1], 5.0f, 0.025f);
  EXPECT_EQ(FloatedParametersOnBounds(), "");

  // The least rmsd: Marquardt-Levenberg from the truth.
  pS[1] = 5.0f, pMorD[1] = 6.0f, pConc[1] = 0.8f;
  Meniscus = 6.0f;
  CopyParamsToFitVector();
  bMarquardtLevenberg = 1;
  program.dialogs.clear();
  w.SendCommand(CM_FIT);
  bMarquardtLevenberg = 0;
  const float least = CalculateRmsd();
  EXPECT_NEAR(least, 0.005f, 0.05f * 0.005f);
  EXPECT_LE(rmsd, 1.005f * least);
  std::printf("[ typed meniscus ] fit rmsd %.6f, least %.6f\n", double{rmsd}, double{least});
  FreeScanSet();
  FreeFileList();
  program.Stop();
  Meniscus = Bottom = FitLeftLim = FitRightLim = 0;
}

}  // namespace
