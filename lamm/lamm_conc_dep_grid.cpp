// The resolved static grid of the concentration-dependent engine: the narrowest features of its
// solution are those of the largest s/D its rule reaches, which is where the grid must resolve
// the boundary, the depleted layer at the meniscus and the pile-up at the bottom.

#include <algorithm>
#include <cmath>

#include "lamm/lamm_ideal.h"

namespace {

// The pile-up reaches many times the loading; the rule is looked at up to this multiple of it.
constexpr double kPileUpRange = 20;
constexpr int kSamples = 60;
// Points per width relative to the ideal species' grid: a solute whose s falls with concentration
// sharpens its own boundary and piles up less steeply than diffusion alone would allow, and the
// error that the engine's predictor-corrector leaves at the bottom falls only with both the
// spacing and the step (the engine halves its step targets on this grid).
constexpr double kConcDepFineness = 2;

}  // namespace

int CLammIdeal::ResolveConcDepGrid() {
  double ks = std::pow(10.0, static_cast<double>(CLxLog10Ks));
  double kd = std::pow(10.0, static_cast<double>(CLxLog10Kd));
  if (!CLbKsNegative) ks = -ks;
  if (!CLbKdNegative) kd = -kd;
  const double scale = CLxNonIdealScale != 0 ? CLxNonIdealScale : 1.0;
  ks /= scale;
  kd /= scale;
  const bool multi = CLbMultiComponent && CLnComponents > 0;
  // The species' s0 and D0, and the concentration their factors follow (the unweighted total
  // for several species).
  double c0 = 0, sRef = 0, dOverSRef = 0;
  if (multi) {
    for (int k = 1; k <= CLnComponents; ++k) {
      c0 += std::fabs(CLpComponentC0[k]);
      const double s = CLpComponentS[k], D = CLpComponentD[k];
      if (std::fabs(s) > std::fabs(sRef)) sRef = s;
      if (s != 0 && D > 0 && (dOverSRef == 0 || D / std::fabs(s) < dOverSRef)) dOverSRef = D / std::fabs(s);
    }
  } else {
    c0 = std::fabs(CLxConcDepC0 > 0 ? CLxConcDepC0 : CLxC0);
    sRef = CLxConcDepS;
    if (sRef != 0 && CLxConcDepD > 0) dOverSRef = CLxConcDepD / std::fabs(sRef);
  }
  if (sRef == 0 || !(dOverSRef > 0) || !(c0 > 0)) return 0;
  double fsMax = 0, ratioMin = 0;
  for (int k = 0; k <= kSamples; ++k) {
    const double c = k == 0 ? 0.0 : c0 * 1e-4 * std::pow(kPileUpRange / 1e-4, (k - 1.0) / (kSamples - 1));
    double fs = 1 - ks * c, fd = 1 + kd * c;
    if (multi) {
      fs = std::max(0.0, fs);
      fd = std::max(0.0, fd);
    }
    // Beyond the concentration that stops sedimentation (or diffusion) the rule leaves the
    // solution; what lies there is not a feature to resolve.
    if (!(fs > 0) || !(fd > 0)) break;
    fsMax = std::max(fsMax, fs);
    if (ratioMin == 0 || fd / fs < ratioMin) ratioMin = fd / fs;
  }
  if (!(fsMax > 0) || !(ratioMin > 0)) return 0;
  SpeciesGridSettings p;
  p.m = CLxMeniscus;
  p.b = CLxBottom;
  p.s = sRef * fsMax;
  p.D = dOverSRef * ratioMin * std::fabs(p.s);
  const double omega = CLxPlateauRpm * 2 * PI / 60.0;
  p.w2s = omega * omega * p.s * 1e-13;
  p.tShift = CLbAccelerating ? 2.0 / 3.0 * CLxAccelDuration : 0.0;
  p.tFirst = std::max(1.0, ScanOutputTime(1) - CLxStartTime);
  p.tLast = std::max(p.tFirst, ScanOutputTime(CLnScans) - CLxStartTime);
  p.pointsPerWidth = kConcDepFineness * CLxMaxDcPerC;
  // The pile-up of a concentration-dependent solute is always resolved: back-diffusion is never
  // shut off in this engine.
  p.pileUp = true;
  p.leftFit = CLxLeftFitLimit > p.m && CLxLeftFitLimit < p.b ? CLxLeftFitLimit : p.m;
  p.rightFit = CLxRightFitLimit > p.m && CLxRightFitLimit < p.b ? CLxRightFitLimit : p.b;
  if (!(p.w2s != 0) || !(p.b > p.m) || CLnScans < 1) return 0;
  CLxGridScales = ResolvedGridScalesOf(p);
  return ResolveStaticGrid();
}
