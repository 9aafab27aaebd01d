// The experiment (xp) file and the export to Dravnik as the user meets them: command 577 with its
// questions, the launch of Dravnik, the model files of a c(s) distribution with its peaks as
// species, and xp files loaded back by dropping them on the window.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/experiment_files.h"
#include "app/globals.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/globals.h"
#include "numerics/hydrodynamics.h"
#include "numerics/physics.h"
#include "platform/core/program_paths.h"
#include "plot/analysis_plots.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/list_files.h"
#include "scandata/scan_set.h"
#include "tests/scandata/scan_set_builder.h"
#include "tests/testkit/main_window.h"
#include "tests/testkit/scan_files.h"
#include "tests/testkit/text.h"

namespace {

namespace fs = std::filesystem;

// strtod stops at the first character that cannot belong to a number, so a model line such as
// "350.000000 (MCDglobM #4)" gives 350 and its label is dropped.
double Number(const std::string& line) { return std::strtod(line.c_str(), nullptr); }

std::string Fixed(double x) {
  char s[64];
  std::snprintf(s, sizeof s, "%f", x);
  return s;
}

// Runs the main window with scripted dialogs and a launcher that records its launches, over a
// temporary folder that holds the scans and the written files. The tests set the program's globals
// directly, so SetUp registers a list of them with keep. As the first member, keep is destroyed
// last, after program and data are gone.
class ExperimentExport : public ::testing::Test {
 protected:
  void SetUp() override {
    keep.keep(fBufferDensity, RELVISCOSITY, VBAR, VBARRHO, VBAR20, Meniscus, Bottom, FitLeftLim, FitRightLim);
    keep.keep(MAXMENISCUS, MINMENISCUS, MAXBOTTOM, MINBOTTOM, bFitBaseline, blocalAutoVaryBaseline,
              blocalFitTimeIndepNoise, blocalFitRINoise, blocalVaryBottom, blocalVaryMeniscus);
    keep.keep(bEquilibriumData, SerialFitRun().bSerialFitRunning, bMonomerDimer, bContinuousModel, bCsPlusDiscrete,
              bDiscreteSpecies, bMCDinS, xDiscreteM, xDiscreteS, bFitDiscreteM, bFitDiscreteS);
    keep.keep(nMCDGridPoints, pMCDGrid, pMCDValues, DistPlotCurves().pDistCurve, xMCDResolution, MCDsmin,
              MCDsmax, bFitFrictionalRatio, nLoadEveryNth);
    // Scans left by an earlier test would be counted in nScans, so the set and the file list are
    // cleared before the window starts. bEquilibriumData is zeroed because it decides the
    // experiment type in the file and which questions are asked.
    FreeScanSet();
    FreeFileList();
    bEquilibriumData = 0;
    w = &program.Start();
  }
  void TearDown() override {
    program.Stop();
    FreeScanSet();
    FreeFileList();
  }

  std::string Path(const std::string& name) const { return data.file(name); }
  std::string Folder() const { return data.path().string(); }
  // Three velocity scans loaded with command 200.
  std::vector<std::string> LoadThree() {
    testkit::ScanFileSpec s = testkit::MakeScan('R', 141, 5.9, 0.01, [](double r) { return 0.1 * r; });
    // The exported title is "abcdef", so this comment shows that the text from the semicolon on is
    // cut off.
    s.comment = "abcdef;ghi";
    const std::vector<std::string> names = testkit::WriteScanSeries(Folder(), s, 3, 600, ".RA1");
    // Answers are queued before the command is sent, because SendCommand runs the dialogs before
    // it returns: nScans is checked directly after it.
    program.dialogs.answerFiles(Folder(), names).answerPrompt("1");
    w->SendCommand(CM_LOAD_NEW_FILES);
    EXPECT_EQ(nScans, 3);
    // Drops the load dialogs from the record, so that entry 0 of asked() is the first dialog of
    // what the test does next.
    program.dialogs.clear();
    return names;
  }
  // Command 577 up to its launch question, with the answers to the xp questions.
  // Command 577 with the answers to the xp questions and then to the yes/no questions.
  void Export(const std::string& name, std::vector<std::string> answers, std::vector<int> messages) {
    // The caller passes as many messages as its model asks for: one for a declined launch or a
    // discrete model, two when the conversion of the c(s) peaks is asked as well.
    program.dialogs.answerFiles(Folder(), {name});
    for (const std::string& a : answers) program.dialogs.answerPrompt(a);
    for (int m : messages) program.dialogs.answerMessage(m);
    w->SendCommand(CM_EXPORT_DATA_TO_DRAVNIK);
  }
  std::vector<std::string> Prompts() const {
    std::vector<std::string> p;
    for (const testkit::Asked& a : program.dialogs.asked())
      if (a.kind == testkit::Asked::Kind::Prompt) p.push_back(a.caption + ": " + a.text);
    return p;
  }

