// The model's properties as the engines below the catalog read them: for every row of the catalog,
// selected as its command leaves the flags, the value the engines read is the row's columns (and
// c(s)'s where the grid is in s), and the engines' decisions that used to be lists of flags give
// the answers of those lists: the models each decision names by its flags.  (A named namespace: the
// test batches compile this file with others.)

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "distrib/conti_fit.h"
#include "distrib/distribution_peaks.h"
#include "distrib/globals.h"
#include "distrib/model_families.h"
#include "fit/global_path.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "lamm/model_properties.h"
#include "lammsystems/globals.h"
#include "models/model_catalog.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"

namespace model_properties_test {

using Flags = std::vector<const std::uint8_t*>;

bool AnySet(const Flags& flags) {
  return std::any_of(flags.begin(), flags.end(), [](const std::uint8_t* f) { return *f != 0; });
}

class ModelPropertiesOfEveryRow : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    bBufferSedCorrection = bDLSData = bEquilibriumData = 0;
    const ModelRow& row = ModelCatalog()[GetParam()];
    SelectModel(&row, [](int, bool) {});
    bMCDinS = row.gridInS ? 1 : 0;  // as the model commands leave it
  }
  void TearDown() override {
    // The flags as the program starts: the discrete species.
    SelectModel(FindModel(CM_NON_INTERACTING_DISCRETE_SPECIES), [](int, bool) {});
    bMCDinS = 0;
  }
};

TEST_P(ModelPropertiesOfEveryRow, AreTheRowsColumnsAndCsWhereTheGridIsInS) {
  const ModelRow& row = ModelCatalog()[GetParam()];
  SCOPED_TRACE(row.name);
  ASSERT_TRUE(ModelFlagMeaningsPublished());
  const ModelProperties cs = FindModel(CM_CONTINUOUS_CS)->properties;
  const ModelProperties expected = row.gridInS ? ModelProperties(row.properties) | cs : row.properties;
  EXPECT_EQ(SelectedModelProperties().bits(), expected.bits());
}

// The engines' decisions against the models each of them names.
TEST_P(ModelPropertiesOfEveryRow, EngineDecisionsNameTheModelsTheyAlwaysNamed) {
  const ModelRow& row = ModelCatalog()[GetParam()];
  SCOPED_TRACE(row.name);
  // The geometries the solver object refuses.
  EXPECT_EQ(SpecialGeometrySelected(),
            AnySet({&bLinearLammEquation, &bExternalLoadingCell, &bSpecialGeometry282, &bElectrophoresis}));
  EXPECT_EQ(SelfAssociationModel(), AnySet({&bMonomerDimer, &bMonomerTrimer, &bMonomer124, &bMonomer148}));
  EXPECT_EQ(AssociationModel(),
            AnySet({&bMonomerDimer, &bMonomerTrimer, &bMonomer148, &bMonomer124, &bNonidealSingle}));
  // The saved models of the continuous fit.
  const bool saved =
      AnySet({&bCsPlusDiscrete, &bMCDinS, &bCsff0, &bCsff0PlusDiscrete, &bCsScalingLaw, &bFMScalingLaw});
  const bool excluded =
      AnySet({&bLsGStar, &bCsLinearRods, &bCsInvariantD, &bCsWithMsTable, &bCsPlusNonidealDiscrete,
              &bCsConformationalChange, &bCsFixFf0FloatVbar, &bCsWormlikeChain, &bCsBimodalFf0PlusDiscrete,
              &bCsBimodalFf0, &bCMWithVbarPrior, &bLsGStarPlusDiscrete, &bDLSData, &bElectrophoresisCv,
              &bEquilibriumData});
  EXPECT_EQ(IsSavedContiModel(), saved && !excluded);
  // Peaks labelled with sw rather than M.
  const bool lsg = bMCDinS && AnySet({&bLsGStar, &bLsGStarPlusDiscrete});
  EXPECT_EQ(PeakLabelsShowSw(),
            lsg || !AnySet({&bMCDinS, &bCsConformationalChange, &bCsFixFf0FloatVbar, &bCsScalingLaw,
                            &bCsWormlikeChain, &bCsWithMsTable, &bCsLinearRods, &bCsPlusDiscreteD,
                            &bCsInvariantD, &bCsBimodalFf0PlusDiscrete, &bCsBimodalFf0, &bCsPlusDiscrete}));
  // The grid families.
  EXPECT_EQ(IsMolarMassFamily(), !bBoundaryAnalysis && !AnySet({&bMCDinS,
                                                                &bZoneCs,
                                                                &bLsGStar,
                                                                &bZoneLsGStar,
                                                                &bElectrophoresisLsG,
                                                                &bLsGStarPlusDiscrete,
                                                                &bCsConformationalChange,
                                                                &bCsBimodalFf0,
                                                                &bCsBimodalFf0PlusDiscrete,
                                                                &bCsPlusDiscrete,
                                                                &bCsPlusDiscreteD,
                                                                &bCsPlusNonidealDiscrete,
                                                                &bCsWithMsTable,
                                                                &bCsFixFf0FloatVbar,
                                                                &bCsScalingLaw,
                                                                &bCsWormlikeChain,
                                                                &bCsInvariantD,
                                                                &bCsLinearRods,
                                                                &bCsff0,
                                                                &bCsff0PlusDiscrete,
                                                                &bElectrophoresisCv,
                                                                &bDLSIRh,
                                                                &bDLSID,
                                                                &bDLSIRhTimeCourse}));
  EXPECT_EQ(IsGridAbscissaModel(),
            IsSTypeModel() || AnySet({&bElectrophoresisCv, &bLsGStar, &bLsGStarPlusDiscrete,
                                      &bBoundaryAnalysis, &bDLSIRh, &bDLSIRhTimeCourse}));
  EXPECT_EQ(IsDiscretePointFamily(),
            AnySet({&bCsPlusDiscrete, &bCsPlusDiscreteD, &bCsPlusNonidealDiscrete, &bCsWithMsTable,
                    &bCsBimodalFf0PlusDiscrete, &bCsff0PlusDiscrete, &bLsGStarPlusDiscrete}));
}

