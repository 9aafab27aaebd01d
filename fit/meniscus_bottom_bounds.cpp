/*
 * Centres all four bounds on the current Meniscus and Bottom, then corrects only the two that can
 * run into the fit range, MAXMENISCUS and MINBOTTOM, through the same test and repair pairs that
 * other callers use.
 */
#include "fit/meniscus_bottom_bounds.h"

#include "fit/globals.h"
#include "scandata/globals.h"

namespace {

constexpr double kBoundClearance = 0.001;  // cm

float Offset(float value, double delta) { return static_cast<float>(static_cast<double>(value) + delta); }

}  // namespace

void SetAutoMeniscusBottomLimits() {
  if (bUserMeniscusBottomLimits) return;
  const double meniscusRange = bFluorescenceData ? 0.1 : 0.02;
  const double bottomRange = bFluorescenceData ? 0.1 : 0.05;
  MAXMENISCUS = Offset(Meniscus, meniscusRange);
  MINMENISCUS = Offset(Meniscus, -meniscusRange);
  MAXBOTTOM = Offset(Bottom, bottomRange);
  MINBOTTOM = Offset(Bottom, -bottomRange);
  // Needs the bounds assigned above. Without fluorescence, Meniscus 6.00 gives MAXMENISCUS 6.02;
  // with FitLeftLim 6.01 that lies beyond the limit and becomes 6.009.
  if (MaxMeniscusBeyondLeftLimit()) MAXMENISCUS = MaxMeniscusBelowLeftLimit();
  if (MinBottomInsideRightLimit()) MINBOTTOM = MinBottomBeyondRightLimit();
}

bool MaxMeniscusBeyondLeftLimit() { return FitLeftLim > 0 && MAXMENISCUS > 0 && MAXMENISCUS > FitLeftLim; }
float MaxMeniscusBelowLeftLimit() { return Offset(FitLeftLim, -kBoundClearance); }
bool MinBottomInsideRightLimit() { return FitRightLim > 0 && MINBOTTOM > 0 && MINBOTTOM < FitRightLim; }
float MinBottomBeyondRightLimit() { return Offset(FitRightLim, kBoundClearance); }
