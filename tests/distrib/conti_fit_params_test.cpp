// The packed non-linear parameters of the continuous fit: which rows a model packs and in which
// order, where the meniscus, bottom and zone stand, the clamps of packing and of unpacking (which
// differ on purpose), the values written back into the vector, the spread of the first simplex and
// the steps of the numeric derivatives.

#include "distrib/conti_fit_params.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/globals.h"
#include "models/model_catalog.h"
#include "numerics/globals.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "tests/distrib/distrib_fixture.h"

namespace {

class ContiFitParamsTest : public distribtest::DistribTest {
 protected:
  void SetUp() override {
    DistribTest::SetUp();
    InitModelParameters();
    Clear();
  }
  // Nothing floats; meniscus 6.0 in [5.95, 6.05], bottom 7.2 in [7.1, 7.3].
  void Clear() {
    for (int e = 1; e <= nFitParams; ++e) pbFitParams[e] = 0;
    for (std::uint8_t* f : {&bFloatVbar,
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
                            &bBufMeniscusDiff,
                            &bBufRefDiffers,
                            &bFitMAndS,
                            &bConcentrationsByNNLS})
      *f = 0;
    for (std::uint8_t& f : pbBufFit) f = 0;
    bFitFrictionalRatio = bFitFf0Second = bFitFloatingVbar = bFitScalingKs = bFitScalingBs = 0;
    bFitWlcPersistence = bFitInvariantD = bFitDiscreteS = bFitDiscreteM = bFitCvConstantD = 0;
    bFitLog10Ks = bFitLog10Kd = 0;
    MINMENISCUS = 5.95f;
    MAXMENISCUS = 6.05f;
    MINBOTTOM = 7.1f;
    MAXBOTTOM = 7.3f;
    Meniscus = pFitParams[13] = 6.0f;
    Bottom = pFitParams[14] = 7.2f;
    xContiGridMeniscus = xContiGridBottom = 0;
  }
  void TearDown() override {
    FreeLammArrays();
    xContiGridMeniscus = xContiGridBottom = 0;
    DistribTest::TearDown();
  }

