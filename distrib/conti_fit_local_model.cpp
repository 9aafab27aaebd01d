#include "distrib/conti_fit_local_model.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

namespace {

// Cholesky factor of the symmetric m x m matrix a (row-major) in place (lower triangle); false
// when a pivot is not positive relative to the diagonal it came from.
bool Cholesky(std::vector<double>& a, int m) {
  for (int j = 0; j < m; ++j) {
    const double diagonal = a[static_cast<std::size_t>(j * m + j)];
    double d = diagonal;
    for (int k = 0; k < j; ++k)
      d -= a[static_cast<std::size_t>(j * m + k)] * a[static_cast<std::size_t>(j * m + k)];
    if (!(d > 1e-10 * std::fabs(diagonal)) || !(d > 0)) return false;
    d = std::sqrt(d);
    a[static_cast<std::size_t>(j * m + j)] = d;
    for (int i = j + 1; i < m; ++i) {
      double s = a[static_cast<std::size_t>(i * m + j)];
      for (int k = 0; k < j; ++k)
        s -= a[static_cast<std::size_t>(i * m + k)] * a[static_cast<std::size_t>(j * m + k)];
      a[static_cast<std::size_t>(i * m + j)] = s / d;
    }
  }
  return true;
}

// Solves L L^T x = b with the factor of Cholesky; b is overwritten by x.
void CholeskySolve(const std::vector<double>& l, int m, std::vector<double>& b) {
  for (int i = 0; i < m; ++i) {
    double s = b[static_cast<std::size_t>(i)];
    for (int k = 0; k < i; ++k) s -= l[static_cast<std::size_t>(i * m + k)] * b[static_cast<std::size_t>(k)];
    b[static_cast<std::size_t>(i)] = s / l[static_cast<std::size_t>(i * m + i)];
  }
  for (int i = m - 1; i >= 0; --i) {
    double s = b[static_cast<std::size_t>(i)];
    for (int k = i + 1; k < m; ++k)
      s -= l[static_cast<std::size_t>(k * m + i)] * b[static_cast<std::size_t>(k)];
    b[static_cast<std::size_t>(i)] = s / l[static_cast<std::size_t>(i * m + i)];
  }
}

// The basis of the quadratic at scaled offset d (m entries): 1, d_j, d_j^2 / 2, d_j d_k (j < k).
void Basis(const std::vector<double>& d, int m, std::vector<double>& row) {
  std::size_t c = 0;
  row[c++] = 1;
  for (int j = 0; j < m; ++j) row[c++] = d[static_cast<std::size_t>(j)];
  for (int j = 0; j < m; ++j)
    for (int k = j; k < m; ++k)
      row[c++] = j == k ? 0.5 * d[static_cast<std::size_t>(j)] * d[static_cast<std::size_t>(j)]
                        : d[static_cast<std::size_t>(j)] * d[static_cast<std::size_t>(k)];
}

}  // namespace

int QuadraticCoefficientCount(int m) { return 1 + m + m * (m + 1) / 2; }

