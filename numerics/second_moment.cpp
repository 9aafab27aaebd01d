#include "numerics/second_moment.h"

#include <cmath>

#include "numerics/cell_relations.h"

namespace {

bool Positive(double v) { return std::isfinite(v) && v > 0; }

// The last point below the meniscus among the first fitFirst points; 1 when there is none.
int StartPoint(const SecondMomentScan& scan, double meniscus) {
  int start = 1;
  for (int k = 1; k <= scan.fitFirst && k <= scan.points; ++k)
    if (scan.radius[k] < meniscus) start = k;
  return start;
}

// Sum over the trapezoids from the start point to the last fit point of f(c, r) r dr, with c and
// r the means of each trapezoid's ends.
template <class F>
double Integrate(const SecondMomentScan& scan, int start, F f) {
  double sum = 0;
  for (int k = start + 1; k <= scan.fitLast; ++k) {
    const double c = (static_cast<double>(scan.signal[k]) + scan.signal[k - 1]) / 2;
    const double r = (static_cast<double>(scan.radius[k]) + scan.radius[k - 1]) / 2;
    sum += f(c) * r * (static_cast<double>(scan.radius[k]) - scan.radius[k - 1]);
  }
  return sum;
}

// Mean signal of the points up to the last fit point within 0.1 cm of the right fit limit; 0 when
// there is none.
double Plateau(const SecondMomentScan& scan, double rightLimit) {
  double sum = 0;
  int n = 0;
  for (int k = 1; k <= scan.fitLast && k <= scan.points; ++k)
    if (scan.radius[k] > rightLimit - 0.1) sum += scan.signal[k], ++n;
  return n > 0 ? sum / n : 0.0;
}

// The radius of the step of height plateau with the same area inside the right fit limit; 0 when
// there is none.
double EquivalentBoundary(double rightLimit, double area, double plateau) {
  const double square = rightLimit * rightLimit - 2 * area / plateau;
  return Positive(square) ? std::sqrt(square) : 0.0;
}

int Fail(SecondMomentResult* out, int scan) {
  *out = SecondMomentResult{};
  out->failedScan = scan;
  return kMomentUndefined;
}

}  // namespace

int IntegrateSecondMoments(const std::vector<SecondMomentScan>& scans, const std::vector<int>& timeOrder,
                           double meniscus, double rightLimit, bool differential, SecondMomentResult* out) {
  *out = SecondMomentResult{};
  const int n = static_cast<int>(scans.size());
  if (n < (differential ? 2 : 1)) return kMomentTooFewScans;
  std::vector<int> start(n);
  std::vector<double> area(n), plateau(n), boundary(n);

  // Plateaus and equivalent boundaries as measured, and the loading concentration they imply.
  double loading = 0;
  for (int i = 0; i < n; ++i) {
    start[i] = StartPoint(scans[i], meniscus);
    area[i] = Integrate(scans[i], start[i], [](double c) { return c; });
    plateau[i] = Plateau(scans[i], rightLimit);
    if (!Positive(plateau[i])) return Fail(out, i);
    boundary[i] = EquivalentBoundary(rightLimit, area[i], plateau[i]);
    if (boundary[i] == 0) return Fail(out, i);
    loading += plateau[i] * boundary[i] * boundary[i] / (meniscus * meniscus);
  }
  loading /= n;

  // The plateaus that radial dilution gives at those boundaries, and the boundaries again.
  for (int i = 0; i < n; ++i) {
    for (int pass = 0; pass < 2; ++pass) {
      plateau[i] = loading * meniscus * meniscus / (boundary[i] * boundary[i]);
      boundary[i] = Positive(plateau[i]) ? EquivalentBoundary(rightLimit, area[i], plateau[i]) : 0.0;
      if (boundary[i] == 0) return Fail(out, i);
    }
  }

  // The second moment of each scan: the logarithm of its relative depletion.
  std::vector<double> s(n), concentration(n);
  for (int i = 0; i < n; ++i) {
    const double depleted = Integrate(scans[i], start[i], [loading](double c) { return loading - c; });
    const double argument = 1 - 2 * depleted / (loading * rightLimit * rightLimit);
    if (!Positive(argument)) return Fail(out, i);
    if (differential) {
      const double omega = AngularVelocity(scans[i].rpm);
      s[i] = -std::log(argument) / (2 * omega * omega) * 1e13;  // S s: s times the time
      concentration[i] = plateau[i];
    } else {
      const double seconds = -std::log(argument) / (2 * scans[i].w2t);
      concentration[i] = RadialDilutionAveragePlateau(scans[i].w2t * seconds) * loading;
      s[i] = seconds * 1e13;
    }
    if (!std::isfinite(s[i]) || !std::isfinite(concentration[i])) return Fail(out, i);
  }

  SecondMomentResult r;
  r.plateau = plateau;
  r.boundary = boundary;
  r.loadingConcentration = loading;
  r.s.assign(n, 0.0);
  if (differential) {
    for (int k = 0; k + 1 < n; ++k) {
      const int a = timeOrder[k], b = timeOrder[k + 1];
      const double dt = scans[b].time - scans[a].time;
      if (dt == 0) return Fail(out, b);
      r.s[a] = (s[b] - s[a]) / dt;
      if (!std::isfinite(r.s[a])) return Fail(out, b);
      r.tableTime.push_back(scans[a].time);
      r.tableS.push_back(r.s[a]);
    }
  } else {
    r.s = s;
    for (int k = 0; k < n; ++k) {
      r.tableTime.push_back(scans[timeOrder[k]].time);
      r.tableS.push_back(s[timeOrder[k]]);
    }
  }
  for (double v : r.tableS) r.sw += v;
  r.sw /= static_cast<double>(r.tableS.size());
  for (double c : concentration) r.meanConcentration += c;
  r.meanConcentration /= n;
  *out = std::move(r);
  return kMomentOk;
}
