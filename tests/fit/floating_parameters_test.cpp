// The packed vector of floating parameters: which parameters float, in which order, and the
// clamps of packing and unpacking.

#include "fit/floating_parameters.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "tests/fit/model_state.h"

namespace fittest {
namespace {

// The extra parameters' switches and values, put back after each test.
struct ExtraState {
  // The constructor saves and the destructor restores, so holding one as a fixture member brackets
  // the whole test, including a test that stops at a failed assertion.
  ExtraState() { Save(); }
  ~ExtraState() { Restore(); }
  void Save() {
    // Saved by value and matched to the pointer list in Restore by position alone. A switch added,
    // removed or moved here needs the same change there, or every later value goes back into the
    // wrong global.
    flags = {bFloatVbar,
             bInhomogeneousSolvent,
             bApparentVbar,
             bExcitationShadow,
             bFitShadowCone,
             bTemporalSignalChange,
             bPhotophysicsExp,
             bFitPhotophysicsRate,
             bFitPhotophysicsLimit,
             bLinearDrift,
             bFitLinearDrift,
             bRadialConvolution,
             bFitConvolutionWidth,
             bRadialMagGradient,
             bFitRadialMagGradient,
             bNonlinearDetection,
             bFitNonlinearPower,
             bJODepletion,
             bFitJOs,
             bFitJOD,
             bFitJOAmplitude,
             bFitJOks,
             bBufferSedCorrection,
             bBufMeniscusDiff,
             bBufRefDiffers,
             bConcentrationsByNNLS,
             bFitMAndS};
    // VBARRHO is kept along with VBAR because packing the vbar row rewrites both.
    floats = {VBAR,
              VBARRHO,
              xApparentVbar,
              xShadowConeRadius,
              xPhotophysicsRate,
              xPhotophysicsLimit,
              xLinearDriftRate,
              xConvolutionWidth,
              xRadialMagFactor,
              xNonlinearPower,
              xJOs,
              xJOD,
              xJOAmplitude,
              xJOLogKs};
    // Held apart from the floats so that these globals return with their full double precision.
    doubles = {xBufSignal,    xBufMb,    xBufD,    xBufS,   xBufMeniscusDiff,
               xBufConcRatio, xBufRefMb, xBufRefD, xBufRefS};
    // The buffer switches count from 0 to 6, unlike the packed vector, whose coordinates start at
    // 1.
    for (int k = 0; k < 7; ++k) buf[k] = pbBufFit[k];
  }
  void Restore() {
    std::uint8_t* f[] = {&bFloatVbar,
                         &bInhomogeneousSolvent,
                         &bApparentVbar,
                         &bExcitationShadow,
                         &bFitShadowCone,
                         &bTemporalSignalChange,
                         &bPhotophysicsExp,
                         &bFitPhotophysicsRate,
                         &bFitPhotophysicsLimit,
                         &bLinearDrift,
                         &bFitLinearDrift,
                         &bRadialConvolution,
                         &bFitConvolutionWidth,
                         &bRadialMagGradient,
                         &bFitRadialMagGradient,
                         &bNonlinearDetection,
                         &bFitNonlinearPower,
                         &bJODepletion,
                         &bFitJOs,
                         &bFitJOD,
                         &bFitJOAmplitude,
                         &bFitJOks,
                         &bBufferSedCorrection,
                         &bBufMeniscusDiff,
                         &bBufRefDiffers,
                         &bConcentrationsByNNLS,
                         &bFitMAndS};
    // The saved size bounds the loop, so the pointer list must have at least as many entries as
    // the saved one; the two loops below rely on the same.
    for (size_t k = 0; k < flags.size(); ++k) *f[k] = flags[k];
    float* x[] = {&VBAR,
                  &VBARRHO,
                  &xApparentVbar,
                  &xShadowConeRadius,
                  &xPhotophysicsRate,
                  &xPhotophysicsLimit,
                  &xLinearDriftRate,
                  &xConvolutionWidth,
                  &xRadialMagFactor,
                  &xNonlinearPower,
                  &xJOs,
                  &xJOD,
                  &xJOAmplitude,
                  &xJOLogKs};
    for (size_t k = 0; k < floats.size(); ++k) *x[k] = floats[k];
    double* d[] = {&xBufSignal,    &xBufMb,    &xBufD,    &xBufS,   &xBufMeniscusDiff,
                   &xBufConcRatio, &xBufRefMb, &xBufRefD, &xBufRefS};
    for (size_t k = 0; k < doubles.size(); ++k) *d[k] = doubles[k];
    for (int k = 0; k < 7; ++k) pbBufFit[k] = buf[k];
  }
  std::vector<std::uint8_t> flags;
  std::vector<float> floats;
  std::vector<double> doubles;
  std::uint8_t buf[7] = {};
};

class FloatingParameters : public ModelStateTest {
 protected:
  // keep_ is built with the fixture, before SetUp runs, so it already holds the values from before
  // this clearing. bFitMAndS is set to 0 because it decides whether the buffer rows carry D or the
  // mass, and the tests expect D unless they set it themselves.
  void SetUp() override {
    ModelStateTest::SetUp();
    ClearAllFitFlags();
    bFitMAndS = 0;
  }
  // Packs in two passes: a call with a null vector only counts, then a second call fills a vector
  // of that size. Coordinates are one-based, so the vector has n + 1 elements and the unused
  // element 0 is dropped from the result. The second pass also clamps the globals it reads, so
  // calling this can change the model's state.
  std::vector<float> Packed() {
    const int n = PackFloatingParameters(0, nullptr);
    std::vector<float> v(n + 1);
    EXPECT_EQ(PackFloatingParameters(n, v.data()), n);
    return std::vector<float>(v.begin() + 1, v.end());
  }
  ExtraState keep_;
};

// The baseline for the other tests: after SetUp the count is 0, so each coordinate they see comes
// from a switch they set.
TEST_F(FloatingParameters, NothingFloatsGivesNoCoordinate) {
  EXPECT_EQ(PackFloatingParameters(0, nullptr), 0);
}

// For each row, switches off one of its requirements at a time and expects no coordinate, then
// switches all on and expects exactly that row's value. The final part turns everything on
// together to check the order.
TEST_F(FloatingParameters, EachExtraRowFloatsOnlyWithAllItsSwitches) {
  // Row, the switches it needs, its global set to a recognisable value.
  struct Case {
    int row;
    std::vector<std::uint8_t*> switches;
    std::function<void()> value;  // sets the parameter to 0.25 + row / 1000
  };
  // Gives each row its own value, for example 0.257 for row 7 and 0.263 for row 13, so a misplaced
  // coordinate shows. Packing must write these unchanged: row 7 stays at 0.257 although unpacking
  // raises a factor of 0.1 to 0.5.
  auto v = [](int row) { return 0.25f + static_cast<float>(row) / 1000; };
  const std::vector<Case> cases = {
      {1, {&bFloatVbar, &bInhomogeneousSolvent}, [&] { VBAR = v(1); }},
      {2, {&bExcitationShadow, &bFitShadowCone}, [&] { xShadowConeRadius = v(2); }},
      {3,
       {&bTemporalSignalChange, &bPhotophysicsExp, &bFitPhotophysicsRate},
       [&] { xPhotophysicsRate = v(3); }},
      {4,
       {&bTemporalSignalChange, &bPhotophysicsExp, &bFitPhotophysicsLimit},
       [&] { xPhotophysicsLimit = v(4); }},
      {5, {&bTemporalSignalChange, &bLinearDrift, &bFitLinearDrift}, [&] { xLinearDriftRate = v(5); }},
      {6, {&bRadialConvolution, &bFitConvolutionWidth}, [&] { xConvolutionWidth = v(6); }},
      {7, {&bRadialMagGradient, &bFitRadialMagGradient}, [&] { xRadialMagFactor = v(7); }},
      {8, {&bNonlinearDetection, &bFitNonlinearPower}, [&] { xNonlinearPower = v(8); }},
      {9, {&bJODepletion, &bFitJOs}, [&] { xJOs = v(9); }},
      {10, {&bJODepletion, &bFitJOD}, [&] { xJOD = v(10); }},
      {11, {&bJODepletion, &bFitJOAmplitude}, [&] { xJOAmplitude = v(11); }},
      {12, {&bJODepletion, &bFitJOks}, [&] { xJOLogKs = v(12); }},
      {13, {&bBufferSedCorrection, &pbBufFit[2]}, [&] { xBufSignal = v(13); }},
      {14, {&bBufferSedCorrection, &pbBufFit[0]}, [&] { xBufD = v(14); }},
      {15, {&bBufferSedCorrection, &pbBufFit[1]}, [&] { xBufS = v(15); }},
      {16, {&bBufferSedCorrection, &bBufMeniscusDiff, &pbBufFit[3]}, [&] { xBufMeniscusDiff = v(16); }},
      {17, {&bBufferSedCorrection, &bBufMeniscusDiff, &pbBufFit[4]}, [&] { xBufConcRatio = v(17); }},
      {18, {&bBufferSedCorrection, &bBufRefDiffers, &pbBufFit[5]}, [&] { xBufRefD = v(18); }},
      {19, {&bBufferSedCorrection, &bBufRefDiffers, &pbBufFit[6]}, [&] { xBufRefS = v(19); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row));
    c.value();
    for (size_t missing = 0; missing < c.switches.size(); ++missing) {
      // Sets every switch of the row to 1 except the missing one, which becomes 0.
      for (size_t k = 0; k < c.switches.size(); ++k) *c.switches[k] = k != missing;
      EXPECT_EQ(PackFloatingParameters(0, nullptr), 0) << "switch " << missing << " off";
    }
    for (std::uint8_t* s : c.switches) *s = 1;
    EXPECT_EQ(Packed(), std::vector<float>{v(c.row)});
    // Cleared again so that the next row is alone in the vector; some rows share switches, such as
    // bJODepletion.
    for (std::uint8_t* s : c.switches) *s = 0;
  }
  // All rows at once keep the order of the rows; then the floating entries of the vector in
  // increasing order.
  for (const Case& c : cases)
    for (std::uint8_t* s : c.switches) *s = 1;
  // Switched on as 13, 5, 34 on purpose: the packed order must come from the entry numbers, not
  // from the order of setting.
  pbFitParams[13] = 1;
  pbFitParams[5] = 1;
  pbFitParams[34] = 1;
  pFitParams[5] = 4.5f;
  pFitParams[13] = 6.01f;
  pFitParams[34] = 0.75f;
  std::vector<float> expected;
  // The globals still hold the values set in the loop above, so the expected rows follow from v
  // alone.
  for (const Case& c : cases) expected.push_back(v(c.row));
  expected.insert(expected.end(), {4.5f, 6.01f, 0.75f});
  EXPECT_EQ(Packed(), expected);
  // The 19 extra rows come first, entry 5 is at 20 and entry 13 at 21. Entry 14 does not float and
  // gives 0, which cannot be mistaken for a position because positions start at 1.
  EXPECT_EQ(PackedPositionOfEntry(13), 21);
  EXPECT_EQ(PackedPositionOfEntry(14), 0);
  // The buffer signal is linear (not packed) while the amplitudes are solved by NNLS.
  bConcentrationsByNNLS = 1;
  // Only row 13 drops out, which leaves 21 of the 22 coordinates.
  EXPECT_EQ(PackFloatingParameters(0, nullptr), static_cast<int>(expected.size()) - 1);
}

// The same two switches, pbBufFit[0] and pbBufFit[5], select either the masses or the diffusion
// coefficients; bFitMAndS alone decides which. The count and the order, buffer before reference,
// stay the same.
TEST_F(FloatingParameters, TheBuffersMassTakesThePlaceOfItsDInTheMAndSMode) {
  bBufferSedCorrection = 1;
  bBufRefDiffers = 1;
  pbBufFit[0] = pbBufFit[5] = 1;
  bFitMAndS = 1;
  // Four different values, so that a mass taken for a D, or buffer for reference, would show.
  xBufMb = 61, xBufD = 86, xBufRefMb = 101, xBufRefD = 200;
  EXPECT_EQ(Packed(), (std::vector<float>{61, 101}));
  bFitMAndS = 0;
  EXPECT_EQ(Packed(), (std::vector<float>{86, 200}));
}

// Packing writes the clamped value to the coordinate and back to the global, so both agree
// afterwards. Counting and reading leave the global alone, as the end of the test shows.
TEST_F(FloatingParameters, PackingClampsWhatItWrites) {
  // Each row alone: its global before, the coordinate and global after.
  bFloatVbar = bInhomogeneousSolvent = 1;
  VBAR = -0.2f;
  EXPECT_EQ(Packed(), std::vector<float>{0.01f});
  EXPECT_FLOAT_EQ(VBAR, 0.01f);
  // The product with the buffer density must follow the clamped VBAR, not the -0.2 from before.
  EXPECT_FLOAT_EQ(VBARRHO, VBAR * fBufferDensity);
  bApparentVbar = 1;
  xApparentVbar = -1;
  EXPECT_EQ(Packed(), std::vector<float>{0.01f});
  // Takes row 1 out, so that the buffer row tested next is the only coordinate.
  bFloatVbar = 0;

  bBufferSedCorrection = 1;
  bBufMeniscusDiff = 1;
  pbBufFit[4] = 1;
  xBufConcRatio = 5e-5;
  EXPECT_EQ(Packed(), std::vector<float>{0.0001f});
  // Compared as a double: the global gets the limit itself, not the float coordinate widened back,
  // which would differ slightly from 0.0001.
  EXPECT_DOUBLE_EQ(xBufConcRatio, 0.0001);
  pbBufFit[4] = 0;
  pbBufFit[0] = 1;
  xBufD = 0.001;
  EXPECT_EQ(Packed(), std::vector<float>{0.01f});
  // Without a vector nothing is written and nothing clamped.
  xBufD = 0.001;
  // The result is still the count, 1, with xBufD left below its floor of 0.01.
  EXPECT_EQ(PackFloatingParameters(0, nullptr), 1);
  EXPECT_DOUBLE_EQ(xBufD, 0.001);
  // Reading for the first vertex leaves values as they are.
  float first[2] = {0, 0};
  // Reads the same row through the same one-based layout, but passes on 0.001 where packing would
  // have written 0.01.
  EXPECT_EQ(ReadFloatingParameters(1, first), 1);
  EXPECT_FLOAT_EQ(first[1], 0.001f);
}

// Sets one coordinate per case and checks two results: the global, which is brought into its
// domain, and the coordinate, which in most cases keeps the value it came with.
TEST_F(FloatingParameters, UnpackingClampsIntoTheValidDomain) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t*> switches;
    float coordinate;
    std::function<double()> global;
    double expected;
    // What the caller's vector holds afterwards; it can differ from the global.
    float expectedCoordinate;
  };
  // Only the bleach rate and vbar cases also correct the coordinate, to 0. The D cases take the
  // magnitude first and then the limits: -5000 becomes 5000 and is cut to 1000, -0.001 becomes
  // 0.001 and is raised to 0.01. The buffer signal takes no magnitude, so -3 becomes 0. Vbar stops
  // at 0 here, while packing raises it to 0.01.
  const std::vector<Case> cases = {
      {"radial mag factor 3",
       {&bRadialMagGradient, &bFitRadialMagGradient},
       3,
       [] { return xRadialMagFactor; },
       2,
       3},
      {"radial mag factor 0.1",
       {&bRadialMagGradient, &bFitRadialMagGradient},
       0.1f,
       [] { return xRadialMagFactor; },
       0.5,
       0.1f},
      {"excitation cone 0",
       {&bExcitationShadow, &bFitShadowCone},
       0,
       [] { return xShadowConeRadius; },
       0.01,
       0},
      {"convolution 2",
       {&bRadialConvolution, &bFitConvolutionWidth},
       2,
       [] { return xConvolutionWidth; },
       1,
       2},
      {"bleach rate -1",
       {&bTemporalSignalChange, &bPhotophysicsExp, &bFitPhotophysicsRate},
       -1,
       [] { return xPhotophysicsRate; },
       0,
       0},
      {"vbar -0.1", {&bFloatVbar, &bInhomogeneousSolvent}, -0.1f, [] { return VBAR; }, 0, 0},
      {"buffer signal -3", {&bBufferSedCorrection, &pbBufFit[2]}, -3, [] { return xBufSignal; }, 0, -3},
      {"buffer D -5000", {&bBufferSedCorrection, &pbBufFit[0]}, -5000, [] { return xBufD; }, 1000, -5000},
      {"buffer D 0.001", {&bBufferSedCorrection, &pbBufFit[0]}, 0.001f, [] { return xBufD; }, 0.01, 0.001f},
      {"conc ratio 0",
       {&bBufferSedCorrection, &bBufMeniscusDiff, &pbBufFit[4]},
       0,
       [] { return xBufConcRatio; },
       0.0001,
       0},
      {"reference D -0.001",
       {&bBufferSedCorrection, &bBufRefDiffers, &pbBufFit[5]},
       -0.001f,
       [] { return xBufRefD; },
       0.01,
       -0.001f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::uint8_t* s : c.switches) *s = 1;
    float v[2] = {0, c.coordinate};
    UnpackFloatingParameters(v);
    // The tolerance absorbs the rounding of limits such as 0.01 that are held in float globals.
    EXPECT_NEAR(c.global(), c.expected, 1e-6);
    EXPECT_FLOAT_EQ(v[1], c.expectedCoordinate);
    for (std::uint8_t* s : c.switches) *s = 0;
  }
  // Fit-vector entries are copied as they are.
  pbFitParams[9] = 1;
  float v[2] = {0, -4};
  UnpackFloatingParameters(v);
  EXPECT_FLOAT_EQ(pFitParams[9], -4);
  UnpackFloatingParameters(nullptr);  // nothing
}