  std::vector<float> Packed() {
    std::vector<float> v(PackContiFitParams(0, nullptr) + 1, -999.0f);
    PackContiFitParams(static_cast<int>(v.size()) - 1, v.data());
    return v;
  }
};

// One of each family of rows at once: the rows keep the table's order whatever the order of the
// switches, and the positions are the ranks among the rows present.
TEST_F(ContiFitParamsTest, RowsArePackedInTheTablesOrderAndThePositionsRecorded) {
  pbFitParams[14] = 1;  // bottom (row 31)
  pbFitParams[13] = 1;  // meniscus (row 30)
  bFitFrictionalRatio = 1;
  xFrictionalRatio = 1.3f;  // row 19
  bBufferSedCorrection = 1;
  pbBufFit[1] = 1;
  xBufS = 0.25;  // row 14
  bFloatVbar = bInhomogeneousSolvent = 1;
  VBAR = 0.72f;  // row 1
  bZoneCentrifugation = 1;
  pbFitParams[23] = 1;
  xZoneParam = 0.05f;  // row 32

  // Counting alone records where meniscus, bottom and zone stand.
  ASSERT_EQ(PackContiFitParams(0, nullptr), 6);
  EXPECT_EQ(nContiMeniscusIndex, 4);
  EXPECT_EQ(nContiBottomIndex, 5);
  EXPECT_EQ(nContiZoneIndex, 6);

  const std::vector<float> v = Packed();
  const std::vector<float> expected = {0.72f, 0.25f, 1.3f, 6.0f, 7.2f, 0.05f};
  for (int k = 1; k <= 6; ++k) EXPECT_FLOAT_EQ(v[k], expected[k - 1]) << "entry " << k;
  EXPECT_FLOAT_EQ(pFitParams[23], 0.05f);  // rows 30-33 also fill their fit-vector entry

  // The initial spread: small at the meniscus and bottom, larger at the zone, relative elsewhere.
  const float steps[] = {1, 1, 1, 0.01f, 0.01f, 0.1f};
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(ContiFitInitialStep(k), steps[k - 1]) << "entry " << k;

  // A packing without those rows clears their positions.
  pbFitParams[13] = pbFitParams[14] = 0;
  bZoneCentrifugation = 0;
  EXPECT_EQ(PackContiFitParams(0, nullptr), 3);
  EXPECT_EQ(nContiMeniscusIndex, 0);
  EXPECT_EQ(nContiBottomIndex, 0);
  EXPECT_EQ(nContiZoneIndex, 0);
  EXPECT_EQ(ContiFitInitialStep(1), 1.0f);
}

TEST_F(ContiFitParamsTest, TheZoneRowNeedsZoneCentrifugation) {
  pbFitParams[23] = 1;
  pbFitParams[13] = 1;
  EXPECT_EQ(PackContiFitParams(0, nullptr), 1);
  EXPECT_EQ(nContiZoneIndex, 0);
  std::vector<float> v = {0, 6.01f};
  xZoneParam = 0.07f;
  pFitParams[23] = 0.07f;
  UnpackContiFitParams(v.data());
  EXPECT_FLOAT_EQ(Meniscus, 6.01f);  // the one entry is the meniscus, not the lamella
  EXPECT_FLOAT_EQ(xZoneParam, 0.07f);
}

// Each clamp as listed: what packing makes of a model value, and what unpacking makes of a vector
// entry, in the model and in the vector (written back only for the marked rows).
struct ClampCase {
  const char* name;
  void (*select)();
  float* model;
  float below;        // the model value or entry below the clamp
  float packed;       // the packed entry and the model value after packing
  float unpacked;     // the model value after unpacking `below`
  float vectorAfter;  // the vector entry after that unpacking
  int entry;          // fit-vector entry the unpacking also sets (0: none)
};

TEST_F(ContiFitParamsTest, PackingAndUnpackingClampAsTheTableSays) {
  const ClampCase cases[] = {
      {"f/f0", [] { bFitFrictionalRatio = 1; }, &xFrictionalRatio, -0.1f, 0.01f, 0, 0, 11},
      {"second f/f0", [] { bCsBimodalFf0 = 1, bFitFf0Second = 1; }, &xFf0Second, -0.2f, 0.01f, 0, 0, 10},
      {"discrete M", [] { bCsPlusDiscrete = 1, bFitDiscreteM = 1; }, &xDiscreteM, -5, 0.01f, 0.001f, 0.001f,
       10},
      {"discrete D", [] { bCsPlusDiscreteD = 1, bFitDiscreteM = 1; }, &xDiscreteD, -5, 0.01f, 0.001f, 0.001f,
       10},
      {"discrete M with c(s,ff0)", [] { bCsff0PlusDiscrete = 1, bFitDiscreteM = 1; }, &xDiscreteM, -5, 0.01f,
       0.001f, 0.001f, 16},
      {"invariant D", [] { bCsInvariantD = 1, bFitInvariantD = 1; }, &xInvariantD, -1, 0.001f, 0, 0, 11},
      {"vbar of fixed f/f0", [] { bCsFixFf0FloatVbar = 1, bFitFloatingVbar = 1; }, &VBAR, 0.05f, 0.1f, 0.1f,
       0.1f, 11},
      {"scaling Ks", [] { bCsScalingLaw = 1, bFitScalingKs = 1; }, &xScalingKs, -1, 1e-8f, 1e-8f, 1e-8f, 11},
      {"scaling bs", [] { bCsScalingLaw = 1, bFitScalingBs = 1; }, &xScalingBs, -1, 0.001f, 0.001f, 0.001f,
       18},
      {"persistence", [] { bCsWormlikeChain = 1, bFitWlcPersistence = 1; }, &xWlcPersistenceLength, 0, 0.1f,
       0.1f, 0.1f, 11},
      {"JO s (model only)", [] { bJODepletion = 1, bFitJOs = 1; }, &xJOs, -0.5f, -0.5f, 0.01f, -0.5f, 0},
      {"JO amplitude (model only)", [] { bJODepletion = 1, bFitJOAmplitude = 1; }, &xJOAmplitude, -0.5f,
       -0.5f, 0, -0.5f, 0},
      {"bleach rate", [] { bTemporalSignalChange = bPhotophysicsExp = bFitPhotophysicsRate = 1; },
       &xPhotophysicsRate, -0.3f, -0.3f, 0, 0, 0},
      {"excitation cone", [] { bExcitationShadow = bFitShadowCone = 1; }, &xShadowConeRadius, -0.3f, -0.3f,
       0.01f, -0.3f, 0},
      {"radial magnification", [] { bRadialMagGradient = bFitRadialMagGradient = 1; }, &xRadialMagFactor,
       0.2f, 0.2f, 0.5f, 0.2f, 0},
      {"apparent vbar", [] { bFloatVbar = bInhomogeneousSolvent = bApparentVbar = 1; }, &xApparentVbar, -0.2f,
       0.01f, 0, 0, 0},
      {"zone lamella (model only)", [] { bZoneCentrifugation = 1, pbFitParams[23] = 1; }, &xZoneParam, -0.02f,
       -0.02f, 0, -0.02f, 23},
      {"c(v) constant D (model only)", [] { bElectrophoresisCv = 1, bFitCvConstantD = 1; }, &xCvConstantD,
       -0.4f, -0.4f, 0, -0.4f, 3},
  };
  for (const ClampCase& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::GlobalsRestorer keep;  // the model's value goes back for the tests that follow
    keep.keep(*c.model);
    distribtest::ResetDistributionModel();
    Clear();
    c.select();
    *c.model = c.below;
    const std::vector<float> v = Packed();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_FLOAT_EQ(v[1], c.packed);
    EXPECT_FLOAT_EQ(*c.model, c.packed);
    std::vector<float> w = {0, c.below};
    UnpackContiFitParams(w.data());
    EXPECT_FLOAT_EQ(*c.model, c.unpacked);
    EXPECT_FLOAT_EQ(w[1], c.vectorAfter);
    if (c.entry) {
      EXPECT_FLOAT_EQ(pFitParams[c.entry], c.unpacked);
    }
  }
}

// Buffer terms are doubles kept in the float vector; the molar mass or D takes the entry's
// magnitude and then the bounds of both.
TEST_F(ContiFitParamsTest, TheBuffersMassOrDTakesTheMagnitudeAndItsBounds) {
  bBufferSedCorrection = 1;
  pbBufFit[0] = 1;
  xBufD = 0.001;
  std::vector<float> v = Packed();
  EXPECT_FLOAT_EQ(v[1], 0.01f);  // packing raises D to 0.01
  v[1] = -2000;
  UnpackContiFitParams(v.data());
  EXPECT_DOUBLE_EQ(xBufD, 1000);
  EXPECT_FLOAT_EQ(v[1], -2000);
  bFitMAndS = 1;
  v[1] = -5;
  UnpackContiFitParams(v.data());
  EXPECT_DOUBLE_EQ(xBufMb, 10);
}

// The meniscus beyond its bound is applied as the bound (fit-vector entry 13 too) while the vector
// keeps the value the simplex proposed; the Lamm grid of the global solvers is rebuilt only when
// the meniscus or bottom moved, once.
TEST_F(ContiFitParamsTest, AMeniscusBeyondItsBoundIsAppliedAsTheBoundAndMovesTheGridOnce) {
  nLammGrid = 200;
  bMovingHatAlgorithm = 1;
  ASSERT_TRUE(AllocLammArrays());
  pbFitParams[13] = pbFitParams[14] = 1;
  std::vector<float> v = {0, 6.0f, 7.2f};
  pLammRadius[1] = -1;  // a mark that any build overwrites
  UnpackContiFitParams(v.data());
  EXPECT_EQ(pLammRadius[1], -1) << "meniscus and bottom unchanged: no new grid";
  EXPECT_FLOAT_EQ(xContiGridMeniscus, 6.0f);

  v[1] = 6.2f;
  UnpackContiFitParams(v.data());
  EXPECT_FLOAT_EQ(Meniscus, 6.05f);
  EXPECT_FLOAT_EQ(pFitParams[13], 6.05f);
  EXPECT_FLOAT_EQ(v[1], 6.2f);
  EXPECT_NEAR(pLammRadius[1], 6.05, 0.01) << "the grid starts at the applied meniscus";
  EXPECT_NEAR(pLammRadius[nLammGrid], 7.2, 0.01);
  EXPECT_FLOAT_EQ(xContiGridMeniscus, 6.05f);

  // The same proposal again (applied as the same bound): nothing to rebuild.
  pLammRadius[1] = -1;
  UnpackContiFitParams(v.data());
  EXPECT_EQ(pLammRadius[1], -1);

  v[2] = 7.0f;  // below MINBOTTOM
  UnpackContiFitParams(v.data());
  EXPECT_FLOAT_EQ(Bottom, 7.1f);
  EXPECT_NEAR(pLammRadius[nLammGrid], 7.1, 0.01);
}

TEST_F(ContiFitParamsTest, DerivativeStepsFollowThePackingOrder) {
  bFloatVbar = bInhomogeneousSolvent = 1;  // row 1
  bBufferSedCorrection = 1;
  pbBufFit[0] = 1;  // row 13 (D)
  bBufMeniscusDiff = 1;
  pbBufFit[4] = 1;          // row 16
  bFitFrictionalRatio = 1;  // row 19
  bCsScalingLaw = 1;
  bFitScalingKs = bFitScalingBs = 1;  // rows 22, 23
  pbFitParams[13] = 1;                // row 30
  const int n = PackContiFitParams(0, nullptr);
  ASSERT_EQ(n, 7);
  std::vector<float> factor(n + 1, 0), delta(n + 1, 0);
  MarquardtRun().pMLDerivFactor = factor.data();
  MarquardtRun().pMLDerivDelta = delta.data();
  FillContiDerivativeSteps(n);
  const float f[] = {1.0001f, 1.01f, 1.01f, 1.001f, 1.01f, 1.01f, 1.0001f};
  const float d[] = {0.0001f, 0.1f, 0.01f, 0.001f, 1e-6f, 0.0001f, 0.001f};
  for (int k = 1; k <= n; ++k) {
    EXPECT_EQ(factor[k], f[k - 1]) << k;
    EXPECT_EQ(delta[k], d[k - 1]) << k;
  }
  bFitMAndS = 1;  // the buffer's molar mass instead of D
  FillContiDerivativeSteps(n);
  EXPECT_EQ(delta[2], 10.0f);
  MarquardtRun().pMLDerivFactor = MarquardtRun().pMLDerivDelta = nullptr;
}

// ---- The rows that depend on the model, for every model ----------------------------------------
// The model-dependent rows with every fit switch on, checked against the models that each row
// names by their flags: for every row of the catalog selected as its command leaves the flags,
// and for every model flag set alone (as a test or a stored setting may leave it), the packed
// rows, their values and what unpacking writes where.

// The models each row names by their flags.
struct NamedModels {
  bool Any(std::initializer_list<const std::uint8_t*> flags) const {
    for (const std::uint8_t* f : flags)
      if (*f) return true;
    return false;
  }
  bool Ff0OnGrid() const { return Any({&bCsff0, &bCsff0PlusDiscrete}); }
  bool Bimodal() const { return Any({&bCsBimodalFf0, &bCsBimodalFf0PlusDiscrete}); }
  bool ScalingLaw() const { return Any({&bCsScalingLaw, &bFMScalingLaw}); }
  bool DiscreteComponent() const {
    return Any({&bCsBimodalFf0PlusDiscrete, &bCsff0PlusDiscrete, &bCsPlusDiscreteD, &bCsPlusDiscrete,
                &bCsWithMsTable, &bCsPlusNonidealDiscrete, &bLsGStarPlusDiscrete});
  }
  bool DiscreteIn16And17() const { return Any({&bCsff0PlusDiscrete, &bCsBimodalFf0PlusDiscrete}); }
  bool DiscreteByD() const { return bCsPlusDiscreteD != 0; }
};

// A model-dependent row: whether the named models pack it, its model value, the value that holds
// in the test (inside every clamp, one of its own) and the vector value unpacked into it.
struct DependentRow {
  bool present;
  int row;
  float* model;
  float packed;
  float unpacked;
};

class ContiFitRowsByModel : public ContiFitParamsTest {
 protected:
  void SetUp() override {
    ContiFitParamsTest::SetUp();
    keep.keep(xFrictionalRatio, xFf0Second, VBAR, VBARRHO, xScalingKs, xScalingBs, xWlcPersistenceLength,
              xInvariantD, xLog10Ks, xLog10Kd, xDiscreteS, xDiscreteD, xDiscreteM, xCvConstantD, bMCDinS);
    for (int e : {3, 6, 10, 11, 16, 17, 18, 20, 21}) keep.keep(pFitParams[e]);
    keep.keep(pCompExtra[1], pCompExtra[2]);
    bFitFrictionalRatio = bFitFf0Second = bFitFloatingVbar = bFitScalingKs = bFitScalingBs = 1;
    bFitWlcPersistence = bFitInvariantD = bFitDiscreteS = bFitDiscreteM = bFitCvConstantD = 1;
    bFitLog10Ks = bFitLog10Kd = 1;
  }

