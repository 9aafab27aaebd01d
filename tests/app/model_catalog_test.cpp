// The model catalog against the model commands: every row, selected through its command from the
// discrete species, leaves exactly its own model flags set and exactly its own menu item checked,
// and Run and Fit find that row again from the flags.

#include "models/model_catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/commands/command_modules.h"
#include "app/commands/model_commands.h"
#include "distrib/model_families.h"
#include "tests/app/model_commands_fixture.h"

// A named namespace: the test batches compile this file with the model commands' tests.
namespace model_catalog_test {

using modeltest::ModelCommandsTest;

// The state and the answers each command needs to select its model without a refusal.
using Before = std::function<void(ModelCommandsTest&, const ModelRow&)>;
void DlsData(ModelCommandsTest&, const ModelRow&) { bDLSData = 1; }

const std::map<int, Before>& Preparations() {
  static const std::map<int, Before> before = {
      {CM_EXTERNAL_LOADING_CELL,
       [](ModelCommandsTest& t, const ModelRow&) {
         t.program.dialogs.answerPrompt(std::string("0.1"));  // volume of oil
       }},
      {CM_CONTINUOUS_CS_WITH_DISCRETE_COMPONENT,
       [](ModelCommandsTest& t, const ModelRow& row) {
         model_commands::RequireMAndSMode(*t.w, row.condition == ModelCondition::MAndSMode);
       }},
      {CM_CONTINUOUS_CS_NONIDEAL,
       [](ModelCommandsTest&, const ModelRow&) {
         blocalFitTimeIndepNoise = 0;
         blocalFitRINoise = 0;
       }},
      {CM_CONTINUOUS_CS_FF0, [](ModelCommandsTest&, const ModelRow&) { xRadialResolution = 0.003f; }},
      {CM_CONTINUOUS_CS_FF0_WITH_DISCRETE,
       [](ModelCommandsTest&, const ModelRow&) { xRadialResolution = 0.003f; }},
      {CM_CM_POWER_LAW,
       [](ModelCommandsTest& t, const ModelRow&) {
         t.program.dialogs.answerPrompt(std::string("0.01")).answerPrompt(std::string("0.6"));
       }},
      {CM_CM_PRIOR_VBAR,
       [](ModelCommandsTest& t, const ModelRow&) {
         t.program.dialogs.answerPrompt(std::string("0.7"))
             .answerPrompt(std::string("0.02"))
             .answerPrompt(std::string("3"));
       }},
      {CM_F_MVS_M_SCALING_LAW,
       [](ModelCommandsTest& t, const ModelRow&) {
         t.program.dialogs.answerMessage(platform::IDNO);  // no new calibration
       }},
      {CM_LSGS_EXTRAPOLATION,
       [](ModelCommandsTest& t, const ModelRow&) {
         t.program.dialogs.answerMessage(platform::IDNO);  // no plot
       }},
      {CM_VAN_HOLDE_WEISCHET,
       [](ModelCommandsTest& t, const ModelRow&) {
         t.program.dialogs
             .answerMessage(platform::IDYES)  // sedimentation
             .answerPrompt(std::string("30"))
             .answerMessage(platform::IDNO);  // no plot
       }},
      {CM_ELECTROPHORESIS_CV, [](ModelCommandsTest&, const ModelRow&) { bElectrophoresisData = 1; }},
      {CM_DLS_I_RH_DISTRIBUTION, DlsData},
      {CM_DLS_I_RH_TIME_COURSE, DlsData},
      {CM_DLS_ID_DISTRIBUTION, DlsData},
      {CM_DLS_DISCRETE_STOKES_RADII,
       [](ModelCommandsTest& t, const ModelRow&) {
         bDLSData = 1;
         t.program.dialogs.answerPrompt(std::string("0.01002"));  // viscosity of the solvent
       }},
      {CM_DLS_CUMULANT_ANALYSIS, DlsData},
  };
  return before;
}

class EveryCatalogRow : public ModelCommandsTest, public ::testing::WithParamInterface<int> {};

TEST_P(EveryCatalogRow, SelectedThroughItsCommandSetsExactlyItsFlagsAndItem) {
  const ModelRow& row = ModelCatalog()[GetParam()];
  keep.keep(bDLSData, bElectrophoresisData, xRadialResolution, blocalFitTimeIndepNoise, blocalFitRINoise,
            bFitMAndS);
  SCOPED_TRACE(row.name);
  // Every row starts from another model: the plain discrete species (its own row from c(s)).
  w->SendCommand(row.command == CM_NON_INTERACTING_DISCRETE_SPECIES ? CM_CONTINUOUS_CS
                                                                    : CM_NON_INTERACTING_DISCRETE_SPECIES);
  const auto prepare = Preparations().find(row.command);
  if (prepare != Preparations().end()) prepare->second(*this, row);

  w->SendCommand(row.command);

  for (std::uint8_t* flag : modeltest::ModelFlags()) {
    const bool own = std::find(std::begin(row.flags), std::end(row.flags), flag) != std::end(row.flags);
    EXPECT_EQ(*flag, own ? 1 : 0) << "flag " << (flag - modeltest::ModelFlags()[0]);
  }
  std::vector<int> expected;
  for (int item : ModelItems())
    if ((item == row.command || item == row.alsoChecked) && w->HasMenuItem(item)) expected.push_back(item);
  EXPECT_EQ(CheckedModelItems(), expected);
  if (row.family != ModelFamily::BoundaryAnalysis && bContinuousModel) {
    EXPECT_EQ(bMCDinS, row.gridInS ? 1 : 0);
  }
  switch (row.grid) {
    case GridPreset::Working:
      EXPECT_EQ(nLammGrid, nGridSize);
      break;
    case GridPreset::Continuous:
      EXPECT_EQ(nLammGrid, nContiLammGrid);
      break;
    case GridPreset::Static200:
      EXPECT_EQ(nLammGrid, 200);
      break;
  }
  // The flags describe this row, and Run and Fit take its engines.
  EXPECT_EQ(SelectedModel(), &row);
  EXPECT_EQ(DispatchedModel()->run, row.run);
  EXPECT_EQ(DispatchedModel()->fit, row.fit);
  // Its parameter dialog opens with its layout.
  const ModelRow* shown = LayoutModel();
  const int k = bFitMAndS ? 1 : 0;
  EXPECT_EQ(shown ? shown->layout[k] : 0, row.layout[k]);
  // What code decides from the model is the row's column, and c(s)'s where the grid is in s.
  const ModelRow& cs = *FindModel(CM_CONTINUOUS_CS);
  for (int bit = 0; bit < 64; ++bit) {
    const auto p = static_cast<ModelProperty>(std::uint64_t{1} << bit);
    EXPECT_EQ(ModelHas(p), row.Has(p) || (bMCDinS && cs.Has(p))) << "property bit " << bit;
  }
  // The engines below the catalog tell the families by lists of their own: they agree with it.
  EXPECT_EQ(IsSTypeModel(), ModelHas(ModelProperty::SType) || bBufferSedCorrection);
  EXPECT_EQ(IsGridAbscissaModel(), IsSTypeModel() || ModelHas(ModelProperty::GridAbscissa));
  EXPECT_EQ(IsMolarMassFamily(),
            !bDLSData && !bBoundaryAnalysis && !ModelHas(ModelProperty::SOrOtherAbscissa));
  EXPECT_EQ(IsDiscretePointFamily(), ModelHas(ModelProperty::DiscretePointFamily) || bBufferSedCorrection);
  EXPECT_EQ(IsTwoDimensionalModel(), ModelHas(ModelProperty::TwoDimensionalGrid));
  EXPECT_EQ(IsNonDiffusingModel(), ModelHas(ModelProperty::NonDiffusing));
  EXPECT_EQ(IsLightScatteringModel(), bDLSData && ModelHas(ModelProperty::LightScatteringDistribution));
  EXPECT_EQ(SelfAssociationModel(), ModelHas(ModelProperty::SelfAssociation));
}

std::string RowName(const ::testing::TestParamInfo<int>& info) {
  const ModelRow& row = ModelCatalog()[info.param];
  std::string name = "Command" + std::to_string(row.command);
  if (row.condition == ModelCondition::MAndSMode) name += "ByM";
  if (row.condition == ModelCondition::DAndSMode) name += "ByD";
  return name;
}

INSTANTIATE_TEST_SUITE_P(ModelCatalog, EveryCatalogRow,
                         ::testing::Range(0, static_cast<int>(ModelCatalog().size())), RowName);

// One continuous model after another, through their commands: none of the first model's flags
// survives into the second, for every ordered pair of continuous rows with commands of their own
// (the two rows of one command follow the M-and-s mode, not the command).  The band loading of
// zone centrifugation belongs to the experiment and stays among the continuous models.
bool Continuous(const ModelRow& row) {
  return std::find(std::begin(row.flags), std::end(row.flags), &bContinuousModel) != std::end(row.flags);
}

std::vector<int> ContinuousRows() {
  std::vector<int> rows;
  for (std::size_t k = 0; k < ModelCatalog().size(); ++k)
    if (Continuous(ModelCatalog()[k])) rows.push_back(static_cast<int>(k));
  return rows;
}

class EveryContinuousRowAfterAnother : public ModelCommandsTest, public ::testing::WithParamInterface<int> {};

TEST_P(EveryContinuousRowAfterAnother, LeavesNoFlagOfTheFirst) {
  const ModelRow& first = ModelCatalog()[GetParam()];
  keep.keep(bDLSData, bElectrophoresisData, xRadialResolution, blocalFitTimeIndepNoise, blocalFitRINoise,
            bFitMAndS);
  const auto select = [this](const ModelRow& row) {
    bDLSData = 0;
    bElectrophoresisData = 0;
    const auto prepare = Preparations().find(row.command);
    if (prepare != Preparations().end()) prepare->second(*this, row);
    w->SendCommand(row.command);
  };
  int pairs = 0;
  for (const ModelRow& second : ModelCatalog()) {
    if (!Continuous(second) || second.command == first.command) continue;
    SCOPED_TRACE(std::string(first.name) + " then " + second.name);
    ++pairs;
    w->SendCommand(CM_NON_INTERACTING_DISCRETE_SPECIES);
    select(first);
    ASSERT_EQ(SelectedModel(), &first);
    select(second);
    ASSERT_TRUE(program.dialogs.allAnswersUsed());
    const auto own = [](const ModelRow& row, const std::uint8_t* flag) {
      return std::find(std::begin(row.flags), std::end(row.flags), flag) != std::end(row.flags);
    };
    for (std::uint8_t* flag : modeltest::ModelFlags()) {
      if (flag == &bZoneCentrifugation && own(first, flag)) continue;
      EXPECT_EQ(*flag, own(second, flag) ? 1 : 0) << "flag " << (flag - modeltest::ModelFlags()[0]);
    }
    EXPECT_EQ(SelectedModel(), &second);
  }
  EXPECT_GE(pairs, 20);  // the continuous rows were walked, not skipped
}

INSTANTIATE_TEST_SUITE_P(ModelCatalog, EveryContinuousRowAfterAnother, ::testing::ValuesIn(ContinuousRows()),
                         RowName);

// SelectModel alone: the flags of another model are cleared, the options too, and the marks end
// with only the row's item checked.
TEST(ModelCatalogSelection, LeavesOnlyTheRowsFlagsAndMark) {
  std::vector<std::uint8_t> saved;
  for (std::uint8_t* flag : ModelFlags()) saved.push_back(*flag);
  const std::uint8_t savedInS = bMCDinS;
  for (const ModelRow& row : ModelCatalog()) {
    for (std::uint8_t* flag : ModelFlags()) *flag = 1;  // every other model and option on
    std::map<int, bool> marks;
    for (int item : ModelItems()) marks[item] = true;
    bMCDinS = row.gridInS ? 1 : 0;  // the commands' grid setting beside the flags
    SelectModel(&row, [&marks](int item, bool checked) { marks[item] = checked; });
    int set = 0;
    for (std::uint8_t* flag : ModelFlags()) set += *flag;
    int own = 0;
    for (std::uint8_t* flag : row.flags) {
      if (!flag) continue;
      ++own;
      EXPECT_EQ(*flag, 1) << row.name;
    }
    EXPECT_EQ(set, own) << row.name;
    for (const auto& [item, checked] : marks)
      EXPECT_EQ(checked, item == row.command || item == row.alsoChecked) << row.name << " " << item;
    EXPECT_EQ(SelectedModel(), &row) << row.name;
  }
  SelectModel(nullptr, [](int, bool) {});
  for (std::uint8_t* flag : ModelFlags()) EXPECT_EQ(*flag, 0);
  EXPECT_EQ(SelectedModel(), nullptr);
  std::size_t k = 0;
  for (std::uint8_t* flag : ModelFlags()) *flag = saved[k++];
  bMCDinS = savedInS;
}

// Two rows with the same flags could not be told apart by Run and Fit.
TEST(ModelCatalogSelection, RowsAreToldApartByTheirFlags) {
  std::set<std::pair<std::set<const std::uint8_t*>, bool>> seen;
  for (const ModelRow& row : ModelCatalog()) {
    std::set<const std::uint8_t*> flags;
    for (std::uint8_t* flag : row.flags)
      if (flag) {
        flags.insert(flag);
        const auto all = ModelFlags();
        EXPECT_NE(std::find(all.begin(), all.end(), flag), all.end()) << row.name;
      }
    EXPECT_FALSE(flags.empty()) << row.name;
    EXPECT_TRUE(seen.insert({flags, row.gridInS}).second) << row.name;
  }
}

}  // namespace model_catalog_test

