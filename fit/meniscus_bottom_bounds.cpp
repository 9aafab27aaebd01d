#include "fit/meniscus_bottom_bounds.h"

#include "fit/globals.h"
#include "scandata/globals.h"

namespace {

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
  if (MAXMENISCUS >= FitLeftLim) MAXMENISCUS = Offset(FitLeftLim, -0.001);
  if (MINBOTTOM <= FitRightLim) MINBOTTOM = Offset(FitRightLim, 0.001);
}
