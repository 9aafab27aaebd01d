/*
 * Turns the selected continuous model's flags and fitted values into three lines of text, reading
 * globals and changing none. ComposeContinuousFitInfoRows first decides which family applies: an
 * f/f0 grid, a boundary analysis or another continuous model. For the middle row it passes the
 * selected model to ContinuousFitInfoRow, where KindOf sorts the model by its fit slots and the
 * first matching kind picks the wording. The top row describes either the grid or the
 * regularization.
 */
#include "app/continuous_fit_info.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>

#include "distrib/globals.h"
#include "lammsystems/globals.h"
#include "models/fit_slots.h"
#include "models/model_catalog.h"
#include "numerics/globals.h"
#include "numerics/text_format.h"
#include "platform/core/preference_files.h"

namespace {

double D(float v) { return static_cast<double>(v); }

// The regularization and its confidence level, with the prior file in use while the prior is on.
std::string RegularizationRow() {
  const double p = xRegConfidenceLevel;
  // Tested before the single regularizations, so this text wins if several flags are set.
  if (bRegShowBoth) {
    if (!bUsePriorProbabilities) return StringPrintf("ME(black) and TP(blue) regularization P = %.2f", p);
    // filename() drops the folders: a prior kept as data/run1/prior.dat is shown as prior.dat.
    const std::string name = std::filesystem::path(szPriorFileName).filename().string();
    return StringPrintf("ME(black) and TP(blue) regularization P = %.2f, with prior probability %s", p,
                        name.c_str());
  }
  if (bRegMaxEnt)
    return bUsePriorProbabilities ? StringPrintf("ME regularization P = %.2f, with prior probability %s", p,
                                                 szPriorFileName.c_str())
                                  : StringPrintf("ME regularization P = %.2f", p);
  if (bRegTikhonov) return StringPrintf("Tikhonov regularization P = %.2f", p);
  return "";
}

// What the model's row 90 shows, read from its fit slots; without a model, from the model flags.
struct RowKind {
  bool invariantD = false;        // the one D in slot 11 (c(s) with one D)
  bool invariantDAsFf0 = false;   // the one D held as f/f0 in slot 11 (c(M) with one D, c(v))
  bool bimodal = false;           // the second f/f0 in slot 10
  bool nonidealDiscrete = false;  // log10 ks of the discrete species in slot 20
  bool sizeAndShape = false;      // the f/f0 grid (lowest f/f0 in slot 10)
  bool wormlikeChain = false;     // the persistence length in slot 11
  bool scalingLaw = false;        // the scaling-law exponent in slot 18
  bool floatingVbar = false;      // vbar in slot 11
};

// A model row is judged by its slots alone; the global flags count only when the pointer is null.
// Several members can come out true together, so the order of tests in ContinuousFitInfoRow
// settles which one is shown.
RowKind KindOf(const ModelRow* row) {
  namespace m = slot_meaning;
  RowKind k;
  if (!row) {
    k.invariantD = bCsInvariantD != 0;
    k.invariantDAsFf0 = bCMInvariantD != 0;
    k.bimodal = bCsBimodalFf0 || bCsBimodalFf0PlusDiscrete;
    k.nonidealDiscrete = bCsPlusNonidealDiscrete != 0;
    k.sizeAndShape = bCsff0 || bCsff0PlusDiscrete;
    k.wormlikeChain = bCsWormlikeChain != 0;
    k.scalingLaw = bCsScalingLaw || bFMScalingLaw;
    k.floatingVbar = bCsFixFf0FloatVbar != 0;
    return k;
  }
  k.invariantD = HasSlot(*row, 11, m::kInvariantD);
  k.invariantDAsFf0 = HasSlot(*row, 11, m::kInvariantDAsFf0);
  k.bimodal = HasSlot(*row, 10, m::kSecondFf0);
  k.nonidealDiscrete = HasSlot(*row, 20, m::kLog10Ks);
  k.sizeAndShape = HasSlot(*row, 10, m::kLowestFf0);
  k.wormlikeChain = HasSlot(*row, 11, m::kPersistenceLength);
  k.scalingLaw = HasSlot(*row, 18, m::kScalingLawExponent);
  k.floatingVbar = HasSlot(*row, 11, m::kVbar);
  return k;
}

}  // namespace

// One text is chosen in a fixed order, with the plain frictional ratio as the fallback. A model
// holding both one D and a second f/f0, for example, shows only D. A new kind must be tested
// before any other kind that could match the same model.
std::string ContinuousFitInfoRow(const ModelRow* model) {
  const RowKind k = KindOf(model);
  std::string row;
  if (k.invariantD)
    row = StringPrintf("D = %f        ", D(xInvariantD));
  else if (k.invariantDAsFf0)
    row = StringPrintf("D = %f        ", D(xFrictionalRatio));
  else if (k.bimodal)
    row = StringPrintf("frict ratio = %f, except when s is within [%.2f,%.2f]: ff0 = %f", D(xFrictionalRatio),
                       D(xBimodalSLow), D(xBimodalSHigh), D(xFf0Second));
  else if (k.nonidealDiscrete)
    row = StringPrintf("frict ratio = %f, log10ks = %f, log10kd = %f        ", D(xFrictionalRatio),
                       D(xLog10Ks), D(xLog10Kd));
  else if (k.sizeAndShape)
    row = StringPrintf("s min = %f, s max = %f, #s-values = %d        ", D(MCDsmin), D(MCDsmax),
                       nMCDGridPoints);
  else if (k.wormlikeChain)
    row = StringPrintf(
        "persistence length = %.2f nm, dehydr. cross-section = %.2f nm^2, Monomer Mw = %.0f Da, hydration = "
        "%.2f, vbar = %.4f     ",
        D(xWlcPersistenceLength), D(xWlcCrossSection), D(xWlcMonomerMw), D(xWlcHydration), D(VBAR));
  else if (k.scalingLaw)
    row = StringPrintf("Ks = %.3e 1/S, bs = %.3f          ", D(xScalingKs), D(xScalingBs));
  else if (k.floatingVbar)
    row = StringPrintf("frict ratio = %f, vbar = %.4f     ", D(xFrictionalRatio), D(VBAR));
  else
    row = StringPrintf("frict ratio = %f        ", D(xFrictionalRatio));
  if (ModelHas(ModelProperty::DiscreteSpeciesInFitInfo))
    row += StringPrintf(" - [s1 = %.3f, M1 = %.3f]", D(xDiscreteS), D(xDiscreteM));
  return row;
}

namespace {

std::string ContinuousRow() { return ContinuousFitInfoRow(SelectedModel()); }

}  // namespace

bool ComposeContinuousFitInfoRows(std::string& r70, std::string& r90, std::string& r110) {
  // The f/f0 grid comes before the general case because its top row holds the grid's limits and
  // resolution where other continuous models show the regularization.
  if (bCsff0 || bCsff0PlusDiscrete) {
    r70 =
        StringPrintf("ff0 min = %f, ff0 max = %f, nff0 = %f        ", D(ff0min), D(ff0max), D(ff0resolution));
    r90 = ContinuousRow();
    r110.clear();
    return true;
  }
  // Boundary analyses are claimed with three blank rows: true tells the caller that blank is the
  // answer, while false means that no row was composed.
  if (bBoundaryAnalysis || bLsGStar || bLsGStarPlusDiscrete) {
    r70.clear(), r90.clear(), r110.clear();
    return true;
  }
  // The three strings keep their old contents on this path.
  if (!bContinuousModel) return false;
  r70 = RegularizationRow();
  r90 = ContinuousRow();
  r110.clear();
  return true;
}