// The columns that decide the rows of the continuous fit's parameter list, each with the models
// its rows used to name by their flags (TwoDimensionalGrid: the rows without one f/f0).
struct ColumnOfFlags {
  ModelProperty property;
  const char* name;
  Flags flags;
};

const std::vector<ColumnOfFlags>& ContinuousFitColumns() {
  using P = ModelProperty;
  static const std::vector<ColumnOfFlags> columns = {
      {P::TwoDimensionalGrid, "TwoDimensionalGrid", {&bCsff0, &bCsff0PlusDiscrete}},
      {P::DiscreteSpeciesInComponentExtras,
       "DiscreteSpeciesInComponentExtras",
       {&bCsff0PlusDiscrete, &bCsBimodalFf0PlusDiscrete}},
      {P::FitsScalingLaw, "FitsScalingLaw", {&bCsScalingLaw, &bFMScalingLaw}},
      {P::FitsSecondFrictionalRatio,
       "FitsSecondFrictionalRatio",
       {&bCsBimodalFf0, &bCsBimodalFf0PlusDiscrete}},
      {P::FitsFloatingVbar, "FitsFloatingVbar", {&bCsFixFf0FloatVbar}},
      {P::FitsPersistenceLength, "FitsPersistenceLength", {&bCsWormlikeChain}},
      {P::FitsDiscreteNonideality, "FitsDiscreteNonideality", {&bCsPlusNonidealDiscrete}},
      {P::DiscreteSpeciesByD, "DiscreteSpeciesByD", {&bCsPlusDiscreteD}},
      {P::FitsMobilityGridD, "FitsMobilityGridD", {&bElectrophoresisCv}},
      {P::DiscretePointFamily,
       "DiscretePointFamily",
       {&bCsBimodalFf0PlusDiscrete, &bCsff0PlusDiscrete, &bCsPlusDiscreteD, &bCsPlusDiscrete, &bCsWithMsTable,
        &bCsPlusNonidealDiscrete, &bLsGStarPlusDiscrete}},
  };
  return columns;
}

TEST_P(ModelPropertiesOfEveryRow, ContinuousFitColumnsNameTheModelsTheirFlagsNamed) {
  SCOPED_TRACE(ModelCatalog()[GetParam()].name);
  for (const ColumnOfFlags& c : ContinuousFitColumns())
    EXPECT_EQ(SelectedModelHas(c.property), AnySet(c.flags)) << c.name;
}

