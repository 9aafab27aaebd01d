// The Dravnik model files: names from the xp file, the parameter file of the hybrid model with
// its 80 entries (species written as integers or as reals), and the analysis file, against
// hand-written bytes.

#include "scandata/dravnik_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testkit/text.h"

namespace {

// Compares the names and the full texts made for the model files with strings written out by hand.
// The tests fill a DravnikModelValues, pass it to a composer and compare the returned text, so no
// file is touched. The comparison is exact: the order of the entries, the number of decimals and
// even the blank at the end of the model line count.
TEST(DravnikFiles, NamesFollowTheXpFile) {
  EXPECT_EQ(DravnikAnalysisPath("/exp/run.xp"), "/exp/run_from_Ravlen_c(s).Dravnik");
  // Takes the previous function's result as its input: the analysis name replaces the .xp ending,
  // while this one only appends _PAR.
  EXPECT_EQ(DravnikParPath("/exp/run_from_Ravlen_c(s).Dravnik"), "/exp/run_from_Ravlen_c(s).Dravnik_PAR");
}

TEST(DravnikFiles, ParameterFileHoldsTheHybridModelWithItsSpecies) {
  DravnikModelValues v;
  v.resolution = 0;
  v.sMin = 0.5f;
  v.sMax = 12.0f;
  v.logGrid = true;
  // Shows up as ff0 of c(s) #1 only; #2 is expected at 1.3. The s range set above, in contrast,
  // appears under both.
  v.frictionalRatio = 1.25f;
  v.fitFrictionalRatio = 0;
  v.confidenceLevel = 0.68f;
  // After mass and s come the exist, fit M and fit S values, as the expected text shows: the
  // second species has 1, 0, 1 and gives exist 1, MCDfitM 0 and MCDfitS 1.
  v.species[0] = {66000, 4.5f, 1, 1, 1, false};
  v.species[1] = {350, 0.2f, 1, 0, 1, false};
  // The last member selects how the flags are written: true gives 0.000000 where the first two
  // species have a plain 1 or 0.
  for (std::size_t k = 2; k < 10; ++k) v.species[k] = {0, 0, 0, 0, 0, true};
  std::string expected =
      "1000 (hybrid discrete - c(s) model) \n"
      "80 (# of parameter follow)\n"
      "0 (resolution c(s) #1)\n"
      "0.500000 (MCDsmin1)\n"
      "12.000000 (MCDsmax1)\n"
      "0 (MCDlinlog1)\n"
      "1.250000 (ff0 c(s) #1)\n"
      "0 (MCDfitff01)\n"
      "0 (resolution c(s) #2)\n"
      "0.500000 (MCDsmin2)\n"
      "12.000000 (MCDsmax2)\n"
      "1 (MCDlinlog2)\n"
      "1.300000 (ff0 c(s) #2)\n"
      "0 (MCDfitff02)\n"
      "1 (MCDWithTikhReg)\n"
      "0.680000 (MCDWPval)\n"
      "1 (MCDbNormalize)\n"
      "66000.000000 (MCDglobM #1)\n"
      "350.000000 (MCDglobM #2)\n";
  // The text is grouped by property and not by species: all ten masses, then all ten exist flags,
  // and so on, which is why each group needs its own loop.
  for (int k = 3; k <= 10; ++k) expected += "0.000000 (MCDglobM #" + std::to_string(k) + ")\n";
  expected += "1 (exist #1)\n1 (exist #2)\n";
  for (int k = 3; k <= 10; ++k) expected += "0.000000 (exist #" + std::to_string(k) + ")\n";
  expected += "4.500000 (MCDglobS #1)\n0.200000 (MCDglobS #2)\n";
  for (int k = 3; k <= 10; ++k) expected += "0.000000 (MCDglobS #" + std::to_string(k) + ")\n";
  expected += "1 (MCDfitM #1)\n0 (MCDfitM #2)\n";
  for (int k = 3; k <= 10; ++k) expected += "0.000000 (MCDfitM #" + std::to_string(k) + ")\n";
  expected += "1 (MCDfitS #1)\n1 (MCDfitS #2)\n";
  for (int k = 3; k <= 10; ++k) expected += "0.000000 (MCDfitS #" + std::to_string(k) + ")\n";
  expected +=
      "0 (bMCDlinkM)\n"
      "1 (nMCDlinkMBase)\n"
      "2 (nMCDlinkMfrom)\n"
      "4 (nMCDlinkMto)\n"
      "0 (bMCDlinkS)\n"
      "1 (nMCDlinkSBase)\n"
      "2 (nMCDlinkSfrom)\n"
      "4 (nMCDlinkSto)\n"
      "0 (resolution c(s) #3)\n"
      "10.000000 (MCDsmin3)\n"
      "100.000000 (MCDsmax3)\n"
      "1 (MCDlinlog3)\n"
      "1.300000 (ff0 c(s) #3)\n"
      "0 (MCDfitff03)\n"
      "1 (bMarquardLevenbergMin)\n";
  const std::string text = ComposeDravnikParText(v);
  EXPECT_EQ(text, expected);
  // 15 entries before the species, 5 groups of 10 for them and 15 after them make 80.
  EXPECT_EQ(testkit::TerminatedLines(text).size(), 82u);  // two heading lines and the 80 entries
}

TEST(DravnikFiles, AnalysisFileNamesExperimentSettingsModelAndLinks) {
  // Only the members that matter here are set; the other numbers in the expected text, such as the
  // hydration of 0.3, come without being set by this test.
  DravnikModelValues v;
  v.xpPath = "/exp/run.xp";
  v.parPath = "/exp/run_from_Ravlen_c(s).Dravnik_PAR";
  v.vbar = 0.73f;
  // This threshold and the two settings below it are written as reals, so 5 is expected as
  // 5.000000.
  v.autoAlgorithmThreshold = 5;
  v.gridSize = 1000;
  v.dtMaxRelIncrease = 1;
  // The 18 in the heading is the number of lines from there to "model:", so adding or dropping a
  // setting changes it too.
  std::string expected =
      "experiments:\n"
      "1 1 /exp/run.xp\n"
      "-1 0 end\n"
      "0.730000 0.300000 (vbar20, hydration)\n"
      "g 18 (#global parameters)\n"
      "1 0.000459\n"
      "40000.000000 (CompressLimit)\n"
      "5.000000 (threshold s for switching algorithms)\n"
      "1000.000000 (nGridSize)\n"
      "1.000000 (adjust dt with max relative increase)\n"
      "0.100000 (SRMAXSED)\n"
      "0.100000 (SRMAXREACT)\n"
      "1 (SRLIMITRANGE)\n"
      "0 (SRTESTING)\n"
      "2 (SRCORRLEVEL)\n"
      "0 (SRTESTING)\n"
      "0 (bSRFixedDt)\n"
      "0 (bShutOffBackDiffusion)\n"
      "1 (bRampOmega)\n"
      "500 (nSAItMax)\n"
      "2 (SAmaxTemp)\n"
      "10 (nSANumberOfTemps)\n"
      "1 (bSAFinalML)\n"
      "model:\n"
      "1000 (hybrid discrete - c(s) model) \n"
      "parameter file:\n"
      "/exp/run_from_Ravlen_c(s).Dravnik_PAR\n"
      "links:\n"
      "20 (iMaxExp)\n"
      "7 (#links)\n";
  // One row for each of the 20 experiments announced by iMaxExp: the row's number five times and
  // two zeros, so row 3 reads 3 3 3 3 3 0 0.
  for (int i = 1; i <= 20; ++i) {
    const std::string n = std::to_string(i);
    expected += n + " " + n + " " + n + " " + n + " " + n + " 0 0\n";
  }
  EXPECT_EQ(ComposeDravnikAnalysisText(v), expected);
}

}  // namespace
