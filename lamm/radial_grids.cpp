#include "lamm/radial_grids.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "numerics/roots.h"

void BuildMovingFrameGrid(double m, double b, int n, bool flotation, double* r) {
  const double q = std::pow(b / m, 1.0 / (n - 1));
  r[1] = m;
  if (n > 2) r[2] = m * std::pow(b / m, (flotation ? 1.5 : 0.5) / (n - 1));
  for (int i = 3; i <= n - 1; ++i) r[i] = q * r[i - 1];
  r[n] = b;
}

void BuildCellCentredGrid(double m, double b, int n, double* r) {
  const float step = static_cast<float>((b - m) / n);
  for (int i = 1; i <= n; ++i) r[i] = static_cast<float>(m + (i - 0.5f) * step);
}

void BuildUniformGrid(double m, double b, int n, double* r) {
  // The uniform element formulas use the spacing (b - m)/(n - 1); only radii spaced exactly by it
  // keep the amount of solute to round-off.
  const double step = (b - m) / (n - 1);
  for (int i = 1; i <= n; ++i) r[i] = m + (i - 1) * step;
  r[n] = b;
}

int BuildTwoZoneGrid(double m, double b, double x, double h, int nMax, double* r) {
  double last = m;
  if (r) r[1] = m;
  bool uniform = true;
  for (int i = 2;; ++i) {
    double next;
    if (uniform) {
      next = static_cast<float>(m + (i - 1) * static_cast<float>(h));
      if (next > x) uniform = false;
    } else {
      next = last + h * std::sqrt((x / last) * ((last - m) / (x - m)));
    }
    if (next >= b || (nMax > 0 && i >= nMax)) {
      if (r) r[i] = b;
      return i;
    }
    if (r) r[i] = next;
    last = next;
  }
}

double GridGrowthResidualOf(double m, double b, double start, double firstStep, int steps, double g) {
  const double limit = b + 10.0 * (b - m);
  double r = start;
  double step = firstStep;
  for (int j = 0; j < steps && r <= limit; ++j) {
    step *= g;
    r += step;
  }
  return b - r;
}

bool RefineGridTowardBottom(double m, double b, int n, double x, double* grid, GridRefinement* refinement) {
  const double innerLimit = m + 0.1 * (b - m);
  double start = innerLimit;
  if (x > 10.0) {
    const double fraction = 1.0 - 10.0 / (x * b * b);
    if (fraction > 0.0) start = b * std::sqrt(fraction);
  }
  if (start < innerLimit) start = innerLimit;

  // Work on a copy: a grid that cannot be refined stays as it was.
  std::vector<double> r(grid, grid + n + 1);
  int k = n;
  for (int i = 2; i <= n; ++i) {
    r[i] = m + 1.1 * (r[i] - m);
    if (r[i] > start) {
      k = i;
      break;
    }
  }
  // The stretched part must leave room for at least one more point before the bottom.
  if (k >= n || r[k] >= b) return false;

  GridRefinement found;
  found.index = k;
  found.start = r[k];
  found.firstStep = r[k] - r[k - 1];
  auto residual = [&](double g) {
    return GridGrowthResidualOf(m, b, found.start, found.firstStep, n - k, g);
  };
  if (!(residual(0.0) > 0.0 && residual(10.0) < 0.0)) return false;
  int status = kRootOk;
  found.growth = zbrentBound(residual, 0.0, 10.0, 1e-6, &status);
  if (status != kRootOk || !(found.growth > 0.0)) return false;

  double step = found.firstStep;
  for (int i = k + 1; i <= n; ++i) {
    step *= found.growth;
    r[i] = r[i - 1] + step;
  }
  r[n] = b;
  for (int i = 2; i <= n; ++i)
    if (!(r[i] > r[i - 1])) return false;
  std::copy(r.begin() + 1, r.end(), grid + 1);
  if (refinement) *refinement = found;
  return true;
}

namespace {

// Growth of the spacing per unit distance away from the meniscus layer and the bottom pile-up.
constexpr double kGrading = 0.25;
// Extent of the bottom zone with the full resolution of the pile-up, in equilibrium lengths.
constexpr double kPileUpLengths = 10;
// Points per width of a band in a co-solute gradient, relative to the points per width.
constexpr double kBandFineness = 3;

}  // namespace