  testkit::GlobalsRestorer keep;
  testkit::TestProgram program;
  testkit::TempFolder data;
  TXLAWindow* w = nullptr;
};

TEST_F(ExperimentExport, VelocityScansGoToAnXpFileThatLoadsThemBack) {
  const std::vector<std::string> names = LoadThree();
  RELVISCOSITY = 1.0f;
  // The two baseline flags get opposite values so that the exported line shows which one it is
  // taken from: the file carries a 1, and loading it back sets bFitBaseline, which was 0 here.
  blocalAutoVaryBaseline = 1;
  bFitBaseline = 0;
  // In order: density 1.01, viscosity 1.1 cP, VBAR 0.74, pathlength 1.2 and rotor 5. IDNO declines
  // the launch, hence the empty launch list below.
  Export("exp.xp", {"1.01", "1.1", "0.74", "1.2", "5"}, {platform::IDNO});

  // The questions, in order, each with its default (viscosity in centipoise: water 1.002).
  const std::vector<std::string> prompts = Prompts();
  ASSERT_EQ(prompts.size(), 5u);
  // Entry 0 is the command's file dialog, so the questions start at 1 with the density and the
  // viscosity is at 2.
  EXPECT_EQ(program.dialogs.asked()[1].caption, "make Dravnik xp file");
  EXPECT_EQ(program.dialogs.asked()[2].prompt.prompt, "buffer viscosity (cPoise)");
  EXPECT_EQ(program.dialogs.asked()[2].prompt.initial, "1.002000");
  EXPECT_TRUE(program.launcher.launches.empty());
  EXPECT_FLOAT_EQ(fBufferDensity, 1.01f);
  // The answer is in centipoise, the global is relative to water: 1.1 / 1.002 = 1.0978. VBARRHO
  // has to follow the two answers it is the product of.
  EXPECT_NEAR(RELVISCOSITY, 1.1 / 1.002, 1e-6);
  EXPECT_NEAR(VBARRHO, 0.74 * 1.01, 1e-6);

  const std::vector<std::string> lines = testkit::TerminatedLines(testkit::ReadFile(Path("exp.xp")));
  ASSERT_EQ(lines.size(), 89u);
  EXPECT_EQ(lines[0], "0 (ExperimentType: SEDVELOCITY)");
  EXPECT_EQ(lines[1], "abcdef (exported xp file from Ravlen)");
  EXPECT_EQ(lines[2],
            "\"" + std::string(szLoadPath) + "\" \" " + names[0] + " " + names[1] + " " + names[2] + "\"");
  // The file holds the absolute viscosity, 1.0978 * 0.001002 = 0.0011. The check after this one
  // repeats it as a literal, so an error common to the program and this formula would still show.
  EXPECT_EQ(lines[4], Fixed(RELVISCOSITY * 0.001002) + " (fBufferViscosity)");
  EXPECT_EQ(lines[4], "0.001100 (fBufferViscosity)");
  EXPECT_EQ(lines[18], "1 (blocalAutoVaryBaseline)");
  EXPECT_EQ(lines[38], "4 (rotor type:  FOURHOLE)");  // 5 is not 8
  EXPECT_EQ(lines.back(), "1 (bITCUnmixedNeck)");

  // Back: other values in the program, then the file dropped on the window.
  const float meniscus = Meniscus, left = FitLeftLim;
  // The globals below are moved away from the exported values, and the scans freed, so that
  // matching values after the drop must come from the file.
  fBufferDensity = 1.2f;
  RELVISCOSITY = 3;
  VBAR = 0.5f;
  Meniscus = 5.95f;
  FitLeftLim = 6.3f;
  FreeScanSet();
  w->DeliverDropFiles({Path("exp.xp")});
  ASSERT_EQ(nScans, 3);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(ppScanFileName[i], names[static_cast<std::size_t>(i - 1)]);
  EXPECT_FLOAT_EQ(fBufferDensity, 1.01f);
  // Six decimals are enough for 0.0011, so 1.1 cP comes back within 1e-5. An answer of 1.1004
  // would be stored as 0.001100 and return as 1.1, so another test value may need a wider
  // tolerance.
  EXPECT_NEAR(RELVISCOSITY, 1.1 / 1.002, 1e-5);
  EXPECT_FLOAT_EQ(VBAR, 0.74f);
  EXPECT_NEAR(VBARRHO, 0.74 * 1.01, 1e-6);
  EXPECT_NEAR(Meniscus, meniscus, 1e-6);
  EXPECT_NEAR(FitLeftLim, left, 1e-6);
  EXPECT_EQ(bFitBaseline, 1);  // line 19 goes into the non-linear baseline
  EXPECT_EQ(w->Caption(), "SEDIMENTATION ANALYSIS -> " + Folder() + "/" + names[0] + "...");
}

TEST_F(ExperimentExport, OneScanListsItsFolderAndNameAndEquilibriumFilesAreRefused) {
  // The scan exists twice: on disk under this name, for the drop to read back, and in memory
  // through InstallScanSet, for the export to write from. Both have 100 points starting at 6.0.
  testkit::WriteTestScan(Path("00012.ip1"),
                         testkit::MakeScan('P', 100, 6.0, 0.01, [](double) { return 1.0; }));
  InstallScanSet({LinearScan("00012.ip1", 100, 100, 6.0f, 0.01f, 1, 0)});
  pScanHeaders[1].cType = 'P';
  // With this single scan szLoadPath holds the full file name, not just the folder as in the test
  // with three scans; the export has to split it into the folder with its slash and "00012.ip1".
  std::snprintf(szLoadPath, kPathChars, "%s", Path("00012.ip1").c_str());
  SerialFitRun().bSerialFitRunning = 1;  // no questions
  ASSERT_TRUE(WriteXpFile(w, Path("one.xp")));
  SerialFitRun().bSerialFitRunning = 0;
  std::vector<std::string> lines = testkit::TerminatedLines(testkit::ReadFile(Path("one.xp")));
  EXPECT_EQ(lines[2], "\"" + Folder() + "/\" \" 00012.ip1\"");
  FreeScanSet();
  w->DeliverDropFiles({Path("one.xp")});
  ASSERT_EQ(nScans, 1);
  EXPECT_STREQ(ppScanFileName[1], "00012.ip1");
  EXPECT_EQ(pnScanPoints[1], 100);
  // Written again from the set loaded from the xp file: the same list.
  SerialFitRun().bSerialFitRunning = 1;
  ASSERT_TRUE(WriteXpFile(w, Path("two.xp")));
  SerialFitRun().bSerialFitRunning = 0;
  EXPECT_EQ(testkit::TerminatedLines(testkit::ReadFile(Path("two.xp")))[2], lines[2]);

  // Equilibrium data: one scan, then four.
  bEquilibriumData = 1;
  program.dialogs.clear();
  // Six answers instead of five: density, viscosity, VBAR, centerpiece 6, pathlength 1.2 and rotor
  // 8. The centerpiece question is the fourth and comes with equilibrium data.
  program.dialogs.answerPrompt("1")
      .answerPrompt("1")
      .answerPrompt("0.73")
      .answerPrompt("6")
      .answerPrompt("1.2")
      .answerPrompt("8");
  ASSERT_TRUE(WriteXpFile(w, Path("eq1.xp")));
  lines = testkit::TerminatedLines(testkit::ReadFile(Path("eq1.xp")));
  EXPECT_EQ(lines[0], "3 (ExperimentType: SEDEQUILIBRIUM)");
  EXPECT_EQ(lines[28], "6 (Centerpiece)");
  EXPECT_EQ(lines[38], "8 (rotor type:  EIGHTHOLE)");
  // Four scans in place of one change the type from 3 to 4. The export succeeds although no such
  // files exist on disk, since it works from the scans in memory.
  InstallScanSet(
      {LinearScan("a.ra1", 1, 10, 6.0f, 0.01f, 1, 0), LinearScan("b.ra1", 2, 10, 6.0f, 0.01f, 1, 0),
       LinearScan("c.ra1", 3, 10, 6.0f, 0.01f, 1, 0), LinearScan("d.ra1", 4, 10, 6.0f, 0.01f, 1, 0)});
  program.dialogs.answerPrompt("1")
      .answerPrompt("1")
      .answerPrompt("0.73")
      .answerPrompt("3")
      .answerPrompt("1.2")
      .answerPrompt("4");
  ASSERT_TRUE(WriteXpFile(w, Path("eq4.xp")));
  lines = testkit::TerminatedLines(testkit::ReadFile(Path("eq4.xp")));
  EXPECT_EQ(lines.size(), 98u);
  EXPECT_EQ(lines[0], "4 (ExperimentType: MULTISEDEQ)");
  EXPECT_EQ(lines[28], "2 (Centerpiece)");  // any answer but 6
  for (const char* file : {"eq1.xp", "eq4.xp"}) {
    program.dialogs.clear();
    w->DeliverDropFiles({Path(file)});
    EXPECT_EQ(program.dialogs.countContaining("can only load xp files from sedimentation velocity"), 1)
        << file;
  }
  EXPECT_EQ(nScans, 4);  // nothing loaded
}

TEST_F(ExperimentExport, QuestionsAreLeftOutInBatchWorkAndTheExtinctionComesWithSelfAssociation) {
  LoadThree();
  // During a serialized fit: no question; extinction 1, pathlength 1.2, rotor 4.
  SerialFitRun().bSerialFitRunning = 1;
  bMonomerDimer = 1;
  ASSERT_TRUE(WriteXpFile(w, Path("batch.xp")));
  SerialFitRun().bSerialFitRunning = 0;
  EXPECT_TRUE(program.dialogs.asked().empty());
  std::vector<std::string> lines = testkit::TerminatedLines(testkit::ReadFile(Path("batch.xp")));
  EXPECT_EQ(lines[24], "1.000000 (xExtinctionCoeffA)");
  EXPECT_EQ(lines[37], "1.200000 (pathlength)");
  EXPECT_EQ(lines[38], "4 (rotor type:  FOURHOLE)");
  // Interactive: the self-association model adds the extinction coefficient; Cancel keeps a default.
  program.dialogs.answerPrompt("1")
      .answerPrompt(std::nullopt)
      .answerPrompt("0.73")
      .answerPrompt("2.5")
      .answerPrompt("1.5")
      .answerPrompt("8");
  ASSERT_TRUE(WriteXpFile(w, Path("self.xp")));
  lines = testkit::TerminatedLines(testkit::ReadFile(Path("self.xp")));
  // WriteXpFile is called directly, without the command's file dialog, so index 0 is the density
  // and index 3 the extinction.
  EXPECT_EQ(program.dialogs.asked()[3].prompt.prompt, "molar extinction coefficient");
  EXPECT_EQ(lines[24], "2.500000 (xExtinctionCoeffA)");
  EXPECT_EQ(lines[37], "1.500000 (pathlength)");
  EXPECT_EQ(lines[38], "8 (rotor type:  EIGHTHOLE)");
}

TEST_F(ExperimentExport, WithoutScansTheCommandEndsAfterItsDialog) {
  // The file dialog is shown even with no scans loaded, so the chosen name must neither create a
  // file nor lead to further questions.
  program.dialogs.answerFiles(Folder(), {"none.xp"});
  w->SendCommand(CM_EXPORT_DATA_TO_DRAVNIK);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].file.title, "export data as Dravnik xp file");
  EXPECT_EQ(program.dialogs.asked()[0].file.initialName, "data.xp");
  EXPECT_FALSE(fs::exists(Path("none.xp")));
  EXPECT_TRUE(program.launcher.launches.empty());
}

