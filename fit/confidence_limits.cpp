// Confidence limits of s and of M (or D) of component 1 by refits at trial values.

#include <cmath>
#include <vector>

#include "fit/error_surfaces.h"
#include "fit/globals.h"
#include "fit/held_parameter.h"
#include "fit/rmsd.h"
#include "numerics/statistics.h"

namespace {

constexpr float kBand = 1e-6f;          // half width of the band around the critical rmsd
constexpr float kSmallestStep = 1e-4f;  // of the test interval: the limit is then located
constexpr int kMaxRefitsPerSide = 500;

struct SideResult {
  LimitSearchEnd end;
  float limit;
};

// The refit at the held value, how it ended the search if it did.
bool RefitEnds(float r, LimitSearchEnd& end) {
  if (r == -1) {
    end = LimitSearchEnd::kStopped;
    return true;
  }
  if (std::isnan(r)) {
    end = LimitSearchEnd::kNoFiniteRmsd;
    return true;
  }
  if (r == 0) {
    end = LimitSearchEnd::kRefused;
    return true;
  }
  return false;
}

// One side (direction +1 upper, -1 lower) from the best-fit value v: the trial value moves by
// steps of the test interval until the refit rmsd has passed the critical rmsd c, then brackets it
// by halving the step at each crossing.
SideResult SearchSide(const HeldParameter& held, float v, float h, float c, float tolerance, int direction,
                      int& refits) {
  LimitSearchEnd end = LimitSearchEnd::kFound;
  float r = pfnRefitForErrorSurface(tolerance);
  ++refits;
  if (RefitEnds(r, end)) return {end, 0};
  bool over = r > c - kBand;
  float step = over ? -direction * h / 2 : direction * h;
  float x = v + direction * h + step;
  float last = v;
  int sideRefits = 1;
  while (r >= c + kBand || r <= c - kBand) {
    if (std::fabs(step) < kSmallestStep * h) break;
    if (sideRefits >= kMaxRefitsPerSide) return {LimitSearchEnd::kNotFound, 0};
    held.Apply(x);
    last = x;
    r = pfnRefitForErrorSurface(tolerance);
    ++refits;
    ++sideRefits;
    if (RefitEnds(r, end)) return {end, 0};
    if (r < c + kBand && over) step = -step / 2;
    if (r > c + kBand && !over) step = -step / 2;
    over = r > c - kBand;
    x += step;
  }
  return {LimitSearchEnd::kFound, last};
}

ConfidenceSearch SearchBothSides(const HeldParameter& held, float h, float c, float* lower, float* upper) {
  ConfidenceSearch result;
  const float tolerance = xFitTolerance;  // every refit of the search at the tolerance it started with
  const std::vector<float> kept(pFitParams + 1, pFitParams + nFitParams + 1);
  auto restore = [&] { std::copy(kept.begin(), kept.end(), pFitParams + 1); };
  held.Hold();
  CalculateRmsd();
  const float v = kept[held.entry - 1];

  const SideResult up = SearchSide(held, v, h, c, tolerance, +1, result.refits);
  result.upper = up.end;
  if (up.end == LimitSearchEnd::kFound) *upper = up.limit;
  if (up.end == LimitSearchEnd::kFound || up.end == LimitSearchEnd::kNotFound) {
    restore();
    held.SetModelValue(v);
    const SideResult down = SearchSide(held, v, h, c, tolerance, -1, result.refits);
    result.lower = down.end;
    if (down.end == LimitSearchEnd::kFound) *lower = down.limit;
  }
  restore();
  FitRun().bAbortFit = 0;
  return result;
}

}  // namespace

ConfidenceSearch ConfidenceLimitsS(float h, float c, float* lower, float* upper) {
  return SearchBothSides(HeldParameter::SOfComponent1(), h, c, lower, upper);
}

ConfidenceSearch ConfidenceLimitsM(float h, float c, float* lower, float* upper) {
  return SearchBothSides(HeldParameter::MOrDOfComponent1(), h, c, lower, upper);
}

float CriticalRmsd(float rmsd, float level, long nPoints) {
  if (nPoints <= 1) return 0;
  const double n = static_cast<double>(nPoints);
  int status = kStatOk;
  const double f = FStatFromConfidence(level, n - 1, n, &status);
  if (status != kStatOk || f <= 0) return 0;
  return static_cast<float>(rmsd * std::sqrt(f * n / (n - 1)));
}