double ResolvedGridSpacing(const ResolvedGridScales& g, double r) {
  // Distances from the end where the boundary starts and from the end where the solute piles up.
  const double fromStart = std::max(0.0, g.flotation ? g.b - r : r - g.m);
  const double fromPile = std::max(0.0, g.flotation ? r - g.m : g.b - r);
  double t = fromStart * fromStart / g.D;
  if (g.w2s > 0) t = std::min(t, std::log(g.flotation ? g.b / r : r / g.m) / g.w2s + g.tShift);
  t = std::clamp(t, g.tFirst, g.tLast);
  double h = std::sqrt(g.D * t) / g.pointsPerWidth;
  const double fineness = 5.0 / g.pointsPerWidth;
  if (g.depletedLayer > 0) h = std::min(h, (2 * g.depletedLayer + kGrading * fromStart) * fineness);
  if (g.pileUpLength > 0) {
    // The pile-up is sqrt(D t) thick at first, at most the equilibrium length; its tail falls off
    // with that length over kPileUpLengths of it.
    const double length = g.pileUpLength, early = std::min(length, std::sqrt(g.D * g.tFirst));
    const double growing = early + kGrading * std::max(0.0, fromPile - 3 * early);
    const double tail = length + kGrading * std::max(0.0, fromPile - kPileUpLengths * length);
    const double pileUp = fromPile <= g.pileUpFineReach ? g.pileUpFineness : 1.0;
    h = std::min(h, std::min(growing, tail) / (g.pointsPerWidth * pileUp));
  }
  if (g.bandWidth > 0) {
    const double w = g.bandWidth;
    const double away = std::max({0.0, g.bandFrom - 3 * w - r, r - g.bandTo - 3 * w});
    h = std::min(h, (w + kGrading * away) / (g.pointsPerWidth * kBandFineness));
  }
  return g.stretch * std::max(h, 1e-7 * (g.b - g.m));
}

namespace {

// The walk of BuildResolvedGrid, the points in the order walked (from the starting end).
void WalkResolvedGrid(const ResolvedGridScales& g, std::vector<double>& walked) {
  // The walk starts where the boundary starts, so that the finest spacing, in the depleted layer
  // there, is laid first and the rest follows it.
  const double dir = g.flotation ? -1.0 : 1.0, start = g.flotation ? g.b : g.m, end = g.flotation ? g.m : g.b;
  walked.clear();
  double x = start;
  walked.push_back(start);
  for (;;) {
    const double h = ResolvedGridSpacing(g, x);
    if (dir * (x + dir * 1.5 * h) >= dir * end) {
      // A point between keeps both last elements near h.
      if (dir * (x + dir * h) < dir * (end - dir * 0.25 * h)) walked.push_back(0.5 * (x + end));
      walked.push_back(end);
      return;
    }
    x += dir * h;
    walked.push_back(x);
  }
}

// Every field of the scales takes part in SameScales.
static_assert(sizeof(ResolvedGridScales) == 17 * sizeof(double),
              "a new field of the scales joins SameScales");

// Walks longer than this are not kept (a count that the caller then stretches to fewer points).
constexpr std::size_t kKeptWalk = 1 << 16;

bool SameScales(const ResolvedGridScales& a, const ResolvedGridScales& b) {
  auto same = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  return same(a.m, b.m) && same(a.b, b.b) && same(a.D, b.D) && same(a.w2s, b.w2s) &&
         a.flotation == b.flotation && same(a.tShift, b.tShift) && same(a.tFirst, b.tFirst) &&
         same(a.tLast, b.tLast) && same(a.pointsPerWidth, b.pointsPerWidth) &&
         same(a.pileUpLength, b.pileUpLength) && same(a.pileUpFineness, b.pileUpFineness) &&
         same(a.pileUpFineReach, b.pileUpFineReach) && same(a.depletedLayer, b.depletedLayer) &&
         same(a.stretch, b.stretch) && same(a.bandWidth, b.bandWidth) && same(a.bandFrom, b.bandFrom) &&
         same(a.bandTo, b.bandTo);
}

}  // namespace