// A c(s) distribution with three Gaussian peaks on a uniform grid: each symmetric peak's weight
// average is its centre.
class PeakExport : public ExperimentExport {
 protected:
  // Adds to the three scans a finished c(s) result and a discrete species of the model's own (M
  // 350, s 0.2) with M held and s fitted. The scans are loaded because the export command ends
  // early without them.
  void SetUp() override {
    ExperimentExport::SetUp();
    LoadThree();
    bDiscreteSpecies = 0;
    bContinuousModel = bMCDinS = bCsPlusDiscrete = 1;
    xDiscreteM = 350;
    xDiscreteS = 0.2f;
    bFitDiscreteM = 0;
    bFitDiscreteS = 1;
    xMCDResolution = 200;
    MCDsmin = 0.1f;
    MCDsmax = 20.1f;
    bFitFrictionalRatio = 1;
    // The arrays are used from index 1, hence 202 elements for 201 points. grid[i] = 0.1 * i runs
    // from 0.1 to 20.1, the same as MCDsmin and MCDsmax, and puts the peak centres on grid points:
    // i = 40, 80 and 120.
    nMCDGridPoints = 201;
    grid.assign(202, 0);
    values.assign(202, 0);
    for (int i = 1; i <= 201; ++i) {
      grid[i] = 0.1f * static_cast<float>(i);
      const double s = grid[i];
      // The heights 3, 1 and 2 make the order by height 4, 12, 8 S, which differs from the order
      // on the axis. Halfway between two centres the exponent is -(2 / 0.3)^2 = -44, so the peaks
      // have practically no overlap.
      values[i] = static_cast<float>(3 * std::exp(-std::pow((s - 4) / 0.3, 2)) +
                                     1 * std::exp(-std::pow((s - 8) / 0.3, 2)) +
                                     2 * std::exp(-std::pow((s - 12) / 0.3, 2)));
    }
    pMCDGrid = grid.data();
    pMCDValues = values.data();
    x.AttachFrom(grid.data(), 201, 1);
    y.AttachFrom(values.data(), 201, 1);
    curve = std::make_unique<CCurve>(&x, &y);
    DistPlotCurves().pDistCurve = curve.get();
  }
  void TearDown() override {
    // Reset before the base class stops the program, so that nothing run while closing reaches the
    // arrays and the curve, which belong to the fixture.
    DistPlotCurves().pDistCurve = nullptr;
    pMCDGrid = pMCDValues = nullptr;
    ExperimentExport::TearDown();
  }
  std::vector<std::string> Par() const {
    return testkit::TerminatedLines(testkit::ReadFile(data.file("exp_from_Ravlen_c(s).Dravnik_PAR")));
  }

