// The per-data-set parameter file: what the writer puts on which line, a write and read that
// gives every family its state back, files of older layouts and damaged files, the restore offer
// after a load, and a dropped parameter file.

#include "app/parameter_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <type_traits>

#include "app/commands/command_modules.h"
#include "fit/evaluation_hooks.h"
#include "platform/core/prompts.h"
#include "tests/app/parameters_fixture.h"
#include "tests/testkit/testkit.h"
#include "tests/testkit/text.h"

namespace {

using platform::IDNO;
using platform::IDYES;

// One global of a round trip: a value to write, read back in single precision.
struct Global {
  const char* name;
  std::function<double()> get;
  std::function<void(double)> set;
  double value;
};
// A holder that the fit vector's entry k feeds (the continuous models): the entry is set.
#define ENTRY(g, k, v)                                                                                    \
  Global {                                                                                                \
#g, [] { return static_cast<double>(g); }, [](double x) { pFitParams[k] = static_cast<float>(x); }, v \
  }
// The setter casts to the holder's own type, so one table can mix floats, doubles, counts and byte
// flags. For an array element such as pConc[1], decltype yields a reference type, so the reference
// has to be stripped before the cast. The lambdas capture nothing, so g must have static storage;
// a local variable or a class member would not compile here.
#define GLOBAL(g, v)                                                                                                     \
  Global {                                                                                                               \
#g, [] { return static_cast<double>(g); }, [](double x) { g = static_cast<std::remove_reference_t<decltype(g)>>(x); }, v \
  }

class ParameterFile : public paramstest::ParametersTest {
 public:
  // The path is copied out of the global array, so a test can hold on to it while szTmpParsFile
  // itself is emptied.
  std::string Path() const { return szTmpParsFile; }
  // The flag ends up in entry 0 of the file: a finished result is written as 1, an intermediate
  // one as 0. The restore offer later picks its question by that number.
  void Save(bool intermediate = false) { TmpSaveBestParams(*w, intermediate); }
  bool Load() { return LoadTmpParams(*w, Path()); }
  // The index in the vector is the entry number, one number to a line, so a test that sets v[39]
  // changes the line it would read back as lines[39].
  void WriteNumbers(const std::vector<double>& v) { testkit::WriteNumberLines(Path(), v); }
  // Each global set to its value (1 - value for a flag, value + 1 otherwise when scrambled).
  static void Apply(const std::vector<Global>& globals, bool scramble) {
    for (const Global& g : globals) {
      // The value alone decides what is a flag: exactly 0 or 1 is inverted, anything else grows by
      // one, so 4.25 becomes 5.25 and a flag of 1 becomes 0. A quantity entered in a table as 0 or
      // 1 is therefore treated as a flag too. Either way the scrambled state differs from the
      // expected one, and an entry the reader skips shows up as a failure.
      const bool flag = g.value == 0 || g.value == 1;
      g.set(!scramble ? g.value : flag ? 1 - g.value : g.value + 1);
    }
  }
  static void ExpectRestored(const std::vector<Global>& globals) {
    // Both sides are narrowed to float because the holders have different precisions and the file
    // carries six decimals. New table values should have few enough digits to survive that text; a
    // very small one works only if its entry is scaled, as for xJOD.
    for (const Global& g : globals)
      EXPECT_EQ(static_cast<float>(g.get()), static_cast<float>(g.value)) << g.name;
  }
};

TEST_F(ParameterFile, WriterPutsEachEntryOnItsLine) {
  Select({&bDiscreteSpecies});
  pFitParams[13] = 6.05f;
  VBAR = 0.73f;
  fBufferDensity = 1.02f;
  nGridSize = 800;
  xJOD = 3e-7f;
  xFixedDt = 0.25;
  pbComponentIncluded[1] = pbComponentIncluded[3] = 1;
  pbComponentIncluded[2] = pbComponentIncluded[4] = 0;
  pbFitConc[1] = pbFitConc[2] = pbFitConc[3] = pbFitConc[4] = 0;
  bConcentrationsByNNLS = 1;
  Save();
  const std::vector<std::string> lines = testkit::SplitLines(testkit::ReadFile(Path()));
  // Entries run from 0 to 187. The count is asserted before any index is used, because a shorter
  // file would make the accesses below run past the end of the vector.
  ASSERT_EQ(lines.size(), 188u);
  EXPECT_EQ(lines[0], "1.000000");
  EXPECT_EQ(lines[39], "6.050000");
  EXPECT_EQ(lines[43], "800.000000");
  EXPECT_EQ(lines[52], "0.730000");
  EXPECT_EQ(lines[53], "1.020000");
  EXPECT_EQ(lines[62], "0.250000");
  EXPECT_EQ(lines[184], "3.000000");  // D of the depletion in 1e-7 cm^2/s
  EXPECT_EQ(lines[187], "0.000000");
  // Amplitudes solved by NNLS: the concentration flags are the included flags.
  EXPECT_EQ(lines[3], "1.000000");
  EXPECT_EQ(lines[12], "0.000000");
  EXPECT_EQ(lines[21], "1.000000");
  EXPECT_EQ(lines[30], "0.000000");
  EXPECT_EQ(lines[72], "0.000000");  // no continuous model
  // The second save replaces the first file at the same path; reading it again shows that entry 0
  // went from 1 to 0.
  Save(true);
  EXPECT_EQ(testkit::SplitLines(testkit::ReadFile(Path()))[0], "0.000000");
  bConcentrationsByNNLS = 0;
}

TEST_F(ParameterFile, NothingIsWrittenBeforeADataSetIsLoaded) {
  // The copy has to be made before the array is emptied, since it is needed both to put the path
  // back and to look for a file that should not be there.
  const std::string path = Path();
  szTmpParsFile[0] = '\0';
  Save();
  // The path is put back before the check, so whatever runs after the test body finds the global
  // as it was. The array's size bounds the copy, and snprintf terminates the text.
  std::snprintf(szTmpParsFile, sizeof szTmpParsFile, "%s", path.c_str());
  EXPECT_FALSE(FileExists(path.c_str()));
}

// One row of the round trip: how to enter the model, which values must survive, and which model
// flags the file has to switch on again.
struct Family {
  const char* name;
  std::function<void(TXLAWindow&)> select;
  std::vector<Global> globals;
  // Pointers, not values: the table is built before anything is loaded, and the flags have to be
  // read after the load.
  std::vector<const std::uint8_t*> selectedAfter;  // model flags set after reading
  // ENTRY writes pFitParams[k] but reads the named holder, so such a row needs the vector copied
  // into the holders after each change. Rows made of GLOBAL alone need the opposite copy. A wrong
  // setting here would let the copy overwrite the values just applied.
  bool fromVector = false;                         // the globals follow the fit vector's entries
};

// Neighbouring holders get different values so that a shifted entry is noticed: bLocalBaseline,
// bLocalBottom, bLocalMeniscus and bLocalConc, for instance, are 0, 1, 0, 1, and reading them one
// place off would invert the pattern.
std::vector<Global> DiscreteGlobals() {
  return {
      GLOBAL(pConc[1], 0.75),
      GLOBAL(pMorD[1], 54321),
      GLOBAL(pS[1], 4.25),
      GLOBAL(pbFitMorD[1], 1),
      GLOBAL(pbFitS[1], 0),
      GLOBAL(pbComponentIncluded[3], 1),
      GLOBAL(pConc[3], 0.125),
      GLOBAL(pMorD[3], 123456),
      GLOBAL(pS[3], 9.5),
      GLOBAL(pbFitS[3], 1),
      GLOBAL(Meniscus, 5.95),
      GLOBAL(Bottom, 7.25),
      GLOBAL(FitLeftLim, 6.0),
      GLOBAL(FitRightLim, 7.1),
      GLOBAL(xBaseline, 0.0125),
      GLOBAL(blocalVaryMeniscus, 1),
      GLOBAL(blocalVaryBottom, 0),
      GLOBAL(MAXMENISCUS, 5.98),
      GLOBAL(MINMENISCUS, 5.91),
      GLOBAL(MAXBOTTOM, 7.3),
      GLOBAL(MINBOTTOM, 7.2),
      GLOBAL(VBAR, 0.72),
      GLOBAL(fBufferDensity, 1.0125),
      GLOBAL(VBAR20, 0.715),
      GLOBAL(bLocalBaseline, 0),
      GLOBAL(bLocalBottom, 1),
      GLOBAL(bLocalMeniscus, 0),
      GLOBAL(bLocalConc, 1),
      GLOBAL(nGridSize, 750),
      GLOBAL(xFixedDt, 0.75),
      GLOBAL(xDtMinRelIncrease, 0.0625),
      GLOBAL(xDtTargetRelIncrease, 0.375),
      GLOBAL(xFitTolerance, 0.002),
      GLOBAL(bFixedDt, 1),
      GLOBAL(bAutoFEAlgorithm, 0),
      GLOBAL(bMovingHatAlgorithm, 0),
      GLOBAL(bClaverieAlgorithm, 1),
      GLOBAL(bAutoSGrid, 0),
      GLOBAL(bFitSimStartTime, 1),
      GLOBAL(xSimStartTime, 42.5),
      GLOBAL(bRampOmega, 1),
      GLOBAL(bAutoGridSize, 0),
      GLOBAL(xMaxDcPerC, 8.5),
      GLOBAL(nGridUpperLimit, 3000),
      GLOBAL(nGridLowerLimit, 90),
      GLOBAL(xScannerSpeed, 2.5),
      GLOBAL(xRadialConvolutionRange, 0.0075),
      GLOBAL(bSimulateRadialResolution, 1),
      GLOBAL(bCheckRotorAcceleration, 0),
  };
}

std::vector<Family> Families() {
  return {
      {"discrete species",
       [](TXLAWindow& w) {
         w.SendCommand(CM_NON_INTERACTING_DISCRETE_SPECIES);
         for (int c = 1; c <= 4; ++c) pbFitConc[c] = 0;
       },
       DiscreteGlobals(),
       {&bDiscreteSpecies}},
      {"monomer-dimer association",
       [](TXLAWindow& w) { w.SendCommand(CM_MONOMER_DIMER); },
       {GLOBAL(pMorD[1], 45678), GLOBAL(pS[1], 3.5), GLOBAL(pS[2], 5.25), GLOBAL(pConc[3], 0.875),
        GLOBAL(pMorD[3], 4.5), GLOBAL(pbFitMorD[3], 1)},
       {&bMonomerDimer}},
      {"c(s)",
       [](TXLAWindow& w) {
         w.SendCommand(CM_CONTINUOUS_CS);
         // The later copy from the vector to the holders takes over more than the entries listed
         // below. Filling the vector from the chosen model first gives the unlisted ones this
         // model's values, not those left by the family before.
         CopyParamsToFitVector();
       },
       {ENTRY(MCDsmin, 1, 0.5), ENTRY(MCDsmax, 5, 12.5), ENTRY(xMCDResolution, 9, 150),
        ENTRY(xRegConfidenceLevel, 2, 0.68), ENTRY(xFrictionalRatio, 11, 1.375), ENTRY(VBAR, 3, 0.74),
        ENTRY(fBufferDensity, 7, 1.005), ENTRY(Meniscus, 13, 5.95)},
       {&bContinuousModel, &bMCDinS},
       true},
      {"c(s,ff0)",
       [](TXLAWindow& w) {
         xRadialResolution = 0.003f;
         w.SendCommand(CM_CONTINUOUS_CS_FF0);
       },
       {ENTRY(ff0min, 10, 1.25), ENTRY(ff0max, 6, 2.75), ENTRY(ff0resolution, 8, 8),
        GLOBAL(xReg2DWeight, 0.0625), ENTRY(MCDsmax, 5, 14.5)},
       {&bContinuousModel, &bCsff0},
       true},
      {"c(s) with a scaling law",
       [](TXLAWindow& w) { w.SendCommand(CM_CONTINUOUS_CS_SCALING_LAW); },
       {ENTRY(xScalingKs, 11, 0.0125), ENTRY(xScalingBs, 18, 0.625), ENTRY(MCDsmax, 5, 16.5)},
       {&bContinuousModel, &bCsScalingLaw},
       true},
      {"fluorescence signal model",
       [](TXLAWindow& w) { w.SendCommand(CM_NON_INTERACTING_DISCRETE_SPECIES); },
       {GLOBAL(bRadialMagGradient, 1),
        GLOBAL(xRadialMagFactor, 1.0625),
        GLOBAL(bFitRadialMagGradient, 1),
        GLOBAL(bNonlinearDetection, 1),
        GLOBAL(xNonlinearPower, 1.25),
        GLOBAL(xNonlinearBaseline, 0.125),
        GLOBAL(bFitNonlinearPower, 1),
        GLOBAL(bLinearDrift, 1),
        GLOBAL(xLinearDriftRate, 0.5),
        GLOBAL(bFitLinearDrift, 1),
        GLOBAL(bPhotophysicsExp, 1),
        GLOBAL(xPhotophysicsRate, 0.25),
        GLOBAL(bFitPhotophysicsRate, 1),
        GLOBAL(xPhotophysicsLimit, 0.875),
        GLOBAL(bFitPhotophysicsLimit, 1),
        GLOBAL(bTemporalSignalChange, 1),
        GLOBAL(bRadialConvolution, 1),
        GLOBAL(xConvolutionWidth, 0.0125),
        GLOBAL(bFitConvolutionWidth, 1),
        GLOBAL(xConvolutionStdRange, 2.5),
        GLOBAL(bExcitationShadow, 1),
        GLOBAL(xShadowConeRadius, 0.0375),
        GLOBAL(bFitShadowCone, 1),
        GLOBAL(bShowTransformed, 1),
        GLOBAL(bJODepletion, 1),
        GLOBAL(xJOs, 3.5),
        GLOBAL(xJOD, 4.5e-7),
        GLOBAL(xJOAmplitude, 0.625),
        GLOBAL(xJOLogKs, -2.5),
        GLOBAL(bFitJOs, 1),
        GLOBAL(bFitJOD, 1),
        GLOBAL(bFitJOAmplitude, 1),
        GLOBAL(bFitJOks, 1)},
       {&bDiscreteSpecies}},
      {"buffer mismatch",
       [](TXLAWindow& w) {
         w.SendCommand(CM_NON_INTERACTING_DISCRETE_SPECIES);
         bInterferenceData = 1;  // the correction's own data
       },
       {GLOBAL(bBufferSedCorrection, 1),
        GLOBAL(bBufSignalPositive, 0),
        GLOBAL(bBufSignalNegative, 1),
        GLOBAL(xBufSignalSign, -1),
        GLOBAL(bSubtractBufferMismatch, 1),
        GLOBAL(xBufD, 82.5),
        GLOBAL(xBufMb, 62.5),
        GLOBAL(xBufS, 0.1875),
        GLOBAL(xBufSignal, 27.5),
        GLOBAL(bBufMeniscusDiff, 1),
        GLOBAL(xBufMeniscusDiff, 0.0625),
        GLOBAL(xBufConcRatio, 1.125),
        GLOBAL(bBufRefDiffers, 1),
        GLOBAL(xBufRefD, 187.5),
        GLOBAL(xBufRefMb, 112.5),
        GLOBAL(xBufRefS, 0.125),
        GLOBAL(pbBufFit[0], 1),
        GLOBAL(pbBufFit[2], 0),
        GLOBAL(pbBufFit[3], 1),
        GLOBAL(pbBufFit[6], 1)},
       {&bDiscreteSpecies}},
  };
}

TEST_F(ParameterFile, WriteAndReadGiveEveryFamilyItsStateBack) {
  for (const Family& f : Families()) {
    SCOPED_TRACE(f.name);
    f.select(*w);
    // Holders and fit vector are two forms of the same state. This picks the direction in which
    // the freshly applied side is carried to the other, and it is used after both the real and the
    // scrambled values.
    auto settle = f.fromVector ? CopyFitVectorToParams : CopyParamsToFitVector;
    Apply(f.globals, false);
    settle();
    Save();
    // Memory is spoiled after the file has been written. Without this step the expected values
    // would still be in place, and a load that did nothing would pass.
    Apply(f.globals, true);
    settle();
    // Leaving the family's model makes the flags of a continuous model or an association go off,
    // so finding them on again afterwards is the work of the load.
    w->SendCommand(CM_NON_INTERACTING_DISCRETE_SPECIES);
    program.dialogs.clearAsked();
    ASSERT_TRUE(Load());
    ExpectRestored(f.globals);
    for (const std::uint8_t* flag : f.selectedAfter) EXPECT_EQ(*flag, 1);
    EXPECT_TRUE(program.dialogs.allAnswersUsed());
  }
}

// After reading, the largest step change follows "max dc/c"; the other two thresholds keep the
// stored values.
TEST_F(ParameterFile, StepThresholdsFollowTheirEntries) {
  xFixedDt = 0.5;
  xDtMinRelIncrease = 0.125;
  xDtTargetRelIncrease = 0.25;
  // The value 3 is in memory both when the file is written and when it is read, so the expected
  // 0.5 has one source left: the stored xFixedDt. The fractions used here are exact in binary and
  // in six decimals, which is why the comparisons can be exact.
  xDtMaxRelIncrease = 3;
  Save();
  xDtMaxRelIncrease = 3;
  xDtMinRelIncrease = xDtTargetRelIncrease = 1;
  ASSERT_TRUE(Load());
  EXPECT_EQ(xDtMaxRelIncrease, 0.5);
  EXPECT_EQ(xDtMinRelIncrease, 0.125);
  EXPECT_EQ(xDtTargetRelIncrease, 0.25);
}

// A file of the oldest layout: the always-present entries only.
TEST_F(ParameterFile, FileWithoutTheOptionalEntriesSetsTheirDefaults) {
  Save();
  std::vector<double> v = testkit::NumberLines(testkit::ReadFile(Path()));
  // Keeps entries 0 to 94, the smallest count the reader accepts; one number fewer and the file is
  // refused as a whole.
  v.resize(95);
  WriteNumbers(v);
  // Each setting is first moved away from the value expected after the load, so a reader that
  // merely skips the missing entries would leave the flags visibly wrong.
  bBufferSedCorrection = 1;
  bBufSignalPositive = 0;
  bBufSignalNegative = 1;
  xBufSignalSign = -1;
  pbBufFit[3] = 1;
  bJODepletion = bRadialConvolution = bShowTransformed = 1;
  xBufD = 99;
  xJOs = 7;
  xConvolutionWidth = 0.02f;
  xLinearDriftRate = 2;
  xPhotophysicsRate = 50;
  ASSERT_TRUE(Load());
  EXPECT_EQ(bBufferSedCorrection, 0);
  EXPECT_EQ(bBufSignalPositive, 1);
  EXPECT_EQ(bBufSignalNegative, 0);
  EXPECT_EQ(xBufSignalSign, 1);
  EXPECT_EQ(pbBufFit[3], 0);
  EXPECT_EQ(bJODepletion, 0);
  EXPECT_EQ(bRadialConvolution, 0);
  EXPECT_EQ(bShowTransformed, 0);
  // Missing numbers are not treated alike. xBufD, xJOs and xConvolutionWidth keep what memory
  // held, while the drift rate and the photophysics rate below are changed by the load.
  EXPECT_EQ(xBufD, 99);
  EXPECT_EQ(xJOs, 7);
  EXPECT_EQ(xConvolutionWidth, 0.02f);
  EXPECT_EQ(xLinearDriftRate, 0);
  EXPECT_FLOAT_EQ(xPhotophysicsRate, 0.5f);
}

TEST_F(ParameterFile, FileOfFewerThan95NumbersChangesNothing) {
  Save();
  std::vector<double> v = testkit::NumberLines(testkit::ReadFile(Path()));
  v.resize(94);
  // A recognisable meniscus in a file one number too short. If the reader stored entries before it
  // had counted them, 6.5 would reach the model and the comparison with the saved value would
  // fail.
  v[39] = 6.5;
  WriteNumbers(v);
  const float meniscus = Meniscus;
  const std::uint8_t discrete = bDiscreteSpecies;
  // The offer, too, is refused on the count, before any question is put: the list of dialogs asked
  // stays empty.
  EXPECT_FALSE(RestorePreviousAnalysis(*w));
  EXPECT_FALSE(Load());
  EXPECT_TRUE(program.dialogs.asked().empty());
  EXPECT_EQ(Meniscus, meniscus);
  EXPECT_EQ(bDiscreteSpecies, discrete);
}

// The expected question depends on two things, the number in entry 0 and whether a serial fit has
// asked for silent restoring.
struct OfferCase {
  double entry0;
  bool serialRestore;
  const char* question;  // null: none
};

TEST_F(ParameterFile, RestoreOfferAsksByHowTheFileWasWritten) {
  const OfferCase cases[] = {
      {0, false, "restore previous data?"},
      {1, false, "load previous analysis?"},
      {1, true, nullptr},
  };
  for (const OfferCase& c : cases) {
    SCOPED_TRACE(c.entry0);
    Meniscus = 5.95f;
    // The writer takes the meniscus from the fit vector, so setting the global alone would save
    // the old value.
    CopyParamsToFitVector();
    Save(c.entry0 == 0);
    Meniscus = 6.05f;
    CopyParamsToFitVector();
    // With both serial flags on, the file is loaded without a question, and the call still reports
    // success.
    SerialFitRun().bSerialFitRunning = SerialFitRun().bSerialRestoreParams = c.serialRestore ? 1 : 0;
    program.dialogs.clearAsked();
    if (c.question) program.dialogs.answerMessage(IDYES);
    EXPECT_TRUE(RestorePreviousAnalysis(*w));
    // The silent case has no question of its own to count, so it counts the one a finished file
    // would normally bring and expects none.
    EXPECT_EQ(Count("", c.question ? c.question : "load previous analysis?"), c.question ? 1 : 0);
    EXPECT_FLOAT_EQ(Meniscus, 5.95f);
  }
  // The file left by the last case has 1 in entry 0, and with the serial flags off the question
  // comes back. Declining it returns false and leaves the meniscus at 6.05 instead of the stored
  // 5.95.
  SerialFitRun().bSerialFitRunning = SerialFitRun().bSerialRestoreParams = 0;
  Meniscus = 6.05f;
  program.dialogs.answerMessage(IDNO);
  EXPECT_FALSE(RestorePreviousAnalysis(*w));
  EXPECT_FLOAT_EQ(Meniscus, 6.05f);
}

TEST_F(ParameterFile, FlagsAreSetOnlyByExactlyOneAndCountsAreTruncated) {
  Save();
  std::vector<double> v = testkit::NumberLines(testkit::ReadFile(Path()));
  v[54] = 0.5;  // bLocalBaseline
  v[55] = 2;    // bLocalBottom
  // This entry is read like a count and not like the two flags above: 1.9 is cut to 1, which still
  // means floated, whereas a comparison with exactly 1 would have switched it off.
  v[45] = 1.9;  // blocalVaryMeniscus
  v[43] = 812.9;
  v[93] = 2999.9;
  WriteNumbers(v);
  // Both flags start on, so a reader that took any nonzero number as true, or that skipped the
  // entries, would leave them on and fail.
  bLocalBaseline = bLocalBottom = 1;
  ASSERT_TRUE(Load());
  EXPECT_EQ(bLocalBaseline, 0);
  EXPECT_EQ(bLocalBottom, 0);
  EXPECT_EQ(blocalVaryMeniscus, 1);
  EXPECT_EQ(nGridSize, 812);
  EXPECT_EQ(nGridUpperLimit, 2999);
}

// A continuous model without a code of its own comes back as plain c(s); every code but 0 and 1
// puts the components in the M-and-s mode.
TEST_F(ParameterFile, ModelCodeSelectsTheContinuousModelAgain) {
  // The command toggles the mode, so the assertion after it makes sure that it went off. The
  // discrete component is then chosen in its D form, which is the form the saved code cannot
  // express.
  w->SendCommand(CM_FIT_M_AND_S);
  ASSERT_EQ(bFitMAndS, 0);
  w->SendCommand(CM_CONTINUOUS_CS_WITH_DISCRETE_COMPONENT);
  ASSERT_EQ(bCsPlusDiscreteD, 1);
  Save();
  EXPECT_EQ(testkit::SplitLines(testkit::ReadFile(Path()))[72], "1.000000");
  w->SendCommand(CM_NON_INTERACTING_DISCRETE_SPECIES);
  ASSERT_TRUE(Load());
  EXPECT_EQ(bMCDinS, 1);
  EXPECT_EQ(bCsPlusDiscreteD, 0);
  EXPECT_EQ(bCsPlusDiscrete, 0);

  std::vector<double> v = testkit::NumberLines(testkit::ReadFile(Path()));
  // Code 2 is the other half of the rule: one load switches on both the discrete component and the
  // M-and-s mode, where code 1 above gave plain c(s) with neither discrete flag.
  v[72] = 2;
  v[59] = 0;
  WriteNumbers(v);
  w->SendCommand(CM_NON_INTERACTING_DISCRETE_SPECIES);
  ASSERT_TRUE(Load());
  EXPECT_EQ(bFitMAndS, 1);
  EXPECT_EQ(bCsPlusDiscrete, 1);
}

TEST_F(ParameterFile, Vbar20OfZeroIsOfferedTheVbarOfTheExperiment) {
  VBAR = 0.73f;
  VBAR20 = 0;
  Save();
  // Answering No leaves the 0 in place and the load still succeeds. The file is not rewritten by
  // the load, so the second one finds the same 0 and asks again.
  program.dialogs.answerMessage(IDNO);
  ASSERT_TRUE(Load());
  EXPECT_EQ(Count("reload parameters", "VBAR20 is 0.0 ... adjust to VBAR20=VBAR?"), 1);
  EXPECT_EQ(VBAR20, 0);
  program.dialogs.answerMessage(IDYES);
  ASSERT_TRUE(Load());
  EXPECT_FLOAT_EQ(VBAR20, 0.73f);
}

// Values the dialogs would refuse leave the current settings; one notice names them all.
TEST_F(ParameterFile, UnusableValuesKeepTheCurrentSettingsAndAreNamedOnce) {
  Save();
  std::vector<double> v = testkit::NumberLines(testkit::ReadFile(Path()));
  v[43] = 0;             // a grid without points
  // Each limit is a possible number by itself; only the pair is unusable. Both current limits are
  // therefore kept, and the notice names the pair once, by entry 94.
  v[93] = 100;           // upper grid limit below ...
  v[94] = 200;           // ... the lower one
  // Comparisons with NaN are false, so a plain range test of the form "too small or too large"
  // would let it through; it has to be recognised separately.
  v[39] = std::nan("");  // meniscus
  v[65] = -0.01;         // a negative fit tolerance
  // Converting a floating-point number that does not fit the integer type is undefined behaviour
  // in C++, so the range has to be checked before the conversion, not after it.
  v[5] = 1e30;           // a fit flag beyond every count
  WriteNumbers(v);
  nGridSize = 640;
  nGridUpperLimit = 2500;
  nGridLowerLimit = 80;
  Meniscus = 5.97f;
  CopyParamsToFitVector();
  xFitTolerance = 0.005f;
  // Unusable entries do not fail the load. It returns true, the remaining entries are taken, and
  // the five problems share a single message.
  ASSERT_TRUE(Load());
  EXPECT_EQ(nGridSize, 640);
  EXPECT_EQ(nGridUpperLimit, 2500);
  EXPECT_EQ(nGridLowerLimit, 80);
  EXPECT_FLOAT_EQ(Meniscus, 5.97f);
  EXPECT_FLOAT_EQ(xFitTolerance, 0.005f);
  const std::vector<std::string> texts = program.dialogs.messageTexts();
  ASSERT_EQ(texts.size(), 1u);
  for (const char* named : {"entry 5", "entry 39", "entry 43", "entry 65", "entry 94"})
    EXPECT_NE(texts[0].find(named), std::string::npos) << named;
  EXPECT_EQ(texts[0].find("entry 93"), std::string::npos);
}

TEST_F(ParameterFile, DamagedFilesAreReadWithoutHarm) {
  // None of these texts holds 95 numbers, so each is refused. The 500 nines also exceed the range
  // of a double, which ends near 1.8e308, and make a line far longer than the writer produces.
  const std::vector<std::string> files = {
      "",
      "garbage\n",
      "1\n2\nnot a number\n4\n",
      std::string(500, '9') + "\n",
  };
  for (const std::string& text : files) {
    testkit::WriteFile(Path(), text);
    EXPECT_FALSE(Load());
  }
  // The count is right but no entry is usable. That still counts as a readable file, and the
  // complaints are gathered in one notice instead of 188.
  std::vector<double> v(188, std::nan(""));
  WriteNumbers(v);
  program.dialogs.clearAsked();
  EXPECT_TRUE(Load());
  const std::vector<std::string> texts = program.dialogs.messageTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("entry 72"), std::string::npos);
  EXPECT_EQ(texts[0].find("entry 84"), std::string::npos);  // kept for other programs, never read
}