int BuildResolvedGrid(const ResolvedGridScales& g, double* r) {
  // Callers count the points first and then build the grid of that count from the same scales:
  // the last walk of this thread is kept, so that the second call copies it instead of walking
  // again (a logarithm and a square root per point).  The radii are the walk's, the same bits.
  thread_local ResolvedGridScales lastScales;
  thread_local std::vector<double> walked;
  if (walked.empty() || !SameScales(lastScales, g)) {
    WalkResolvedGrid(g, walked);
    lastScales = g;
  }
  const int n = static_cast<int>(walked.size());
  // A flotation grid is walked from b down to m and written from r_n down to r_1.
  if (r) {
    for (int k = 1; k <= n; ++k) r[g.flotation ? n + 1 - k : k] = walked[k - 1];
  }
  if (walked.size() > kKeptWalk) std::vector<double>().swap(walked);
  return n;
}

namespace {

// The pile-up's tail at the right fit limit may be wrong by this much at the reference fineness
// (six points per sigma), its equilibrium value taken as its size; the pile-up gets at most five
// times the usual points per length for it.  Three were too few for small species in long runs
// at high speed (1 S at 60 000 rpm for 5 h: 1.2e-3 of the loading at the right fit limit).
constexpr double kPileUpTailError = 4e-4, kPileUpMaxFineness = 5;

}  // namespace

ResolvedGridScales ResolvedGridScalesOf(const SpeciesGridSettings& p) {
  ResolvedGridScales g;
  g.m = p.m;
  g.b = p.b;
  g.D = p.D;
  g.w2s = std::fabs(p.w2s);
  g.flotation = p.s < 0;
  g.tShift = p.tShift;
  g.tFirst = p.tFirst;
  g.tLast = p.tLast;
  g.pointsPerWidth = p.pointsPerWidth;
  if (g.w2s > 0) {
    // The boundary starts at the meniscus (flotation: at the bottom) and the solute piles up at the
    // other end.
    const double start = g.flotation ? g.b : g.m, pile = g.flotation ? g.m : g.b;
    g.depletedLayer = g.D / (g.w2s * start);
    if (p.pileUp && p.s != 0) {
      g.pileUpLength = g.D / (g.w2s * pile);
      // The tail of the pile-up reaches the fit limit on its side, |pile - r|/length lengths
      // away, at most with its equilibrium value c_eq(r)/c0.  Linear elements of h lengths shift
      // its decay by h^3/12 per element, a relative error of |pile - r|/length h^2/12 at r: the
      // pile-up gets the points per length that keep that below kPileUpTailError at the reference
      // fineness.
      const double r = g.flotation ? p.leftFit : p.rightFit, m = g.m, b = g.b;
      const double sigma = 1 / (2 * g.pileUpLength * pile), k = g.flotation ? -1.0 : 1.0;
      const double lengths = std::fabs(pile - r) / g.pileUpLength;
      const double equilibrium =
          sigma * (b * b - m * m) /
          (std::exp(k * sigma * (pile * pile - r * r)) - std::exp(k * sigma * (start * start - r * r)));
      const double fineness = std::sqrt(lengths * equilibrium / (12 * 36 * kPileUpTailError));
      g.pileUpFineness = std::clamp(std::isfinite(fineness) ? fineness : 1.0, 1.0, kPileUpMaxFineness);
      g.pileUpFineReach = std::fabs(pile - r) + 2 * g.pileUpLength;
    }
  }
  return g;
}

double MovingFrameGridPoints(const ResolvedGridScales& g) {
  // The moving grid's spacing at the boundary stays r (q - 1), q = (b/m)^(1/(n - 1)): it has to
  // resolve the boundary at the first scan and, where back-diffusion matters, the early pile-up
  // and the depleted layer at the starting end.
  if (g.w2s <= 0 || g.D <= 0 || !(g.b > g.m)) return 0;
  const double t = g.tFirst;
  const double width = std::sqrt(g.D * t);
  const double travel = std::exp(g.w2s * std::max(0.0, t - g.tShift));
  const double boundary = g.flotation ? g.b / travel : g.m * travel;
  double pointsPerLogR = boundary * g.pointsPerWidth / width;
  if (g.pileUpLength > 0) {
    const double early = std::min(g.pileUpLength, width);
    pointsPerLogR = std::max(pointsPerLogR, (g.flotation ? g.m : g.b) * g.pointsPerWidth / early);
  }
  const double layer = 2 * g.depletedLayer * 5 / g.pointsPerWidth;
  if (layer > 0) pointsPerLogR = std::max(pointsPerLogR, (g.flotation ? g.b : g.m) / layer);
  return 1 + std::ceil(std::log(g.b / g.m) * pointsPerLogR);
}