namespace model_catalog_test {

// A row that no family file binds is still selectable: its command selects it as its family's
// plain member.  Shown for a discrete-side and a continuous row with their own handlers removed.
class CatalogRowWithoutItsOwnCommand : public ModelCommandsTest {};

TEST_F(CatalogRowWithoutItsOwnCommand, SelectsExactlyItsRow) {
  for (int command : {CM_MONOMER_TRIMER, CM_CM_INVARIANT_D}) {
    const ModelRow* row = FindModel(command);
    ASSERT_NE(row, nullptr);
    SCOPED_TRACE(row->name);
    w->SendCommand(CM_NON_INTERACTING_DISCRETE_SPECIES);
    w->UnbindCommand(command);
    model_commands::BindCatalogRows(*w);
    ASSERT_TRUE(w->HasCommand(command));
    w->SendCommand(command);
    for (std::uint8_t* flag : modeltest::ModelFlags()) {
      const bool own = std::find(std::begin(row->flags), std::end(row->flags), flag) != std::end(row->flags);
      EXPECT_EQ(*flag, own ? 1 : 0) << "flag " << (flag - modeltest::ModelFlags()[0]);
    }
    std::vector<int> expected;
    for (int item : ModelItems())
      if ((item == row->command || item == row->alsoChecked) && w->HasMenuItem(item))
        expected.push_back(item);
    EXPECT_EQ(CheckedModelItems(), expected);
    EXPECT_EQ(SelectedModel(), row);
  }
}

}  // namespace model_catalog_test