LocalModelStep LocalQuadraticStep(const std::vector<EvaluatedPoint>& points, const std::vector<float>& best,
                                  const std::vector<double>& scale, double radius) {
  LocalModelStep out;
  const int n = static_cast<int>(best.size()) - 1;
  std::vector<int> moving;
  for (int i = 1; i <= n; ++i)
    if (scale[static_cast<std::size_t>(i)] > 0) moving.push_back(i);
  const int m = static_cast<int>(moving.size());
  if (m < 1) return out;
  const int q = QuadraticCoefficientCount(m);
  // Every usable point: finite value and coordinates; its scaled offset from best.
  struct Near {
    double distance;
    std::size_t index;
  };
  std::vector<Near> near;
  for (std::size_t p = 0; p < points.size(); ++p) {
    const EvaluatedPoint& e = points[p];
    if (!std::isfinite(e.value) || static_cast<int>(e.x.size()) != n + 1) continue;
    double d2 = 0;
    bool finite = true;
    for (int i : moving) {
      const double d =
          (static_cast<double>(e.x[static_cast<std::size_t>(i)]) - best[static_cast<std::size_t>(i)]) /
          scale[static_cast<std::size_t>(i)];
      finite = finite && std::isfinite(d);
      d2 += d * d;
    }
    // A point off in a held coordinate lies on another slice of the bowl.
    for (int i = 1; i <= n; ++i)
      if (!(scale[static_cast<std::size_t>(i)] > 0) &&
          e.x[static_cast<std::size_t>(i)] != best[static_cast<std::size_t>(i)])
        finite = false;
    if (finite) near.push_back({std::sqrt(d2), p});
  }
  // Only the points within the radius: farther ones see the bowl's higher terms, which would pull
  // the least value of the quadratic away from the bowl's own.
  std::size_t k = 0;
  double reach = 0;
  for (const Near& nb : near)
    if (nb.distance <= radius) {
      near[k++] = nb;
      reach = std::max(reach, nb.distance);
    }
  near.resize(k);
  if (static_cast<int>(k) < q || !(reach > 0)) return out;
  out.reach = reach;
  // Offsets in units of the reach (entries within [-1, 1]) and values relative to the first
  // point's, so that the normal equations of the least squares stay well scaled.
  const double y0 = points[near.front().index].value;
  const double yScale = std::fabs(y0) > 0 ? std::fabs(y0) : 1.0;
  std::vector<double> ata(static_cast<std::size_t>(q * q), 0.0), atb(static_cast<std::size_t>(q), 0.0);
  std::vector<double> d(static_cast<std::size_t>(m)), row(static_cast<std::size_t>(q));
  for (const Near& nb : near) {
    const EvaluatedPoint& e = points[nb.index];
    for (int j = 0; j < m; ++j) {
      const int i = moving[static_cast<std::size_t>(j)];
      d[static_cast<std::size_t>(j)] =
          (static_cast<double>(e.x[static_cast<std::size_t>(i)]) - best[static_cast<std::size_t>(i)]) /
          (scale[static_cast<std::size_t>(i)] * reach);
    }
    Basis(d, m, row);
    const double y = (static_cast<double>(e.value) - y0) / yScale;
    for (int a = 0; a < q; ++a) {
      atb[static_cast<std::size_t>(a)] += row[static_cast<std::size_t>(a)] * y;
      for (int b = 0; b < q; ++b)
        ata[static_cast<std::size_t>(a * q + b)] +=
            row[static_cast<std::size_t>(a)] * row[static_cast<std::size_t>(b)];
    }
  }
  if (!Cholesky(ata, q)) return out;
  CholeskySolve(ata, q, atb);
  // Gradient g and curvature H of the model at best (in units of the reach).
  std::vector<double> g(static_cast<std::size_t>(m)), h(static_cast<std::size_t>(m * m));
  std::size_t c = 1;
  for (int j = 0; j < m; ++j) g[static_cast<std::size_t>(j)] = atb[c++];
  for (int j = 0; j < m; ++j)
    for (int l = j; l < m; ++l) {
      h[static_cast<std::size_t>(j * m + l)] = h[static_cast<std::size_t>(l * m + j)] = atb[c++];
    }
  std::vector<double> hl(h);
  if (!Cholesky(hl, m)) return out;
  std::vector<double> s(g);
  CholeskySolve(hl, m, s);
  for (double& v : s) v = -v;
  double length = std::sqrt(std::inner_product(s.begin(), s.end(), s.begin(), 0.0)) * reach;
  if (!std::isfinite(length)) return out;
  const double limit = radius;
  if (length > limit && length > 0) {
    const double shrink = limit / length;
    for (double& v : s) v *= shrink;
    length = limit;
  }
  // The model's decrease along the step: -(g.s + s.H.s / 2).
  double gs = 0, shs = 0;
  for (int j = 0; j < m; ++j) {
    gs += g[static_cast<std::size_t>(j)] * s[static_cast<std::size_t>(j)];
    for (int l = 0; l < m; ++l)
      shs += s[static_cast<std::size_t>(j)] * h[static_cast<std::size_t>(j * m + l)] *
             s[static_cast<std::size_t>(l)];
  }
  out.predictedDecrease = std::max(0.0, -(gs + 0.5 * shs) * yScale);
  out.point = best;
  for (int j = 0; j < m; ++j) {
    const int i = moving[static_cast<std::size_t>(j)];
    out.point[static_cast<std::size_t>(i)] =
        static_cast<float>(best[static_cast<std::size_t>(i)] +
                           s[static_cast<std::size_t>(j)] * reach * scale[static_cast<std::size_t>(i)]);
  }
  out.stepLength = length;
  out.ok = true;
  return out;
}

std::vector<std::vector<float>> QuadraticStencil(const std::vector<float>& best,
                                                 const std::vector<double>& scale, double h) {
  const int n = static_cast<int>(best.size()) - 1;
  std::vector<int> moving;
  for (int i = 1; i <= n; ++i)
    if (scale[static_cast<std::size_t>(i)] > 0) moving.push_back(i);
  std::vector<std::vector<float>> stencil;
  auto at = [&](int i, double d, std::vector<float>& x) {
    x[static_cast<std::size_t>(i)] =
        static_cast<float>(best[static_cast<std::size_t>(i)] + d * scale[static_cast<std::size_t>(i)]);
  };
  for (int i : moving)
    for (const double sign : {1.0, -1.0}) {
      std::vector<float> x(best);
      at(i, sign * h, x);
      stencil.push_back(std::move(x));
    }
  const double diagonal = h / std::sqrt(2.0);
  for (std::size_t a = 0; a < moving.size(); ++a)
    for (std::size_t b = a + 1; b < moving.size(); ++b) {
      std::vector<float> x(best);
      at(moving[a], diagonal, x);
      at(moving[b], diagonal, x);
      stencil.push_back(std::move(x));
    }
  return stencil;
}