  // Every model-dependent row in packing order, with its value set in the model.
  static std::vector<DependentRow> Expected() {
    const NamedModels m;
    std::vector<DependentRow> rows;
    const auto add = [&rows](bool present, int row, float* model, float packed, float unpacked) {
      *model = packed;
      rows.push_back({present, row, model, packed, unpacked});
    };
    add(!m.Ff0OnGrid(), 19, &xFrictionalRatio, 1.25f, 1.5f);
    add(m.Bimodal(), 20, &xFf0Second, 2.25f, 2.75f);
    add(bCsFixFf0FloatVbar, 21, &VBAR, 0.74f, 0.61f);
    add(m.ScalingLaw(), 22, &xScalingKs, 0.015f, 0.025f);
    add(m.ScalingLaw(), 23, &xScalingBs, 0.55f, 0.45f);
    add(bCsWormlikeChain, 24, &xWlcPersistenceLength, 45.0f, 55.0f);
    add(true, 25, &xInvariantD, 6.5f, 7.5f);
    add(bCsPlusNonidealDiscrete, 26, &xLog10Ks, -2.5f, -1.5f);
    add(bCsPlusNonidealDiscrete, 27, &xLog10Kd, -3.5f, -4.5f);
    add(m.DiscreteComponent(), 28, &xDiscreteS, 4.4f, 5.4f);
    if (m.DiscreteByD()) {
      xDiscreteM = 66000;
      add(m.DiscreteComponent(), 29, &xDiscreteD, 3.3f, 3.9f);
    } else {
      xDiscreteD = 3.3f;
      add(m.DiscreteComponent(), 29, &xDiscreteM, 66000, 77000);
    }
    add(bElectrophoresisCv, 33, &xCvConstantD, 8.5f, 9.5f);
    return rows;
  }