// Covers a lighter correction than unpacking: the bleach rate is raised to 0 in both the vector
// and the global, the buffer's D loses its sign in the global only, and the rest passes through.
// The vector follows the row order 3, 7, 14, then fit entry 5.
TEST_F(FloatingParameters, ApplyingAVertexCorrectsOnlyTheBleachTermsAndTheBuffersMagnitudes) {
  bTemporalSignalChange = bPhotophysicsExp = bFitPhotophysicsRate = 1;
  bBufferSedCorrection = 1;
  pbBufFit[0] = 1;
  bRadialMagGradient = bFitRadialMagGradient = 1;
  pbFitParams[5] = 1;
  float v[5] = {0, -0.5f, 3, -40, -7};  // bleach rate, mag factor, buffer D, s
  ApplyFloatingVertex(v);
  EXPECT_FLOAT_EQ(v[1], 0);
  EXPECT_FLOAT_EQ(xPhotophysicsRate, 0);
  // UnpackFloatingParameters would have cut this 3 to 2.
  EXPECT_FLOAT_EQ(xRadialMagFactor, 3);  // unchanged, no clamp
  EXPECT_DOUBLE_EQ(xBufD, 40);
  EXPECT_FLOAT_EQ(v[3], -40);
  EXPECT_FLOAT_EQ(pFitParams[5], -7);
}

}  // namespace
}  // namespace fittest