// The writer that the fits reach through the evaluation hook; the next load of the same scans
// offers what the fit left.
TEST_F(ParameterFile, ReloadAfterAFitOffersItsResult) {
  pFitParams[5] = 6.25f;
  SaveBestParams(false);
  // The value in memory is replaced after the save, so 6.25 can reappear only by way of the file.
  pFitParams[5] = 1;
  // The answers are queued before the command is sent, because loading asks for the files, the
  // prompt and the restore question while the command is still running.
  program.dialogs.answerFiles(Folder(), names);
  program.dialogs.answerPrompt(std::string("1"));
  program.dialogs.answerMessage(IDYES);
  w->SendCommand(CM_LOAD_NEW_FILES);
  EXPECT_EQ(Count("", "load previous analysis?"), 1);
  EXPECT_FLOAT_EQ(pFitParams[5], 6.25f);
  EXPECT_EQ(bFitAvailable, 1);  // the restored model was evaluated
}

// A restored distribution waits for the next Run: no discrete evaluation is tried on it.
TEST_F(ParameterFile, ReloadOfADistributionRestoresItsModelWithoutEvaluatingIt) {
  w->SendCommand(CM_CONTINUOUS_CS);
  SaveBestParams(false);
  // The discrete model is active when the files are loaded again, so both c(s) flags have to come
  // from the parameter file.
  w->SendCommand(CM_NON_INTERACTING_DISCRETE_SPECIES);
  program.dialogs.clearAsked();
  program.dialogs.answerFiles(Folder(), names);
  program.dialogs.answerPrompt(std::string("1"));
  program.dialogs.answerMessage(IDYES);
  w->SendCommand(CM_LOAD_NEW_FILES);
  EXPECT_EQ(bContinuousModel, 1);
  EXPECT_EQ(bMCDinS, 1);
  EXPECT_EQ(program.dialogs.countContaining("not available"), 0);
  EXPECT_EQ(bFitAvailable, 0);
}