  std::vector<float> grid, values;
  CVector x, y;
  std::unique_ptr<CCurve> curve;
};

TEST_F(PeakExport, PeaksBecomeSpeciesAndTheModelsDiscreteSpeciesFollows) {
  Export("exp.xp", {"1", "1.002", "0.73", "1.2", "4"}, {platform::IDYES, platform::IDYES});
  ASSERT_EQ(program.launcher.launches.size(), 1u);
  EXPECT_EQ(program.launcher.launches[0].program, szDravnikExe);
  EXPECT_EQ(program.launcher.launches[0].args,
            std::vector<std::string>{Path("exp_from_Ravlen_c(s).Dravnik")});
  EXPECT_EQ(program.dialogs.countContaining("convert all c(s) peaks to discrete species?"), 1);

  const std::vector<std::string> par = Par();
  // The model line, the count line and the 80 parameters that the count announces.
  ASSERT_EQ(par.size(), 82u);
  EXPECT_EQ(par[0], "1000 (hybrid discrete - c(s) model) ");
  EXPECT_EQ(par[1], "80 (# of parameter follow)");
  // With the peaks turned into species the continuous part is switched off: its resolution is 0
  // instead of 200, and the frictional ratio is not fitted although bFitFrictionalRatio is 1.
  EXPECT_EQ(par[2], "0 (resolution c(s) #1)");
  EXPECT_EQ(par[7], "0 (MCDfitff01)");
  // Highest first: 4 S, 12 S, 8 S; then the model's discrete species.
  const float centres[] = {4, 12, 8};
  // Each quantity has a block of ten lines: species k has its M at 16 + k, its exist flag at 26 +
  // k, its s at 36 + k and the two fit flags at 46 + k and 56 + k. A peak's s is written after
  // conversion by S20wFromS.
  for (int k = 1; k <= 3; ++k) {
    const float s = centres[k - 1];
    // A symmetric peak's weight average is its centre, to the float sums of the integration.
    EXPECT_NEAR(Number(par[16 + k]), CalculateM(s), 1e-4 * CalculateM(s)) << k;
    EXPECT_NE(par[16 + k].find(" (MCDglobM #" + std::to_string(k) + ")"), std::string::npos);
    EXPECT_EQ(par[26 + k], "1 (exist #" + std::to_string(k) + ")");
    EXPECT_NEAR(Number(par[36 + k]), S20wFromS(s), 1e-4 * S20wFromS(s)) << k;
    EXPECT_EQ(par[46 + k], "1 (MCDfitM #" + std::to_string(k) + ")");
    EXPECT_EQ(par[56 + k], "1 (MCDfitS #" + std::to_string(k) + ")");
  }
  // The model's own species takes the first slot behind the three peaks, 16 + 4 = 20. Its s stays
  // 0.2, without the conversion applied to the peaks, and its M is marked as fitted although
  // bFitDiscreteM is 0.
  EXPECT_EQ(par[20], "350.000000 (MCDglobM #4)");
  EXPECT_EQ(par[30], "1 (exist #4)");
  EXPECT_EQ(par[40], "0.200000 (MCDglobS #4)");
  EXPECT_EQ(par[50], "1 (MCDfitM #4)");
  EXPECT_EQ(par[60], "1 (MCDfitS #4)");
  EXPECT_EQ(par[31], "0.000000 (exist #5)");
  // The command leaves no peak state behind: a later model file is the unconverted form.
  EXPECT_EQ(bPeaksAsSpecies, 0);
  EXPECT_EQ(nPeakSpecies, 0);
  ASSERT_TRUE(WriteDravnikParFile(*w, Path("later.Dravnik"), Path("exp.xp")));
  const std::vector<std::string> later =
      testkit::TerminatedLines(testkit::ReadFile(Path("later.Dravnik_PAR")));
  EXPECT_EQ(later[2], "200 (resolution c(s) #1)");
  EXPECT_EQ(later[7], "1 (MCDfitff01)");
  EXPECT_EQ(later[17], "350.000000 (MCDglobM #1)");
  EXPECT_EQ(later[50], "0 (MCDfitM #4)");
  EXPECT_EQ(later[37], "0.200000 (MCDglobS #1)");
  EXPECT_EQ(later[47], "0 (MCDfitM #1)");
  EXPECT_EQ(later[57], "1 (MCDfitS #1)");
  EXPECT_STREQ(szDataName, "later");
}

