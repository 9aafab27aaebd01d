// The catalog's fit slots against what the readers of the fit vector do with its entries.
//
// The truth is what each reader is seen to do (fit_slots_probe.h), not what the catalog says: the
// parameter dialog driven one control at a time through command 212, the Fit's packing of its
// floated parameters, the fit report's text and the model mapping.  Every entry a reader touches
// must be a slot of the row, and every slot of the row must be touched by some reader (or be one
// of the entries every continuous model unpacks into its grid, solvent and f/f0, whether its
// dialog shows them or not).  A planted row with one slot more shows up in the readers that
// decide by the row.

#include "models/fit_slots.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/continuous_fit_info.h"
#include "app/params_box.h"
#include "fit/fit_driver.h"
#include "fit/model_slot_meanings.h"
#include "tests/app/fit_slots_probe.h"

namespace fit_slots_test {

using paramstest::ParametersTest;
using slotprobe::Slots;

Slots TableOf(const ModelRow& row) {
  Slots s;
  for (int k : SlotsOf(row)) s.insert(k);
  return s;
}

Slots Minus(const Slots& a, const Slots& b) {
  Slots d;
  for (int k : a)
    if (!b.count(k)) d.insert(k);
  return d;
}

// What every continuous model (but the boundary analyses) unpacks from the vector: the grid's
// ends, the confidence level, vbar, hydration, density, resolution, f/f0 and viscosity.
const Slots kContinuousUnpacked = {1, 2, 3, 4, 5, 7, 9, 11, 12};

// Entries that a layout's common reading-back writes although the model never reads them: the
// places its own controls borrow keep the component values of the base layout.
Slots Strays(const ModelRow& row, bool mAndS) {
  switch (row.layout[mAndS ? 1 : 0]) {
    case 308:  // the non-ideality edit borrows the fourth s
      return {8};
    case 325:  // the two table checks borrow the flags of entries 4 and 6
      return {4, 6};
    case 892:  // the extra terms' edits and checks borrow component places
      return {2, 3, 4, 6, 7, 8, 10, 12};
    default:
      return {};
  }
}

TEST(FitSlots, EverySlotOfEveryRowIsAnEntryOfTheVectorWithAMeaning) {
  for (const ModelRow& row : ModelCatalog()) {
    SCOPED_TRACE(row.name);
    // Only a model without a dialog has nothing in the vector.
    EXPECT_EQ(row.fitSlots.empty(), row.layout[0] == 0 && row.layout[1] == 0);
    EXPECT_EQ(SlotsOf(row).size(), row.fitSlots.size()) << "a slot listed twice";
    for (const FitSlot& s : row.fitSlots) {
      EXPECT_GE(s.slot, 1);
      EXPECT_LE(s.slot, 34);
      ASSERT_NE(s.meaning, nullptr);
      EXPECT_GT(std::strlen(s.meaning), 0u);
      EXPECT_STREQ(SlotMeaning(row, s.slot), s.meaning);
    }
    EXPECT_EQ(SlotMeaning(row, 0), nullptr);
    EXPECT_EQ(SlotMeaning(row, 35), nullptr);
  }
}

// The row's slots seen through each reader, in each mode its command uses.
// One test per row, each on a fresh window and model state.
class FitSlotReaders : public ParametersTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(FitSlotReaders, TheRowsSlotsAreExactlyWhatItsReadersTouch) {
  const bool show = std::getenv("RAVLEN_SHOW_FIT_SLOTS") != nullptr;
  {
    const ModelRow& row = ModelCatalog()[GetParam()];
    SCOPED_TRACE(row.name);
    const Slots table = TableOf(row);
    Slots touched;
    if (row.fit == ModelEngine::ContiSimplexFit) touched = kContinuousUnpacked;
    for (bool mAndS : slotprobe::Modes(row)) {
      SCOPED_TRACE(mAndS ? "M and s" : "D and s");
      slotprobe::Probe p(*this, row, mAndS);
      Slots flagged;
      const Slots dialog = p.DialogSlots(&flagged);
      const Slots fit = p.FitSlots(flagged);
      // The fit report is that of the discrete species: it names their entries.
      const Slots report = row.family == ModelFamily::Discrete ? p.ReportSlots() : Slots{};
      const Slots derived = p.DerivedSlots();
      if (show)
        std::printf("%s [%s] table %s | dialog %s | fit %s | report %s | derived %s\n", row.name,
                    mAndS ? "M" : "D", slotprobe::Text(table).c_str(), slotprobe::Text(dialog).c_str(),
                    slotprobe::Text(fit).c_str(), slotprobe::Text(report).c_str(),
                    slotprobe::Text(derived).c_str());
      const Slots strays = Strays(row, mAndS);
      EXPECT_EQ(slotprobe::Text(Minus(Minus(dialog, table), strays)), "")
          << "the dialog writes entries the row does not list";
      EXPECT_EQ(slotprobe::Text(Minus(Minus(fit, table), strays)), "")
          << "the Fit floats entries the row does not list";
      EXPECT_EQ(slotprobe::Text(Minus(report, table)), "")
          << "the report shows entries the row does not list";
      for (const Slots* seen : {&dialog, &fit, &report, &derived}) touched.insert(seen->begin(), seen->end());
    }
    EXPECT_EQ(slotprobe::Text(Minus(table, touched)), "") << "the row lists entries no reader touches";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryRow, FitSlotReaders, ::testing::Range<std::size_t>(0, ModelCatalog().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           std::string name = "row" + std::to_string(info.param) + "_";
                           for (const char* c = ModelCatalog()[info.param].name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

// ---- A planted row: the readers that decide by the row follow it ------------------------------

// A copy of a catalog row with one slot more (or one meaning changed).
struct PlantedRow {
  PlantedRow(const ModelRow& base, FitSlot extra) : row(base) {
    for (const FitSlot& s : base.fitSlots)
      if (s.slot != extra.slot) entries.push_back(s);
    entries.push_back(extra);
    row.fitSlots = entries;
  }
  std::vector<FitSlot> entries;
  ModelRow row;
};

// The plain c(s) dialog keeps the fourth s in the place of the lamella width; a c(s) with a
// lamella width among its slots shows and takes the lamella width there, as the zone c(s) does.
TEST_F(ParametersTest, APlantedLamellaWidthTakesItsPlaceInTheDialogsBuffer) {
  const ModelRow* cs = FindModel(CM_CONTINUOUS_CS);
  ASSERT_NE(cs, nullptr);
  ASSERT_FALSE(HasSlot(*cs, 23));
  const PlantedRow planted(*cs, {23, slot_meaning::kLamellaWidth});
  slotprobe::Choose(*cs, true);
  xZoneParam = 0.0375f;
  bFitZoneParam = 1;
  pS[4] = 2.5f;
  pbFitS[4] = 0;

  ParamsTransferBuffer b{};
  ParamsDialogMemory plain;
  plain.model = cs;
  FillParamsTransfer(b, plain);
  EXPECT_STREQ(b.sz428, "2.50000");
  EXPECT_EQ(b.st425, 0u);

  ParamsDialogMemory withLamella;
  withLamella.model = &planted.row;
  FillParamsTransfer(b, withLamella);
  EXPECT_STREQ(b.sz428, "0.03750");
  EXPECT_EQ(b.st425, 1u);

  std::snprintf(b.sz428, sizeof b.sz428, "%s", "0.0625");
  b.st425 = 0;
  ReadBackParamsTransfer(*w, b, withLamella);
  EXPECT_FLOAT_EQ(xZoneParam, 0.0625f);
  EXPECT_EQ(bFitZoneParam, 0);
  EXPECT_FLOAT_EQ(pS[4], 2.5f) << "the fourth s is not this model's";
}

// The model names what entry 14 is: in electrophoresis the start plus the column's
// length, no bound of the fit; a planted electrophoresis row whose entry 14 is the bottom has the
// Fit report a bottom that ended on its bound.
const ModelRow* gPlanted = nullptr;
const char* PlantedMeaning(int slot) { return gPlanted ? SlotMeaning(*gPlanted, slot) : nullptr; }

TEST_F(ParametersTest, APlantedBottomIsReportedWhereTheFitEndsOnItsBound) {
  const ModelRow* electrophoresis = FindModel(CM_ELECTROPHORESIS_DISCRETE_SPECIES);
  ASSERT_NE(electrophoresis, nullptr);
  slotprobe::Choose(*electrophoresis, false);
  MINMENISCUS = 5.8f, MAXMENISCUS = 6.0f, MINBOTTOM = 7.1f, MAXBOTTOM = 7.3f;
  Meniscus = 5.9f;
  Bottom = MINBOTTOM;
  pbFitParams[13] = 0;
  pbFitParams[14] = 1;
  EXPECT_EQ(FloatedParametersOnBounds(), "") << "the catalog's electrophoresis has no bottom";

  const PlantedRow planted(*electrophoresis, {14, slot_meaning::kBottom});
  gPlanted = &planted.row;
  const ModelSlotMeanings catalog = PublishModelSlotMeanings(PlantedMeaning);
  const std::string text = FloatedParametersOnBounds();
  PublishModelSlotMeanings(catalog);
  gPlanted = nullptr;
  EXPECT_EQ(text, "bottom on its lower bound 7.1000 cm");
}

// The catalog's reader answers for the model the flags describe.
TEST_F(ParametersTest, TheFitReadsTheMeaningsOfTheSelectedModel) {
  for (const ModelRow& row : ModelCatalog()) {
    SCOPED_TRACE(row.name);
    slotprobe::Choose(row, row.condition != ModelCondition::DAndSMode);
    ASSERT_EQ(SelectedModel(), &row);
    for (int k = 1; k <= 34; ++k) {
      const char* expected = SlotMeaning(row, k);
      const char* got = ModelSlotMeaning(k);
      if (!expected)
        EXPECT_EQ(got, nullptr) << k;
      else
        EXPECT_STREQ(got, expected) << k;
    }
  }
}

// The readers that decide by the row agree with the model flags in every state a model command
// leaves: the dialog's buffer and the fit information's row are the same whether the places are
// read from the row's slots or from the flags.
TEST_F(ParametersTest, ReadingTheRowsSlotsAgreesWithTheModelFlags) {
  for (const ModelRow& row : ModelCatalog()) {
    for (bool mAndS : slotprobe::Modes(row)) {
      SCOPED_TRACE(std::string(row.name) + (mAndS ? " (M and s)" : " (D and s)"));
      slotprobe::Choose(row, mAndS);
      ASSERT_EQ(SelectedModel(), &row);
      xZoneParam = 0.0375f, xScalingBs = 0.667f, xLog10Ks = 1.25f, xLog10Kd = -0.5f, xDiscreteS = 3.5f;
      xDiscreteM = 42000, xInvariantD = 0.5f, xFrictionalRatio = 1.2f, xFf0Second = 2.5f;
      ParamsTransferBuffer byRow{}, byFlags{};
      ParamsDialogMemory rowMemory, flagMemory;
      rowMemory.model = LayoutModel();
      FillParamsTransfer(byRow, rowMemory);
      FillParamsTransfer(byFlags, flagMemory);
      EXPECT_EQ(std::memcmp(&byRow, &byFlags, sizeof byRow), 0);
      if (row.fit == ModelEngine::ContiSimplexFit) {
        EXPECT_EQ(ContinuousFitInfoRow(&row), ContinuousFitInfoRow(nullptr));
      }
    }
  }
}

// A c(s) whose slot 11 holds the one D: the fit information shows that D, as for c(s) with one D,
// not the frictional ratio of the plain c(s).
TEST_F(ParametersTest, APlantedInvariantDIsWhatTheFitInformationShows) {
  const ModelRow* cs = FindModel(CM_CONTINUOUS_CS);
  ASSERT_NE(cs, nullptr);
  slotprobe::Choose(*cs, true);
  xInvariantD = 0.5f;
  xFrictionalRatio = 1.25f;
  EXPECT_EQ(ContinuousFitInfoRow(cs), "frict ratio = 1.250000        ");
  const PlantedRow planted(*cs, {11, slot_meaning::kInvariantD});
  EXPECT_EQ(ContinuousFitInfoRow(&planted.row), "D = 0.500000        ");
}

}  // namespace fit_slots_test
