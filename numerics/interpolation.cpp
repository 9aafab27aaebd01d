#include "numerics/interpolation.h"

#include <cmath>
#include <type_traits>

namespace {

// The mean of Y[first..first+9], accumulated in the precision of Y.
template <class YO>
YO MeanOfTen(const YO* Y, int first) {
  YO sum = 0;
  for (int i = first; i < first + 10; ++i) sum += Y[i];
  return sum * static_cast<YO>(0.1);
}

// XN and YN are the old curve's types, Xn and Yn the new grid's; Add adds instead of storing.
template <bool Add, class Xn, class Yn, class XO, class YO>
void Interpolate(int m, const Xn* x, Yn* y, int N, const XO* X, const YO* Y) {
  if (m < 5 || N < 5) return;
  if (x[m] < X[1] || X[N] < x[1]) return;
  if (x[5] > X[N - 4]) return;

  using W = std::common_type_t<Xn, XO, YO>;  // working precision
  auto put = [&](int c, W value) {
    if constexpr (Add)
      y[c] += static_cast<Yn>(value);
    else
      y[c] = static_cast<Yn>(value);
  };
  auto lerp = [&](int lo, int hi, Xn at) -> W {
    return static_cast<W>(Y[lo]) + (static_cast<W>(Y[hi]) - static_cast<W>(Y[lo])) *
                                       (static_cast<W>(at) - static_cast<W>(X[lo])) /
                                       (static_cast<W>(X[hi]) - static_cast<W>(X[lo]));
  };
  auto firstAbove = [&](Xn at, bool orEqual) {
    int d = 1;
    while (d < N && (orEqual ? X[d] < at : X[d] <= at)) ++d;
    return d;
  };

  int c, d;
  if (x[1] == X[1]) {
    put(1, static_cast<W>(Y[1]));
    c = 2;
    d = firstAbove(x[2], false);
  } else if (x[1] > X[1]) {
    c = 1;
    d = firstAbove(x[1], true);
  } else {
    c = 1;
    const float oneStepBefore = 2.0f * static_cast<float>(X[1]) - static_cast<float>(X[2]);
    if (static_cast<float>(x[1]) < oneStepBefore) {
      const W mean = N <= 10 ? static_cast<W>(Y[1]) : MeanOfTen(Y, 1);
      for (; c <= m && x[c] < X[1]; ++c) put(c, mean);
    } else {
      for (; c <= m && x[c] < X[1]; ++c) put(c, lerp(1, 2, x[c]));
    }
    d = firstAbove(x[c <= m ? c : m], false);
  }

  while (c <= m && d < N) {
    for (; c <= m && x[c] < X[d]; ++c) put(c, lerp(d - 1, d, x[c]));
    if (c > m) return;
    if (std::isnan(static_cast<double>(x[c]))) {
      ++c;  // a point without a place on the grid keeps its value
      continue;
    }
    while (d < N && X[d] <= x[c]) ++d;
  }
  if (c > m) return;

  for (; c <= m && x[c] <= X[N]; ++c) put(c, lerp(N - 1, N, x[c]));
  if (c > m) return;
  const float oneStepAfter = 2.0f * static_cast<float>(X[N]) - static_cast<float>(X[N - 1]);
  if (static_cast<float>(x[m]) > oneStepAfter) {
    const W mean = N <= 10 ? static_cast<W>(Y[N]) : MeanOfTen(Y, N - 9);
    for (; c <= m; ++c) put(c, mean);
  } else {
    for (; c <= m; ++c) put(c, lerp(N - 1, N, x[c]));
  }
}

}  // namespace

void InterpolateInsideDD(int m, const double* x, double* y, int N, const double* X, const double* Y) {
  if (m < 1 || N < 2) return;
  if (x[m] < X[1] || X[N] < x[1]) return;
  auto lerp = [&](int lo, int hi, double at) {
    return Y[lo] + (Y[hi] - Y[lo]) * (at - X[lo]) / (X[hi] - X[lo]);
  };
  int d = 2;
  while (d < N && X[d] <= x[1]) ++d;
  int c = 1;
  while (c <= m && x[c] < X[d - 1]) ++c;  // before the old range: left alone
  while (c <= m && d < N) {
    for (; c <= m && x[c] < X[d]; ++c) y[c] = lerp(d - 1, d, x[c]);
    if (c > m) return;
    while (d < N && X[d] <= x[c]) ++d;
  }
  for (; c <= m && x[c] <= X[N]; ++c) y[c] = lerp(N - 1, N, x[c]);
}

void InterpolateCurve(int m, const float* x, float* y, int N, const float* X, const float* Y) {
  Interpolate<false>(m, x, y, N, X, Y);
}
void InterpolateCurveFD(int m, const float* x, float* y, int N, const double* X, const double* Y) {
  Interpolate<false>(m, x, y, N, X, Y);
}
void AddInterpolatedCurveFD(int m, const float* x, float* y, int N, const double* X, const double* Y) {
  Interpolate<true>(m, x, y, N, X, Y);
}
void InterpolateCurveDF(int m, const double* x, double* y, int N, const float* X, const float* Y) {
  Interpolate<false>(m, x, y, N, X, Y);
}
void InterpolateCurveDD(int m, const double* x, double* y, int N, const double* X, const double* Y) {
  Interpolate<false>(m, x, y, N, X, Y);
}