TEST_F(PeakExport, DeclinedConversionWritesTheUnconvertedForm) {
  Export("exp.xp", {"1", "1.002", "0.73", "1.2", "4"}, {platform::IDYES, platform::IDNO});
  ASSERT_EQ(program.launcher.launches.size(), 1u);
  const std::vector<std::string> par = Par();
  ASSERT_EQ(par.size(), 82u);
  EXPECT_EQ(par[2], "200 (resolution c(s) #1)");
  EXPECT_EQ(par[17], "350.000000 (MCDglobM #1)");
  EXPECT_EQ(par[27], "1 (exist #1)");
  EXPECT_EQ(par[28], "0 (exist #2)");
  EXPECT_EQ(par[18], "0.000000 (MCDglobM #2)");
  const std::string analysis = testkit::ReadFile(Path("exp_from_Ravlen_c(s).Dravnik"));
  EXPECT_NE(analysis.find("1 1 " + Path("exp.xp") + "\n"), std::string::npos);
  EXPECT_NE(analysis.find("parameter file:\n" + Path("exp_from_Ravlen_c(s).Dravnik_PAR") + "\n"),
            std::string::npos);
}

TEST_F(PeakExport, DiscreteModelsStartDravnikOnTheXpFile) {
  // Without a continuous model there are no peaks to convert, so one Yes is enough and no model
  // file is written.
  bContinuousModel = 0;
  bDiscreteSpecies = 1;
  Export("exp.xp", {"1", "1.002", "0.73", "1.2", "4"}, {platform::IDYES});
  ASSERT_EQ(program.launcher.launches.size(), 1u);
  EXPECT_EQ(program.launcher.launches[0].args, std::vector<std::string>{Path("exp.xp")});
  EXPECT_FALSE(fs::exists(Path("exp_from_Ravlen_c(s).Dravnik_PAR")));
  // A missing Dravnik is the launcher's message; the xp file stays.
  program.launcher.programsExist = false;
  program.dialogs.clear();
  Export("exp2.xp", {"1", "1.002", "0.73", "1.2", "4"}, {platform::IDYES});
  EXPECT_EQ(program.dialogs.countContaining("could not start"), 1);
  EXPECT_TRUE(fs::exists(Path("exp2.xp")));
}

