// The experiment (xp) file: the whole text of a velocity experiment against hand-written bytes,
// the equilibrium forms, the comment rule, the file list of one scan, and the reader on good,
// truncated and hostile files.

#include "scandata/xp_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testkit/text.h"

namespace {

XpFileValues Velocity() {
  XpFileValues v;
  v.comment = "run 7";
  v.folder = "/data/run7";
  v.names = {"00001.ra1", "00002.ra1", "00003.ra1"};
  v.density = 1.005f;
  v.viscosity = 0.00110f;
  v.vbar = 0.73f;
  v.meniscus = 6.05f;
  v.bottom = 7.2f;
  v.maxMeniscus = 6.1f;
  v.minMeniscus = 6.0f;
  v.maxBottom = 7.25f;
  v.minBottom = 7.15f;
  v.fitLeftLim = 6.1f;
  v.fitRightLim = 7.1f;
  v.fitTINoise = 1;
  v.fitRINoise = 0;
  v.autoVaryBaseline = 1;
  v.varyBottom = 0;
  v.varyMeniscus = 5;  // any non-zero flag is written 1
  v.varyMeniscusWarned = 1;
  v.baseline = -0.02f;
  v.nFiles = 3;
  v.vbar20 = 0.72f;
  return v;
}

// Lines for which Velocity() sets no field, such as HYDRATION and pathlength, show the defaults of
// XpFileValues or text fixed in the writer, so changing either one shows up here.
TEST(XpFile, VelocityExperimentIsWrittenLineByLine) {
  // The exact bytes matter. The name list opens with a space inside its quotes, and the
  // pLocalConcentrations lines have a one-digit exponent, e-6, where printf's %e would write e-06;
  // the extra concentrations do have two digits.
  const std::string expected =
      "0 (ExperimentType: SEDVELOCITY)\n"
      "run 7 (exported xp file from Ravlen)\n"
      "\"/data/run7\" \" 00001.ra1 00002.ra1 00003.ra1\"\n"
      "1.005000 (fBufferDensity)\n"
      "0.001100 (fBufferViscosity)\n"
      "0.730000 (VBAR)\n"
      "6.050000 (Meniscus)\n"
      "7.200000 (Bottom)\n"
      "6.100000 (MAXMENISCUS)\n"
      "6.000000 (MINMENISCUS)\n"
      "7.250000 (MAXBOTTOM)\n"
      "7.150000 (MINBOTTOM)\n"
      "6.100000 (FitLeftLim)\n"
      "7.100000 (FitRightLim)\n"
      "1.000000 (WeightExperiment)\n"
      "0.010000 (ExperimentalNoise)\n"
      "1 (blocalFitTimeIndepNoise)\n"
      "0 (blocalFitRINoise)\n"
      "1 (blocalAutoVaryBaseline)\n"
      "0 (blocalVaryBottom)\n"
      "1 (blocalVaryMeniscus)\n"
      "1 (blocalVaryMeniscusWarned)\n"
      "-0.020000 (xBaseline)\n"
      "1.00000 (xConcentrationFactor)\n"
      "1.000000 (xExtinctionCoeffA)\n"
      "0 (bVaryExtinctionCoeffA)\n"
      "1.000000 (xExtinctionCoeffB)\n"
      "0 (bVaryExtinctionCoeffB)\n"
      "2 (Centerpiece)\n"
      "1.000000e-6 (pLocalConcentrations[1])\n"
      "1.000000e-6 (pLocalConcentrations[2])\n"
      "1.000000e-6 (pLocalConcentrations[3])\n"
      "1.000000e-6 (pLocalConcentrations[4])\n"
      "3 (NFILES)\n"
      "0 (no ppMultiLocalConcentrations)\n"
      "0.720000 (global VBAR20)\n"
      "0.300000 (global HYDRATION)\n"
      "1.200000 (pathlength)\n"
      "4 (rotor type:  FOURHOLE)\n"
      "0 (correct for rotor stretch in TI noise)\n"
      "0 (correct for rotor stretch in mass balance)\n"
      "3 (sets of extra parameters follow)\n"
      "0.000000e+00 (pLocalExtraConcs[1])\n"
      "0.000000e+00 (pLocalExtraConcs[2])\n"
      "0.000000e+00 (pLocalExtraConcs[3])\n"
      "0.000000e+00 (ppMultiLocalExtraConcs[1][1])\n"
      "0.000000e+00 (ppMultiLocalExtraConcs[1][2])\n"
      "0.000000e+00 (ppMultiLocalExtraConcs[1][3])\n"
      "0 (bContainsNoBackdiffusion)\n"
      "0 (bSwIsothermAInvisible)\n"
      "1.000000 (xExtinctionCoeffC)\n"
      "0 (bVaryExtinctionCoeffC)\n"
      "0 (bPartialBoundaryFit)\n"
      "0 (PBFsmin)\n"
      "0 (PBFsmax)\n"
      "0 (bITCLocalIncompA)\n"
      "0 (bITCLocalIncompB)\n"
      "0 (bITCLocalIncompC)\n"
      "0 (FitITCLocalIncompA)\n"
      "0 (FitITCLocalIncompB)\n"
      "0 (FitITCLocalIncompC)\n"
      "0 (ITCLocalIncompA)\n"
      "0 (ITCLocalIncompB)\n"
      "0 (ITCLocalIncompC)\n"
      "0 (FitITCBaselineSlope)\n"
      "0 (ITCBaselineSlope)\n"
      "0 (ITCLocalMaxIncomp)\n"
      "-1 (Temperature C)\n"
      "0.000000 (ITCcellvolume)\n"
      "0 (# spectral changes)\n"
      "1 (bDataIsOriginal)\n"
      "0 (SpecDataModel)\n"
      "0 (bNormalizeSpectroscopyData)\n"
      "0 (bUseMonteCarloNoise)\n"
      "1 (bUseMonteCarloResiduals)\n"
      "0.000000 (MonteCarloNoise)\n"
      "0 (bMultiplyWeightSqrtNxN1)\n"
      "0 (normal conditions warned)\n"
      "0 (bWithHDExchange)\n"
      "0.000000 (HDExchangeDmolfract)\n"
      "0 (bConcCorrectionLocalAllowed)\n"
      "0 (nNumberExcludedIsothermDataPoints)\n"
      "1.200000 (fBufferIonizationEnthalpy)\n"
      "0.000000 (fBufferIonizationHeatCapacity)\n"
      "7.500000 (fpH)\n"
      "0.000000 (fCosolventConc)\n"
      "0.000000 (deltaHapplocal)\n"
      "0 (VarydeltaHapplocal)\n"
      "1 (bITCUnmixedNeck)\n";
  const std::string text = ComposeXpFileText(Velocity());
  EXPECT_EQ(text, expected);
  EXPECT_EQ(testkit::TerminatedLines(text).size(), 89u);
}

// The line count varies only with the block of ppMultiLocalExtraConcs, which has three lines per
// scan when extraConcsPerScan is set and three in all otherwise. Four scans give 12 lines in place
// of 3, so 89 becomes 98.
TEST(XpFile, EquilibriumAndOtherExperimentsCarryTheirTypeRotorAndExtraLines) {
  struct Case {
    int type, files, rotor;
    bool perScan;
    const char* first;
    const char* rotorLine;
    std::size_t lines;
  };
  const Case cases[] = {
      {kXpSedEquilibrium, 1, 4, true, "3 (ExperimentType: SEDEQUILIBRIUM)", "4 (rotor type:  FOURHOLE)", 89},
      {kXpMultiSedEq, 4, 8, true, "4 (ExperimentType: MULTISEDEQ)", "8 (rotor type:  EIGHTHOLE)", 98},
      {kXpDls, 2, 0, false, "1 (ExperimentType: DLS)", "0 (rotor type:  NOROTOR)", 89},
      {kXpElectrophoresis, 2, 0, false, "2 (ExperimentType: ELECTROPHORESIS)", "0 (rotor type:  NOROTOR)",
       89},
  };
  for (const Case& c : cases) {
    XpFileValues v = Velocity();
    v.experimentType = c.type;
    v.nFiles = c.files;
    v.rotorType = c.rotor;
    v.extraConcsPerScan = c.perScan;
    const std::vector<std::string> lines = testkit::TerminatedLines(ComposeXpFileText(v));
    ASSERT_EQ(lines.size(), c.lines) << c.first;
    EXPECT_EQ(lines[0], c.first);
    EXPECT_EQ(lines[38], c.rotorLine);
    EXPECT_EQ(lines.back(), "1 (bITCUnmixedNeck)");
    if (c.files == 4) {
      // The block starts at index 45 and takes 4 x 3 = 12 lines, so its last line is at index 56.
      EXPECT_EQ(lines[45], "0.000000e+00 (ppMultiLocalExtraConcs[1][1])");
      EXPECT_EQ(lines[56], "0.000000e+00 (ppMultiLocalExtraConcs[4][3])");
    }
  }
}

// The text is kept up to the first character outside the plain set, here a semicolon or a line
// break, and cut at 100 characters. If fewer than two characters remain, the result is empty:
// "a;b" leaves only "a" and so gives nothing.
TEST(XpFile, CommentKeepsItsLeadingPlainCharacters) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"abcdef;ghi", "abcdef"},  // a semicolon 7th: the first six
      {"x", ""},                 // fewer than two characters: none
      {"a;b", ""},               //
      {"C:\\run #3_a/b, 20.5 C", "C:\\run #3_a/b, 20.5 C"},
      {"first line\nsecond", "first line"},
      {std::string(120, 'k'), std::string(100, 'k')},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(XpComment(c.in), c.out) << c.in;
}

