// What the linear step of the evaluation solves: a floated baseline and the systematic noise by
// linear least squares, the loading amplitudes by NNLS when every included component floats its
// concentration, and the values the self-association and equilibrium models derive.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "scandata/globals.h"
#include "tests/fit/model_state.h"

namespace {

using LinearFitOptions = fittest::ModelStateTest;

// The baseline: floated in the non-linear fit only with the experimental initial distribution
// (it then is a parameter of the loading profile); otherwise solved linearly, as it is whenever
// TI or RI noise is fitted.
TEST_F(LinearFitOptions, BaselineIsSolvedLinearlyUnlessTheInitialDataCarryIt) {
  struct Case {
    const char* name;
    int fitBaseline;
    bool experimentalInitial, ti, ri;
    int fitBaselineAfter, autoVaryAfter;
  };
  const Case cases[] = {
      {"floated baseline", 1, false, false, false, 0, 1},
      {"fixed baseline", 0, false, false, false, 0, 0},
      {"floated with experimental initial data", 1, true, false, false, 1, 0},
      {"TI noise", 0, false, true, false, 0, 1},
      {"TI noise and floated baseline", 1, false, true, false, 0, 1},
      {"RI noise", 0, false, false, true, 0, 1},
  };
  for (const Case& c : cases) {
    fittest::ResetModelState();
    bFitBaseline = c.fitBaseline;
    bExperimentalInitialDistribution = c.experimentalInitial;
    blocalFitTimeIndepNoise = c.ti;
    blocalFitRINoise = c.ri;
    bFitSpareParam22 = 1;
    blocalAutoVaryBaseline = 7;
    SetLinearFitOptions();
    EXPECT_EQ(bFitBaseline, c.fitBaselineAfter) << c.name;
    EXPECT_EQ(blocalAutoVaryBaseline, c.autoVaryAfter) << c.name;
    EXPECT_EQ(bFitSpareParam22, c.ti ? 0 : 1) << c.name;
  }
}

// NNLS solves the amplitudes only when every included component floats its concentration; the
// amplitudes then leave the non-linear fit.
TEST_F(LinearFitOptions, AmplitudesGoToNNLSWhenEveryIncludedConcentrationFloats) {
  struct Case {
    const char* name;
    std::vector<int> included, floated;
    bool nonideal1;
    int nnlsBefore, nnlsAfter;
  };
  const Case cases[] = {
      {"all included floated", {1, 2}, {1, 2}, false, 0, 1},
      {"one included fixed", {1, 2}, {1}, false, 0, 0},
      {"all fixed", {1, 2}, {}, false, 1, 0},
      {"non-ideal component 1", {1, 2}, {1, 2}, true, 0, 0},
      {"floated but excluded component", {1}, {1, 3}, false, 0, 1},
      {"nothing included or floated keeps 0", {}, {}, false, 0, 0},
      {"nothing included or floated keeps 1", {}, {}, false, 1, 1},
  };
  for (const Case& c : cases) {
    fittest::ResetModelState();
    for (int k = 1; k <= 4; ++k) pbComponentIncluded[k] = pbFitConc[k] = 0;
    for (int k : c.included) pbComponentIncluded[k] = 1;
    for (int k : c.floated) pbFitConc[k] = 1;
    bNonidealComponent1 = c.nonideal1;
    bConcentrationsByNNLS = c.nnlsBefore;
    SetLinearFitOptions();
    EXPECT_EQ(bConcentrationsByNNLS, c.nnlsAfter) << c.name;
    for (int k : c.included)
      EXPECT_EQ(pbFitConc[k], c.nnlsAfter ? 0 : (std::count(c.floated.begin(), c.floated.end(), k) ? 1 : 0))
          << c.name << ": component " << k;
  }
}

// Excluded components 1-3 float nothing; component 4 (the buffer slot) is left alone, and the
// cumulant analysis keeps every flag.
TEST_F(LinearFitOptions, ExcludedComponentsFloatNothing) {
  for (int k = 1; k <= 4; ++k) {
    pbComponentIncluded[k] = k == 1;
    pbFitMorD[k] = pbFitS[k] = 1;
  }
  SetLinearFitOptions();
  EXPECT_EQ(pbFitMorD[1], 1);
  EXPECT_EQ(pbFitMorD[2], 0);
  EXPECT_EQ(pbFitS[3], 0);
  EXPECT_EQ(pbFitS[4], 1);

  fittest::ResetModelState();
  bCumulantAnalysis = 1;
  pbFitS[2] = 1;
  SetLinearFitOptions();
  EXPECT_EQ(pbFitS[2], 1);
}

// Buffer mismatch: component 4 is the buffer.  Its amplitude joins the NNLS step only when the
// buffer signal floats; its M and s are never floated as a species'.
TEST_F(LinearFitOptions, BufferComponentJoinsNNLSOnlyWithAFloatingBufferSignal) {
  for (std::uint8_t bufferSignalFloats : {1, 0}) {
    fittest::ResetModelState();
    bBufferSedCorrection = 1;
    pbBufFit[2] = bufferSignalFloats;
    pbComponentIncluded[4] = 1;
    pbFitMorD[4] = pbFitS[4] = 1;
    SetLinearFitOptions();
    EXPECT_EQ(bConcentrationsByNNLS, bufferSignalFloats);
    EXPECT_EQ(pbFitMorD[4], 0);
    EXPECT_EQ(pbFitS[4], 0);
    EXPECT_EQ(pbFitConc[1], bufferSignalFloats ? 0 : 1);
  }
}

// Light scattering: the g(2)-1 of several species holds cross terms of their amplitudes, so
// NNLS applies to one species, or to field autocorrelations g(1).
TEST_F(LinearFitOptions, IntensityAutocorrelationsOfSeveralSpeciesAreNotLinear) {
  DlsHeader headers[2];
  pDLSHeaders = headers;
  bDLSData = 1;
  pbComponentIncluded[2] = pbFitConc[2] = 1;
  for (std::uint8_t field : {0, 1}) {
    headers[1].bFieldACF = field;
    pbFitConc[1] = pbFitConc[2] = 1;
    bConcentrationsByNNLS = 0;
    SetLinearFitOptions();
    EXPECT_EQ(bConcentrationsByNNLS, field);
  }
  pDLSHeaders = nullptr;
}

TEST_F(LinearFitOptions, ExperimentalInitialDataFixComponentOneAtUnitAmplitude) {
  bExperimentalInitialDistribution = 1;
  blocalFitTimeIndepNoise = 1;
  bLocalConc = 0;
  SetLinearFitOptions();
  EXPECT_EQ(pConc[1], 1.0f);
  EXPECT_EQ(pbFitConc[1], 0);
  EXPECT_EQ(bLocalConc, 1);
  EXPECT_EQ(blocalFitTimeIndepNoise, 0);
  EXPECT_EQ(bConcentrationsByNNLS, 0);
}

TEST_F(LinearFitOptions, ModelsWithoutLinearAmplitudesNeverUseNNLS) {
  for (std::uint8_t* flag : {&bNonidealSingle, &bNonidealMultiSpecies, &bABComplex, &bMonomerDimer}) {
    fittest::ResetModelState();
    *flag = 1;
    bConcentrationsByNNLS = 1;
    SetLinearFitOptions();
    EXPECT_EQ(bConcentrationsByNNLS, 0);
    *flag = 0;
  }
}

// The self-association models write the oligomers into the component arrays: masses in fixed
// ratios, and in the D-and-s mode D_n = D_1 s_n / (n s_1).
TEST_F(LinearFitOptions, SelfAssociationDerivesTheOligomersInTheComponentArrays) {
  struct Case {
    std::uint8_t* flag;
    bool mAndS;
    float m1, s1, s2, second, fourthConc;
  };
  const Case cases[] = {
      {&bMonomerDimer, true, 50000, 4, 6, 100000, -1},   {&bMonomerDimer, false, 10, 1, 2, 10, -1},
      {&bMonomerTrimer, true, 50000, 4, 6, 150000, -1},  {&bMonomerTrimer, false, 12, 2, 4, 8, -1},
      {&bMonomer148, true, 34237, 4, 6, 136948, 273896}, {&bMonomer124, true, 34237, 4, 6, 68474, 136948},
  };
  for (const Case& c : cases) {
    fittest::ResetModelState();
    *c.flag = 1;
    bFitMAndS = c.mAndS;
    pMorD[1] = c.m1;
    pS[1] = c.s1;
    pS[2] = c.s2;
    pConc[4] = -1;
    SetLinearFitOptions();
    EXPECT_FLOAT_EQ(pMorD[2], c.second);
    EXPECT_FLOAT_EQ(pConc[4], c.fourthConc);
    *c.flag = 0;
  }
  // With the experimental initial distribution the loading amplitude is 1.
  fittest::ResetModelState();
  bMonomerDimer = 1;
  bExperimentalInitialDistribution = 1;
  pbFitConc[3] = 1;
  SetLinearFitOptions();
  EXPECT_EQ(pConc[3], 1.0f);
  EXPECT_EQ(pbFitConc[3], 0);
  EXPECT_EQ(xAssocLoadingConc, 1.0f);
}

TEST_F(LinearFitOptions, EquilibriumAnalysesReplaceAZeroS) {
  bEquilibriumAnalysis = 1;
  pS[1] = 0;
  pS[2] = 0;
  SetLinearFitOptions();
  EXPECT_EQ(pS[1], 1.0f);
  EXPECT_EQ(pS[2], 0.0f);

  fittest::ResetModelState();
  bEquilibriumABAnalysis = 1;
  pS[1] = 0;
  pS[2] = 5;
  pS[3] = 0;
  pS[4] = 0;
  SetLinearFitOptions();
  EXPECT_EQ(pS[1], 1.0f);
  EXPECT_EQ(pS[2], 5.0f);
  EXPECT_EQ(pS[3], 1.0f);
  EXPECT_EQ(pS[4], 0.0f);
}

}  // namespace