TEST_F(ExperimentExport, BadXpFilesAreRefusedAndLoadNothing) {
  // The first two lines are valid, so each case fails at its third: one has no quotes, one leaves
  // its name list open, and one has a list of more than 128100 characters, above the limit of
  // 128000.
  const std::string head = "0 (ExperimentType: SEDVELOCITY)\nx (exported xp file from Ravlen)\n";
  const struct {
    std::string text, message;
  } cases[] = {
      {head + "/data 00001.ra1\n", "old XP-file format (use newer version of Dravnik)"},
      {head + "\"/data\" \" 00001.ra1\n", "is not closed by its quotes"},
      {head + "\"/data\" \" " + std::string(128100, 'n') + "\"\n", "holds more than 128000 characters"},
  };
  for (const auto& c : cases) {
    testkit::WriteFile(Path("bad.xp"), c.text);
    program.dialogs.clear();
    w->DeliverDropFiles({Path("bad.xp")});
    EXPECT_EQ(program.dialogs.countContaining(c.message), 1) << c.message;
    EXPECT_EQ(nScans, 0);
  }
  // A folder beginning with "_" lies beside the xp file; a truncated file keeps what it held.
  fs::create_directory(Path("_scans"));
  const std::vector<std::string> names = testkit::WriteScanSeries(
      Path("_scans"), testkit::MakeScan('R', 141, 5.9, 0.01, [](double r) { return r; }), 2, 600, ".RA1");
  // After the file list comes just the density line. The load has to keep both scans and the 1.03,
  // which differs from the 1 set before the drop, and accept that the other lines are absent.
  testkit::WriteFile(Path("rel.xp"), head + "\"_scans\" \" " + names[0] + " " + names[1] + "\"\n1.03 (d)\n");
  fBufferDensity = 1;
  w->DeliverDropFiles({Path("rel.xp")});
  EXPECT_EQ(nScans, 2);
  EXPECT_FLOAT_EQ(fBufferDensity, 1.03f);
}

}  // namespace