// With one scan the load path may be the full path of the file; the name is then taken off and the
// separator stays. With several scans the load path is already the folder and comes back
// unchanged, without a separator added.
TEST(XpFile, OneScanListsItsFolderWithTheClosingSeparatorAndItsName) {
  std::string folder;
  std::vector<std::string> names;
  XpFileList("/data/run7/00012.ip1", {"00012.ip1"}, folder, names);
  EXPECT_EQ(folder, "/data/run7/");
  EXPECT_EQ(names, std::vector<std::string>{"00012.ip1"});
  // Loaded from an xp file's list, the load path is the folder.
  XpFileList("/data/run7/", {"00012.ip1"}, folder, names);
  EXPECT_EQ(folder, "/data/run7/");
  EXPECT_EQ(names, std::vector<std::string>{"00012.ip1"});
  XpFileList("/data/run7", {"a.ra1", "b.ra1"}, folder, names);
  EXPECT_EQ(folder, "/data/run7");
  EXPECT_EQ(names, (std::vector<std::string>{"a.ra1", "b.ra1"}));
}

TEST(XpFile, WrittenFileReadsBackItsScansAndSettings) {
  const XpFileContents back = ParseXpFileText(ComposeXpFileText(Velocity()), "/elsewhere/x.xp");
  ASSERT_EQ(back.status, XpFileContents::kRead);
  EXPECT_EQ(back.selection, (FileSelection{"/data/run7", "00001.ra1", "00002.ra1", "00003.ra1"}));
  const std::vector<double> expected = {1.005, 0.0011, 0.73, 6.05, 7.2, 6.1, 6.0, 7.25, 7.15,
                                        6.1,   7.1,    1,    0.01, 1,   0,   1,   0,    1};
  ASSERT_EQ(back.settings.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(back.settings[i], expected[i], 1e-6) << "line " << i + 4;
}

TEST(XpFile, ReaderRefusesWhatItCannotLoadAndKeepsWhatATruncatedFileHolds) {
  const std::string head = "0 (ExperimentType: SEDVELOCITY)\nc (exported xp file from Ravlen)\n";
  // Entries count the folder plus the names, and a double space between names adds none. Settings
  // end at the first line that gives no usable number: "1.1", "nan (x)", "0.7" yields one value,
  // not two. A third line that is missing or has no opening quote means the old format. The two
  // overlong lists get different statuses, so more than one length limit is at work. The last case
  // passes its length explicitly because the literal contains zero bytes.
  const struct {
    std::string text;
    XpFileContents::Status status;
    std::size_t entries, settings;
  } cases[] = {
      {"", XpFileContents::kEmpty, 0, 0},
      {"garbage\n", XpFileContents::kEmpty, 0, 0},
      {"3 (ExperimentType: SEDEQUILIBRIUM)\n", XpFileContents::kNotVelocity, 0, 0},
      {"4 (ExperimentType: MULTISEDEQ)\n", XpFileContents::kNotVelocity, 0, 0},
      {head + "/data/run 00001.ra1\n", XpFileContents::kOldFormat, 0, 0},
      {head, XpFileContents::kOldFormat, 0, 0},
      {head + "\"/data/run\" \" a.ra1 b.ra1\n1.0\n", XpFileContents::kListUnclosed, 0, 0},
      {head + "\"/data/run\n", XpFileContents::kListUnclosed, 0, 0},
      {head + "\"/d\" \" " + std::string(128100, 'x') + "\"\n", XpFileContents::kListTooLong, 0, 0},
      {head + "\"/d\" \" " + std::string(128259, 'x') + "\"\n", XpFileContents::kListUnclosed, 0, 0},
      {head + "\"/d\" \" a.ra1\"\n1.1 (fBufferDensity)\n0.001 (v)\n0.7 (VBAR)\n6.0\n", XpFileContents::kRead,
       2, 4},
      {head + "\"/d\" \" a.ra1  b.ra1\"\n1.1\nnan (x)\n0.7\n", XpFileContents::kRead, 3, 1},
      {head + "\"/d\" \" a.ra1\"\r\n1.1\r\nx\r\n", XpFileContents::kRead, 2, 1},
      {head + std::string("\"\0\xff\" \"\0\"\n\xfe", 10), XpFileContents::kRead, 1, 0},
  };
  for (const auto& c : cases) {
    const XpFileContents r = ParseXpFileText(c.text, "/x/y.xp");
    // Only the start of the text is printed on failure, as some cases are over 128000 characters
    // long.
    EXPECT_EQ(r.status, c.status) << c.text.substr(0, 120);
    EXPECT_EQ(r.selection.size(), c.entries) << c.text.substr(0, 120);
    EXPECT_EQ(r.settings.size(), c.settings) << c.text.substr(0, 120);
  }
  // Twenty settings lines: reading ends with line 21.
  std::string full = head + "\"/d\" \" a.ra1\"\n";
  for (int k = 4; k <= 30; ++k) full += std::to_string(k) + " (entry)\n";
  EXPECT_EQ(ParseXpFileText(full, "/x/y.xp").settings.size(), 18u);
}

TEST(XpFile, FolderBeginningWithUnderscoreLiesBesideTheXpFile) {
  // A bare "0" as the type and an empty comment line are enough for the reader. The folder
  // "_scans" is joined to "/exp/", the directory of the xp file.
  const std::string text = "0\n\n\"_scans\" \" a.ra1 b.ra1\"\n";
  EXPECT_EQ(ParseXpFileText(text, "/exp/set.xp").selection, (FileSelection{"/exp/_scans", "a.ra1", "b.ra1"}));
  // Only a leading underscore counts: one further along in an absolute path leaves the folder
  // unchanged.
  EXPECT_EQ(ParseXpFileText("0\n\n\"/abs/_x\" \" a.ra1\"\n", "/exp/set.xp").selection[0], "/abs/_x");
}

}  // namespace
