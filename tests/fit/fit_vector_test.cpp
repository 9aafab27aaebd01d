// The fit-parameter vector: packing and unpacking the base layout, the rules of the unpack, the
// flags that clearing leaves alone, and the mapping of the self-association, non-ideal, reacting,
// zone and electrophoresis models into their holders.

#include <gtest/gtest.h>

#include <cmath>

#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "scandata/globals.h"
#include "tests/fit/model_state.h"

namespace {

using FitVector = fittest::ModelStateTest;

// Every holder of the base layout with a distinct value and flag: packing puts each into its own
// entry, and unpacking a vector brings each back.
TEST_F(FitVector, BaseLayoutPacksEveryHolderIntoItsEntryAndUnpacksItBack) {
  for (int c = 1; c <= 4; ++c) {
    pMorD[c] = 100.0f + c;
    pbFitMorD[c] = c % 2;
    pS[c] = 200.0f + c;
    pbFitS[c] = (c + 1) % 2;
    pConc[c] = 300.0f + c;
    pbFitConc[c] = c % 2;
    pCompExtra[c] = 400.0f + c;
    pbFitCompExtra[c] = (c + 1) % 2;
  }
  Meniscus = 6.01f;
  blocalVaryMeniscus = 1;
  Bottom = 7.21f;
  blocalVaryBottom = 0;
  xBaseline = 0.015f;
  bFitBaseline = 1;
  xSpareParam20 = 20.5f;
  bFitSpareParam20 = 1;
  xSpareParam21 = 21.5f;
  xSpareParam22 = 22.5f;
  bFitSpareParam22 = 1;
  xSimStartTime = 24.5f;
  bFitSimStartTime = 1;
  for (int k = 25; k <= 34; ++k) ExtraParams[k] = {k % 2, static_cast<float>(k)};
  CopyParamsToFitVector();

  struct Entry {
    int k;
    float value;
    int flag;
  };
  const Entry expected[] = {
      {1, 101, 1},    {2, 102, 0},    {3, 103, 1},     {4, 104, 0},    {5, 201, 0},    {6, 202, 1},
      {7, 203, 0},    {8, 204, 1},    {9, 301, 1},     {10, 302, 0},   {11, 303, 1},   {12, 304, 0},
      {13, 6.01f, 1}, {14, 7.21f, 0}, {15, 0.015f, 1}, {16, 401, 0},   {17, 402, 1},   {18, 403, 0},
      {19, 404, 1},   {20, 20.5f, 1}, {21, 21.5f, 0},  {22, 22.5f, 1}, {24, 24.5f, 1}, {25, 25, 1},
      {28, 28, 0},    {34, 34, 0},
  };
  for (const Entry& e : expected) {
    EXPECT_EQ(pFitParams[e.k], e.value) << "entry " << e.k;
    EXPECT_EQ(pbFitParams[e.k], e.flag) << "flag of entry " << e.k;
  }

  // Unpacking a changed vector: every holder takes its entry back.
  for (const Entry& e : expected) {
    pFitParams[e.k] = e.value + 1;
    pbFitParams[e.k] = 1 - e.flag;
  }
  CopyFitVectorToParams();
  EXPECT_EQ(pMorD[2], 103.0f);
  EXPECT_EQ(pbFitMorD[2], 1);
  EXPECT_EQ(pS[4], 205.0f);
  EXPECT_EQ(pConc[1], 302.0f);
  EXPECT_EQ(pbFitConc[1], 0);
  EXPECT_FLOAT_EQ(Meniscus, 7.01f);
  EXPECT_EQ(blocalVaryMeniscus, 0);
  EXPECT_FLOAT_EQ(Bottom, 8.21f);
  EXPECT_EQ(blocalVaryBottom, 1);
  EXPECT_FLOAT_EQ(xBaseline, 1.015f);
  EXPECT_EQ(bFitBaseline, 0);
  EXPECT_EQ(pCompExtra[3], 404.0f);
  EXPECT_FLOAT_EQ(xSpareParam21, 22.5f);
  EXPECT_EQ(bFitSpareParam21, 1);
  EXPECT_FLOAT_EQ(xSimStartTime, 25.5f);
  EXPECT_EQ(ExtraParams[28].x, 29.0f);
  // The start-time flag and the multiple-species flags are not the vector's to return.
  EXPECT_EQ(bFitSimStartTime, 1);
  EXPECT_EQ(ExtraParams[25].bFit, 1);
  EXPECT_EQ(ExtraParams[28].bFit, 0);
}

// The boundary position, the loading concentrations and the overlay fractions of the
// multiple-species model are amounts: a negative trial value of the fit becomes 0.  The s and D
// of species 2 and 3 may be negative (floating species).
TEST_F(FitVector, UnpackingKeepsTheAmountsOfTheMultipleSpeciesModelNonNegative) {
  CopyParamsToFitVector();
  for (int k = 25; k <= 34; ++k) pFitParams[k] = -0.2f;
  CopyFitVectorToParams();
  for (int k = 25; k <= 34; ++k) {
    const bool amount = k == 25 || k == 26 || k == 27 || k == 30 || k == 31 || k == 34;
    EXPECT_EQ(ExtraParams[k].x, amount ? 0.0f : -0.2f) << "entry " << k;
  }
}

TEST_F(FitVector, ClearingTheFlagsFixesEveryParameterButKeepsTheStartTimeAndMultiSpeciesFlags) {
  bFitSimStartTime = 1;
  ExtraParams[30].bFit = 1;
  blocalVaryMeniscus = 1;
  bFitBaseline = 1;
  ClearAllFitFlags();
  for (int k = 1; k <= nFitParams; ++k) EXPECT_EQ(pbFitParams[k], 0) << "flag of entry " << k;
  EXPECT_EQ(pbFitMorD[1], 0);
  EXPECT_EQ(pbFitS[1], 0);
  EXPECT_EQ(pbFitConc[1], 0);
  EXPECT_EQ(blocalVaryMeniscus, 0);
  EXPECT_EQ(bFitBaseline, 0);
  EXPECT_EQ(bFitSimStartTime, 1);
  EXPECT_EQ(ExtraParams[30].bFit, 1);
  // The next packing floats them again.
  CopyParamsToFitVector();
  EXPECT_EQ(pbFitParams[24], 1);
  EXPECT_EQ(pbFitParams[30], 1);
  EXPECT_EQ(pbFitParams[1], 0);
}

// Two-species self-association.  The oligomer's M is n times the monomer's; its D follows from
// the Svedberg relation s = M D (1 - vbar rho) / RT, which gives D_n = D_1 (s_n / s_1) / n.
TEST_F(FitVector, TwoSpeciesAssociationDerivesTheOligomer) {
  struct Case {
    std::uint8_t* flag;
    bool mAndS;
    float first, s1, s2, oligomer;
  };
  const Case cases[] = {
      {&bMonomerDimer, false, 10, 1, 2, 10},        {&bMonomerTrimer, false, 10, 1, 3, 10},
      {&bMonomerDimer, false, 6, 4, 6, 4.5f},       {&bMonomerDimer, true, 50000, 4, 6, 100000},
      {&bMonomerTrimer, true, 50000, 4, 6, 150000},
  };
  for (const Case& c : cases) {
    fittest::ResetModelState();
    *c.flag = 1;
    bFitMAndS = c.mAndS;
    pMorD[1] = c.first;
    pbFitMorD[1] = 1;
    pMorD[2] = 777;
    pbFitMorD[2] = 1;
    pS[1] = c.s1;
    pS[2] = c.s2;
    pbFitS[2] = 1;
    pMorD[3] = 2.5f;  // log10 K in entry 3
    pbFitMorD[3] = 1;
    pConc[3] = 0.8f;  // loading concentration in entry 11
    CopyParamsToFitVector();
    EXPECT_FLOAT_EQ(xNonidealD2, c.oligomer) << c.first << " " << c.s2;
    EXPECT_EQ(pFitParams[2], 777.0f) << "packing leaves entry 2";
    EXPECT_EQ(pbFitParams[2], 0) << "the oligomer is derived, never floated";
    EXPECT_EQ(xNonidealD1, c.first);
    EXPECT_EQ(bFitNonidealD1, 1);
    EXPECT_EQ(xNonidealS2, c.s2);
    EXPECT_EQ(bFitNonidealS2, 1);
    EXPECT_EQ(xAssocLog10K, 2.5f);
    EXPECT_EQ(bFitAssocLog10K, 1);
    EXPECT_FLOAT_EQ(xAssocLoadingConc, 0.8f);

    CopyFitVectorToParams();
    EXPECT_FLOAT_EQ(pFitParams[2], c.oligomer) << "unpacking writes the derived value";
    EXPECT_FLOAT_EQ(xNonidealD2, c.oligomer);
    *c.flag = 0;
  }
}

TEST_F(FitVector, ThreeSpeciesAssociationDerivesTheLargerMasses) {
  struct Case {
    std::uint8_t* flag;
    float second, third;
  };
  const Case cases[] = {{&bMonomer124, 68474, 136948}, {&bMonomer148, 136948, 273896}};
  for (const Case& c : cases) {
    fittest::ResetModelState();
    *c.flag = 1;
    pMorD[1] = 34237;
    pbFitMorD[1] = 1;
    pbFitMorD[2] = 1;
    pbFitConc[4] = 1;  // entry 12
    pMorD[3] = 3.2f;   // entry 3: log10 of the first constant
    pS[3] = 6.1f;      // entry 7: log10 of the second constant
    pS[4] = 7.3f;      // entry 8: s of the third species
    pbFitS[4] = 1;
    CopyParamsToFitVector();
    EXPECT_FLOAT_EQ(xM4mer, c.second);
    EXPECT_FLOAT_EQ(xM8mer, c.third);
    EXPECT_EQ(pbFitParams[2], 0);
    EXPECT_EQ(pbFitParams[12], 0);
    EXPECT_EQ(xM1mer, 34237.0f);
    EXPECT_EQ(bFitM1mer, 1);
    EXPECT_FLOAT_EQ(xAssocLog10K1, 3.2f);
    EXPECT_FLOAT_EQ(xAssocLog10K2, 6.1f);
    EXPECT_FLOAT_EQ(xS8mer, 7.3f);
    EXPECT_EQ(bFitS8mer, 1);
    CopyFitVectorToParams();
    EXPECT_FLOAT_EQ(xM8mer, c.third);
    *c.flag = 0;
  }
}

// Non-ideal sedimentation keeps its species in entries 9 (c), 5 (s), 1 (D), 10 and 11 (log10 ks
// and kD); a non-ideal component 1 of the discrete model keeps ks and kD in entries 20 and 21.
TEST_F(FitVector, NonidealModelsKeepTheirConstantsInTheirEntries) {
  bNonidealSingle = 1;
  bFitMAndS = 0;
  pConc[1] = 1.5f;
  pbFitConc[1] = 1;
  pS[1] = 3.3f;
  pMorD[1] = 6.6f;
  pConc[2] = -2.5f;
  pbFitConc[2] = 1;
  pConc[3] = -3.5f;
  CopyParamsToFitVector();
  EXPECT_FLOAT_EQ(xAssocLoadingConc, 1.5f);
  EXPECT_EQ(bFitAssocLoadingConc, 1);
  EXPECT_FLOAT_EQ(xNonidealS1, 3.3f);
  EXPECT_FLOAT_EQ(xNonidealD1, 6.6f);
  EXPECT_FLOAT_EQ(xLog10Ks, -2.5f);
  EXPECT_EQ(bFitLog10Ks, 1);
  EXPECT_FLOAT_EQ(xLog10Kd, -3.5f);
  bNonidealSingle = 0;

  // Non-ideal component 1: entries 20 and 21 hold log10 ks and kD in both directions.
  bNonidealComponent1 = 1;
  xLog10Ks = -1.25f;
  bFitLog10Ks = 1;
  xLog10Kd = -4.5f;
  xSpareParam20 = 99;
  CopyParamsToFitVector();
  EXPECT_EQ(pFitParams[20], -1.25f);
  EXPECT_EQ(pbFitParams[20], 1);
  EXPECT_EQ(pFitParams[21], -4.5f);
  pFitParams[20] = -2.0f;
  pbFitParams[21] = 1;
  CopyFitVectorToParams();
  EXPECT_EQ(xLog10Ks, -2.0f);
  EXPECT_EQ(bFitLog10Kd, 1);
  // Without it the entries are the spare scalars again.
  bNonidealComponent1 = 0;
  xSpareParam20 = 99;
  CopyParamsToFitVector();
  EXPECT_EQ(pFitParams[20], 99.0f);
}

TEST_F(FitVector, ZoneModelsHoldTheLamellaInEntry23AndOthersLeaveItAlone) {
  pFitParams[23] = 0.7f;
  xZoneParam = 0.05f;
  CopyParamsToFitVector();
  EXPECT_EQ(pFitParams[23], 0.7f);
  bZoneCentrifugation = 1;
  bFitZoneParam = 1;
  CopyParamsToFitVector();
  EXPECT_EQ(pFitParams[23], 0.05f);
  EXPECT_EQ(pbFitParams[23], 1);
  pFitParams[23] = 0.02f;
  CopyFitVectorToParams();
  EXPECT_EQ(xZoneParam, 0.02f);
  bZoneCentrifugation = 0;
  xZoneParam = 0.1f;
  bFitZoneParam = 0;
}

// In electrophoresis the column has a fixed length: the bottom follows the meniscus, whatever
// bottom was entered or fitted.
TEST_F(FitVector, ElectrophoresisBottomFollowsTheMeniscus) {
  bElectrophoresis = 1;
  Meniscus = 6.0f;
  Bottom = 7.2f;
  CopyParamsToFitVector();
  EXPECT_FLOAT_EQ(Bottom, 6.4f);
  EXPECT_FLOAT_EQ(pFitParams[14], 6.4f);
  pFitParams[13] = 6.1f;
  pFitParams[14] = 7.0f;
  CopyFitVectorToParams();
  EXPECT_FLOAT_EQ(Bottom, 6.5f);
  EXPECT_FLOAT_EQ(pFitParams[14], 6.5f);
}

// A + B <-> AB: the complex at the loading concentrations satisfies mass action,
// c = K (a - c)(b - c) with 0 <= c <= min(a, b), and its M is the sum of the partners'.
TEST_F(FitVector, ReactingSystemEquilibratesTheComplexFromTheComponents) {
  struct Case {
    std::uint8_t* flag;
    float sa, sb, exta, extb, logK;
  };
  const Case cases[] = {
      {&bABComplex, 0.5f, 0.5f, 1, 1, 0},
      {&bABComplex, 0.8f, 0.3f, 2, 1.5f, 1.5f},
      {&bEquilibriumABAnalysis, 0.2f, 0.9f, 1, 1, -0.5f},
  };
  for (const Case& c : cases) {
    fittest::ResetModelState();
    *c.flag = 1;
    pConc[1] = c.sa;
    pConc[2] = c.sb;
    pMorD[4] = c.exta;
    pConc[4] = c.extb;
    pS[4] = c.logK;
    pMorD[1] = 100000;
    pMorD[2] = 50000;
    pbFitMorD[3] = 1;
    CopyParamsToFitVector();
    const double a = c.sa / c.exta, b = c.sb / c.extb, K = std::pow(10.0, c.logK);
    const double complex = pFitParams[11];
    EXPECT_NEAR(complex, K * (a - complex) * (b - complex), 1e-6);
    EXPECT_GE(complex, 0);
    EXPECT_LE(complex, std::min(a, b));
    EXPECT_EQ(pConc[3], pFitParams[11]);
    EXPECT_FLOAT_EQ(xReactExtAB, c.exta + c.extb);
    EXPECT_EQ(pFitParams[3], 150000.0f);
    EXPECT_EQ(pMorD[3], 150000.0f);
    EXPECT_EQ(pbFitParams[3], 0);
    EXPECT_EQ(pbFitMorD[3], 0);
    *c.flag = 0;
  }
  // Equal partners at K = 1 and unit signals: c = (2 - sqrt 3) / 2.
  fittest::ResetModelState();
  bABComplex = 1;
  pConc[1] = pConc[2] = 0.5f;
  pMorD[4] = pConc[4] = 1;
  pS[4] = 0;
  CopyParamsToFitVector();
  EXPECT_NEAR(pFitParams[11], (2 - std::sqrt(3.0)) / 2, 1e-7);
}

// Entries 3 (M of AB) and 11 (the complex) are results: whatever a fit put there, the unpacking
// replaces it, from the entries of the partners.
TEST_F(FitVector, ReactingSystemResultsReplaceWhateverTheirEntriesHeld) {
  fittest::ResetModelState();
  bABComplex = 1;
  const struct {
    int entry;
    float value;
  } entries[] = {{9, 1.0f},  {10, 0.25f}, {4, 1}, {12, 1},   {8, 1.5f},
                 {1, 80000}, {2, 30000},  {3, 5}, {11, 0.9f}};
  for (const auto& e : entries) pFitParams[e.entry] = e.value;
  CopyFitVectorToParams();
  EXPECT_EQ(pFitParams[3], 110000.0f);
  EXPECT_EQ(pMorD[3], 110000.0f);
  EXPECT_NEAR(pFitParams[11], 0.2400131, 2e-7);
  EXPECT_EQ(pConc[3], pFitParams[11]);
  bABComplex = 0;
}

// The unpacking returns parameters, not the choices of the linear step: the noise boxes stay as
// they were set, whatever the model and its initial distribution (the analyses that unpack before
// they read their settings rely on it).
TEST_F(FitVector, UnpackingLeavesTheNoiseBoxesAsTheyWereSet) {
  for (const std::uint8_t experimental : {0, 1})
    for (const std::uint8_t equilibrium : {0, 1})
      for (const std::uint8_t ti : {0, 1})
        for (const std::uint8_t ri : {0, 1}) {
          SCOPED_TRACE(::testing::Message() << "experimental " << int{experimental} << " equilibrium "
                                            << int{equilibrium} << " ti " << int{ti} << " ri " << int{ri});
          bExperimentalInitialDistribution = experimental;
          bEquilibriumAnalysis = equilibrium;
          CopyParamsToFitVector();
          blocalFitTimeIndepNoise = ti;
          blocalFitRINoise = ri;
          CopyFitVectorToParams();
          EXPECT_EQ(blocalFitTimeIndepNoise, ti);
          EXPECT_EQ(blocalFitRINoise, ri);
        }
  bEquilibriumAnalysis = 0;
}

}  // namespace
