#include "app/continuous_fit_info.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>

#include "distrib/globals.h"
#include "lammsystems/globals.h"
#include "models/model_catalog.h"
#include "numerics/globals.h"
#include "numerics/text_format.h"
#include "platform/core/preference_files.h"

namespace {

double D(float v) { return static_cast<double>(v); }

// The regularization and its confidence level, with the prior file in use while the prior is on.
std::string RegularizationRow() {
  const double p = xRegConfidenceLevel;
  if (bRegShowBoth) {
    if (!bUsePriorProbabilities) return StringPrintf("ME(black) and TP(blue) regularization P = %.2f", p);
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

std::string ContinuousRow() {
  std::string row;
  if (bCsInvariantD)
    row = StringPrintf("D = %f        ", D(xInvariantD));
  else if (bCMInvariantD)
    row = StringPrintf("D = %f        ", D(xFrictionalRatio));
  else if (bCsBimodalFf0 || bCsBimodalFf0PlusDiscrete)
    row = StringPrintf("frict ratio = %f, except when s is within [%.2f,%.2f]: ff0 = %f", D(xFrictionalRatio),
                       D(xBimodalSLow), D(xBimodalSHigh), D(xFf0Second));
  else if (bCsPlusNonidealDiscrete)
    row = StringPrintf("frict ratio = %f, log10ks = %f, log10kd = %f        ", D(xFrictionalRatio),
                       D(xLog10Ks), D(xLog10Kd));
  else if (bCsff0 || bCsff0PlusDiscrete)
    row = StringPrintf("s min = %f, s max = %f, #s-values = %d        ", D(MCDsmin), D(MCDsmax),
                       nMCDGridPoints);
  else if (bCsWormlikeChain)
    row = StringPrintf(
        "persistence length = %.2f nm, dehydr. cross-section = %.2f nm^2, Monomer Mw = %.0f Da, hydration = "
        "%.2f, vbar = %.4f     ",
        D(xWlcPersistenceLength), D(xWlcCrossSection), D(xWlcMonomerMw), D(xWlcHydration), D(VBAR));
  else if (bCsScalingLaw || bFMScalingLaw)
    row = StringPrintf("Ks = %.3e 1/S, bs = %.3f          ", D(xScalingKs), D(xScalingBs));
  else if (bCsFixFf0FloatVbar)
    row = StringPrintf("frict ratio = %f, vbar = %.4f     ", D(xFrictionalRatio), D(VBAR));
  else
    row = StringPrintf("frict ratio = %f        ", D(xFrictionalRatio));
  if (ModelHas(ModelProperty::DiscreteSpeciesInFitInfo))
    row += StringPrintf(" - [s1 = %.3f, M1 = %.3f]", D(xDiscreteS), D(xDiscreteM));
  return row;
}

}  // namespace

bool ComposeContinuousFitInfoRows(std::string& r70, std::string& r90, std::string& r110) {
  if (bCsff0 || bCsff0PlusDiscrete) {
    r70 =
        StringPrintf("ff0 min = %f, ff0 max = %f, nff0 = %f        ", D(ff0min), D(ff0max), D(ff0resolution));
    r90 = ContinuousRow();
    r110.clear();
    return true;
  }
  if (bBoundaryAnalysis || bLsGStar || bLsGStarPlusDiscrete) {
    r70.clear(), r90.clear(), r110.clear();
    return true;
  }
  if (!bContinuousModel) return false;
  r70 = RegularizationRow();
  r90 = ContinuousRow();
  r110.clear();
  return true;
}