  // The fit-vector entries and component values that unpacking `rows` writes, for the named models.
  static std::map<std::string, float> Written(const std::vector<DependentRow>& rows) {
    const NamedModels m;
    std::map<std::string, float> w;
    const auto entry = [](int e) { return "entry " + std::to_string(e); };
    for (const DependentRow& r : rows) {
      if (!r.present) continue;
      switch (r.row) {
        case 19:
        case 21:
        case 22:
        case 24:
        case 25:
          w[entry(11)] = r.unpacked;
          break;
        case 20:
          w[entry(10)] = r.unpacked;
          break;
        case 23:
          w[entry(18)] = r.unpacked;
          break;
        case 26:
          w[entry(20)] = r.unpacked;
          break;
        case 27:
          w[entry(21)] = r.unpacked;
          break;
        case 28:
          if (m.DiscreteIn16And17()) {
            w[entry(17)] = w["extra 2"] = r.unpacked;
          } else {
            w[entry(6)] = r.unpacked;
          }
          break;
        case 29:
          if (!m.DiscreteByD() && m.DiscreteIn16And17()) {
            w[entry(16)] = w["extra 1"] = r.unpacked;
          } else {
            w[entry(10)] = r.unpacked;
          }
          break;
        case 33:
          w[entry(3)] = r.unpacked;
          break;
        default:
          break;
      }
    }
    return w;
  }