// A flag set alone (a test's, or one a stored setting left) tells the same as the flag lists did.
TEST(ModelProperties, ContinuousFitColumnsOfEveryFlagAloneAreTheFlagLists) {
  std::vector<std::uint8_t*> flags(ModelFlags().begin(), ModelFlags().end());
  flags.push_back(&bMCDinS);
  for (std::size_t k = 0; k < flags.size(); ++k) {
    SelectModel(nullptr, [](int, bool) {});
    bMCDinS = 0;
    *flags[k] = 1;
    for (const ColumnOfFlags& c : ContinuousFitColumns())
      EXPECT_EQ(SelectedModelHas(c.property), AnySet(c.flags)) << c.name << ", flag " << k;
  }
  SelectModel(FindModel(CM_NON_INTERACTING_DISCRETE_SPECIES), [](int, bool) {});
  bMCDinS = 0;
}

// The set is wider than 32 bits: the columns past bit 31 are told apart from those below.
TEST(ModelProperties, ColumnsPastThirtyTwoBitsAreTheirOwn) {
  constexpr ModelProperties wide = ModelProperty::FitsMobilityGridD;
  static_assert(wide.bits() > 0xffffffffu);
  static_assert(wide.Has(ModelProperty::FitsMobilityGridD));
  static_assert(!wide.Has(ModelProperty::TwoDimensionalGrid));
  static_assert(!ModelProperties(ModelProperty::TwoDimensionalGrid).Has(ModelProperty::FitsMobilityGridD));
  static_assert(ModelProperties::All().Has(ModelProperty::FitsMobilityGridD));
  constexpr ModelProperties both = ModelProperties(ModelProperty::FitsFloatingVbar) | ModelProperty::SType;
  static_assert(both.Has(ModelProperty::FitsFloatingVbar) && both.Has(ModelProperty::SType));
  static_assert((both & ModelProperty::SType) == ModelProperties(ModelProperty::SType));
  // Every column's bit is its own.
  std::uint64_t seen = 0;
  for (const ModelRow& row : ModelCatalog()) seen |= ModelProperties(row.properties).bits();
  for (const ColumnOfFlags& c : ContinuousFitColumns()) {
    const std::uint64_t bit = ModelProperties(c.property).bits();
    EXPECT_EQ(bit & (bit - 1), 0u) << c.name;
    EXPECT_NE(seen & bit, 0u) << c.name << " is no row's";
  }
}

std::string RowName(const ::testing::TestParamInfo<int>& info) {
  const ModelRow& row = ModelCatalog()[info.param];
  std::string name = "Command" + std::to_string(row.command);
  if (row.condition == ModelCondition::MAndSMode) name += "ByM";
  if (row.condition == ModelCondition::DAndSMode) name += "ByD";
  return name;
}

std::vector<int> EveryRow() {
  std::vector<int> rows(ModelCatalog().size());
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
  return rows;
}

INSTANTIATE_TEST_SUITE_P(ModelCatalog, ModelPropertiesOfEveryRow, ::testing::ValuesIn(EveryRow()), RowName);

TEST(ModelProperties, AFlagSetAloneCountsAsTheModelWhoseFlagItIs) {
  SelectModel(nullptr, [](int, bool) {});
  EXPECT_EQ(SelectedModelProperties().bits(), 0u);
  bCsff0PlusDiscrete = 1;
  const ModelProperties p = SelectedModelProperties();
  EXPECT_TRUE(p.Has(ModelProperty::TwoDimensionalGrid));
  EXPECT_TRUE(p.Has(ModelProperty::DiscretePointFamily));
  EXPECT_FALSE(p.Has(ModelProperty::DiscreteComponent));
  // A flag that rows with and without a property share does not tell it: the electrophoresis of
  // the discrete species and of c(v) both refuse the solver object, only c(v) is a grid abscissa.
  SelectModel(nullptr, [](int, bool) {});
  bElectrophoresis = 1;
  EXPECT_TRUE(SelectedModelHas(ModelProperty::GlobalSolverGeometry));
  EXPECT_FALSE(SelectedModelHas(ModelProperty::GridAbscissa));
  SelectModel(FindModel(CM_NON_INTERACTING_DISCRETE_SPECIES), [](int, bool) {});
}

}  // namespace model_properties_test