TEST_F(ParameterFile, DroppedParameterFileIsReadAndShownInTheDialog) {
  pFitParams[5] = 5.75f;
  Save();
  pFitParams[5] = 1;
  program.dialogs.answerMessage(IDYES);
  // The dialog is cancelled, and Cancel reads nothing back. The 5.75 found afterwards must
  // therefore have been taken from the file before the dialog opened.
  program.dialogs.answerParam({}, platform::IDCANCEL);
  DropFiles(*w, {Path()});
  EXPECT_EQ(Count("DROPPING FILES", "switch to parameter file " + Path() + "?"), 1);
  EXPECT_EQ(Dialogs().size(), 1u);
  EXPECT_FLOAT_EQ(pFitParams[5], 5.75f);
}

// The menu shows what the file switched on: the M-and-s mode, the start time fitted, the buffer
// mismatch and the signal terms in the menu.
TEST_F(ParameterFile, MenuMarksFollowTheFile) {
  keepDialog.keep(bFitSimStartTime, bInterferenceData);
  bInterferenceData = 1;
  bFitMAndS = 0;
  bFitSimStartTime = 1;
  bBufferSedCorrection = 1;
  bRadialMagGradient = 1;
  bJODepletion = 1;
  Save();
  bFitMAndS = 1;
  bFitSimStartTime = 0;
  bBufferSedCorrection = 0;
  bRadialMagGradient = bJODepletion = 0;
  // The mark is set by hand to agree with the changed flag. The load then has to remove it
  // actively; a mark that had never been set would prove nothing.
  w->CheckMenuItem(CM_FIT_M_AND_S, true);
  ASSERT_TRUE(Load());
  EXPECT_FALSE(w->IsMenuItemChecked(CM_FIT_M_AND_S));
  EXPECT_TRUE(w->IsMenuItemChecked(CM_FIT_T0));
  EXPECT_TRUE(w->IsMenuItemChecked(CM_SEDIMENTATION_TIME_OFFSET));
  EXPECT_TRUE(w->IsMenuItemChecked(CM_BUFFER_SEDIMENTATION));
  EXPECT_TRUE(w->IsMenuItemChecked(CM_SIGNAL_MAGNIFICATION_RADIAL_GRADIENT));
  // Nonlinear detection is not switched on in this test and serves as the counterpart: marks
  // follow the individual settings and are not simply all set.
  EXPECT_FALSE(w->IsMenuItemChecked(CM_NONLINEAR_DETECTION));
}

}  // namespace