  static std::map<std::string, float*> Places() {
    std::map<std::string, float*> places;
    for (int e : {3, 6, 10, 11, 16, 17, 18, 20, 21}) places["entry " + std::to_string(e)] = &pFitParams[e];
    places["extra 1"] = &pCompExtra[1];
    places["extra 2"] = &pCompExtra[2];
    return places;
  }

  void CheckRowsOfTheNamedModels() {
    const std::vector<DependentRow> rows = Expected();
    std::vector<DependentRow> present;
    for (const DependentRow& r : rows)
      if (r.present) present.push_back(r);
    const std::vector<float> v = Packed();
    ASSERT_EQ(v.size(), present.size() + 1);
    for (std::size_t k = 0; k < present.size(); ++k)
      EXPECT_FLOAT_EQ(v[k + 1], present[k].packed) << "row " << present[k].row;
    const std::map<std::string, float*> places = Places();
    for (const auto& [name, place] : places) *place = -77.0f;  // a mark no unpacking writes
    std::vector<float> w(present.size() + 1, 0.0f);
    for (std::size_t k = 0; k < present.size(); ++k) w[k + 1] = present[k].unpacked;
    UnpackContiFitParams(w.data());
    // The rows packed take the vector's values; the others keep the model's.
    for (const DependentRow& r : rows)
      EXPECT_FLOAT_EQ(*r.model, r.present ? r.unpacked : r.packed) << "row " << r.row;
    const std::map<std::string, float> written = Written(rows);
    for (const auto& [name, place] : places) {
      const auto it = written.find(name);
      EXPECT_FLOAT_EQ(*place, it == written.end() ? -77.0f : it->second) << name;
    }
  }

  testkit::GlobalsRestorer keep;
};

TEST_F(ContiFitRowsByModel, EveryCatalogRowPacksTheRowsItsFlagsAlwaysNamed) {
  int continuous = 0;
  for (const ModelRow& row : ModelCatalog()) {
    SCOPED_TRACE(row.name);
    SelectModel(&row, [](int, bool) {});
    bMCDinS = row.gridInS ? 1 : 0;  // as the model commands leave it
    if (bContinuousModel) ++continuous;
    CheckRowsOfTheNamedModels();
  }
  EXPECT_GE(continuous, 25);  // the continuous rows were among them
}

TEST_F(ContiFitRowsByModel, EveryModelFlagAloneCountsAsTheModelsThatOwnIt) {
  std::vector<std::uint8_t*> flags(ModelFlags().begin(), ModelFlags().end());
  flags.push_back(&bMCDinS);
  for (std::size_t k = 0; k < flags.size(); ++k) {
    SelectModel(nullptr, [](int, bool) {});
    bMCDinS = 0;
    *flags[k] = 1;
    SCOPED_TRACE("flag " + std::to_string(k) + " of the catalog's (then the grid in s)");
    CheckRowsOfTheNamedModels();
  }
}

}  // namespace
