#include "lamm/moving_hat_grid.h"

#include <algorithm>
#include <cmath>

namespace {

// The pile-up's error per (spacing/length)^2 and unit excess when it has settled, and how much
// more a pile-up still forming loses per L^2/(D t); fitted to the engine's errors against the
// converged solution from 0.5 to 100 S, 15000 to 60000 rpm, 0.3 to 1.2 cm columns.
constexpr double kPileUpErrorFactor = 0.09, kYoungPileUpFactor = 2.5;
// The error the pile-up's spacing aims at, at six points per width.
constexpr double kPileUpTargetError = 7e-4;
// The amount: the whole-period steps average the mass entries of the end elements, and a run
// drifts by about 0.011 (h/L)^1.6 of the solute it piles up at the end.  Spacings of at most
// 0.29 L (where all of it piles up) keep that below 1.5e-3 of the loading.
constexpr double kPileUpAmountSpacing = 0.29, kPileUpAmountPower = 1.6;
// The depleted layer at the starting end, D/(omega^2 s r): while the boundary is still narrower
// than a cell it crosses h/layer cells; beyond about a dozen the start leaves its mark on the
// boundary at the first scan.
constexpr double kLayerSpacing = 12;
constexpr double kReferencePointsPerWidth = 6;

}  // namespace

double MovingHatGridPoints(const ResolvedGridScales& g, double fitLimit) {
  if (!(g.w2s > 0) || !(g.D > 0) || !(g.b > g.m)) return 0;
  const double logSpan = std::log(g.b / g.m);
  // The boundary at the first scan, where it has travelled from its starting end.
  const double t1 = g.tFirst;
  const double width = std::sqrt(g.D * t1);
  const double travel = std::exp(g.w2s * std::max(0.0, t1 - g.tShift));
  const double boundary = g.flotation ? g.b / travel : g.m * travel;
  double pointsPerLogR = boundary * g.pointsPerWidth / width;
  const double scale = kReferencePointsPerWidth / g.pointsPerWidth;
  if (g.depletedLayer > 0) {
    const double start = g.flotation ? g.b : g.m;
    pointsPerLogR = std::max(pointsPerLogR, start / (kLayerSpacing * scale * g.depletedLayer));
  }

  if (g.pileUpLength > 0) {
    const double end = g.flotation ? g.m : g.b;
    const double length = g.D / (g.w2s * end);
    const double distance = std::max(0.0, g.flotation ? fitLimit - g.m : g.b - fitLimit);
    const double t = std::max(1.0, g.tLast - g.tShift);
    // The solute that has reached the end by the last scan, per unit area at the end: for the
    // pile-up's value, the flux of the plateau at the loading for the time of the run; for its
    // amount, what the diluted (concentrated, in flotation) plateau has left behind the boundary,
    // end (1 - exp(-2 omega^2 s t))/2.  At most all of the column.
    const double column = (g.b * g.b - g.m * g.m) / (2 * end);
    const double delivered = std::min(g.w2s * end * t, column);
    const double piled =
        std::min(0.5 * end * std::fabs(std::expm1((g.flotation ? 2 : -2) * g.w2s * t)), column);
    const double excess = delivered / length * std::exp(-distance / length);
    const double factor = kPileUpErrorFactor * (1 + kYoungPileUpFactor * length * length / (g.D * t));
    double spacing = kPileUpAmountSpacing * length * scale * std::pow(column / piled, 1 / kPileUpAmountPower);
    if (excess > 0)
      spacing = std::min(spacing, length * scale * std::sqrt(kPileUpTargetError / (factor * excess)));
    pointsPerLogR = std::max(pointsPerLogR, end / spacing);
  }
  return 1 + std::ceil(logSpan * pointsPerLogR);
}
