// The local quadratic model of the continuous fit's polish against functions whose least value is
// known in closed form: quadratics with cross terms (the model is exact, so its step lands on the
// minimum), a quartic bowl (the step approaches the minimum as the radius closes in), and the
// cases where no step may be taken (a saddle, too few or degenerate points).

#include "distrib/conti_fit_local_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using Function = std::function<double(const std::vector<double>&)>;

// f at the points of a regular lattice of (2 k + 1)^n points around centre, spacing h (in units
// of scale), 1-based coordinates.
std::vector<EvaluatedPoint> Lattice(const Function& f, const std::vector<float>& centre,
                                    const std::vector<double>& scale, double h, int k) {
  const int n = static_cast<int>(centre.size()) - 1;
  std::vector<EvaluatedPoint> points;
  std::vector<int> index(static_cast<std::size_t>(n) + 1, -k);
  for (;;) {
    EvaluatedPoint p;
    p.x = centre;
    std::vector<double> x(static_cast<std::size_t>(n) + 1, 0.0);
    for (int i = 1; i <= n; ++i) {
      p.x[static_cast<std::size_t>(i)] =
          static_cast<float>(centre[static_cast<std::size_t>(i)] +
                             index[static_cast<std::size_t>(i)] * h * scale[static_cast<std::size_t>(i)]);
      x[static_cast<std::size_t>(i)] = p.x[static_cast<std::size_t>(i)];
    }
    p.value = static_cast<float>(f(x));
    points.push_back(p);
    int i = 1;
    while (i <= n && ++index[static_cast<std::size_t>(i)] > k) index[static_cast<std::size_t>(i++)] = -k;
    if (i > n) break;
  }
  return points;
}

double Distance(const std::vector<float>& a, const std::vector<double>& b, const std::vector<double>& scale) {
  double d2 = 0;
  for (std::size_t i = 1; i < a.size(); ++i)
    if (scale[i] > 0) d2 += std::pow((a[i] - b[i]) / scale[i], 2);
  return std::sqrt(d2);
}

TEST(ContiFitLocalModel, CoefficientCountsOfAQuadratic) {
  EXPECT_EQ(QuadraticCoefficientCount(1), 3);
  EXPECT_EQ(QuadraticCoefficientCount(2), 6);
  EXPECT_EQ(QuadraticCoefficientCount(3), 10);
}

// A quadratic bowl with a tilted, elongated valley (the trade-off of f/f0 against the meniscus),
// in the coordinates' own units (f/f0 about 1.2, meniscus about 6 cm): the model is exact, and
// its step from an off-centre point lands on the closed-form minimum when the radius allows.
TEST(ContiFitLocalModel, TheStepOfAQuadraticLandsOnItsMinimum) {
  struct Case {
    std::vector<double> minimum;  // 1-based
    std::vector<double> scale;
    std::vector<float> from;
  };
  const std::vector<Case> cases = {
      {{0, 1.2, 6.0}, {0, 0.12, 0.006}, {0, 1.23f, 6.004f}},
      {{0, 1.05, 5.99}, {0, 0.1, 0.006}, {0, 1.0f, 5.985f}},
      {{0, 1.2, 6.0, 7.2}, {0, 0.12, 0.006, 0.0072}, {0, 1.21f, 6.002f, 7.199f}},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.minimum.size()) - 1;
    // f = 0.004 + sum over i, j of a_ij u_i u_j, u = (x - minimum) / scale; a positive definite
    // with strong coupling of neighbours.
    const Function f = [&c, n](const std::vector<double>& x) {
      double sum = 0.004;
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
          const double ui = (x[static_cast<std::size_t>(i)] - c.minimum[static_cast<std::size_t>(i)]) /
                            c.scale[static_cast<std::size_t>(i)];
          const double uj = (x[static_cast<std::size_t>(j)] - c.minimum[static_cast<std::size_t>(j)]) /
                            c.scale[static_cast<std::size_t>(j)];
          const double a = i == j ? 1e-3 * i : (std::abs(i - j) == 1 ? 0.8e-3 : 0.0);
          sum += a * ui * uj;
        }
      return sum;
    };
    const std::vector<EvaluatedPoint> points = Lattice(f, c.from, c.scale, 0.05, 1);
    const LocalModelStep step = LocalQuadraticStep(points, c.from, c.scale, 10.0);
    ASSERT_TRUE(step.ok) << n << " coordinates";
    // Float coordinates and values: the model's least value to a few float roundings.
    EXPECT_LT(Distance(step.point, c.minimum, c.scale), 2e-3) << n << " coordinates";
    const double expected = f([&] {
                              std::vector<double> x(c.from.begin(), c.from.end());
                              return x;
                            }()) -
                            0.004;
    EXPECT_NEAR(step.predictedDecrease, expected, 1e-3 * expected) << n << " coordinates";
    // The same model with a short radius: the step goes that far toward the minimum, no farther.
    const LocalModelStep shortStep = LocalQuadraticStep(points, c.from, c.scale, 0.1);
    ASSERT_TRUE(shortStep.ok);
    EXPECT_NEAR(shortStep.stepLength, 0.1, 1e-9);
    std::vector<double> from(c.from.begin(), c.from.end());
    EXPECT_NEAR(Distance(shortStep.point, from, c.scale), 0.1, 1e-4);
    std::vector<double> reached(shortStep.point.begin(), shortStep.point.end());
    EXPECT_LT(f(reached), f(from));
  }
}

// A bowl with cubic and quartic terms (bounded below: the quartic ones outgrow the cubic one): a
// model is only approximate there (on a wide lattice the cubic term reads as a slope, which moves
// its least value), and the steps of models fitted around each point reached, on a lattice as
// wide as the last step, close in on the true minimum (found here by a fine scan of the function).
TEST(ContiFitLocalModel, StepsOfShrinkingModelsCloseInOnTheMinimumOfAQuartic) {
  const std::vector<double> scale = {0, 0.12, 0.006};
  const auto value = [](double u, double v) {
    return 0.004 + 1e-3 * (u * u + v * v + u * v + std::pow(u, 4) + std::pow(v, 4)) + 3e-4 * std::pow(u, 3);
  };
  const Function f = [&](const std::vector<double>& x) {
    return value((x[1] - 1.2) / 0.12, (x[2] - 6.0) / 0.006);
  };
  // The minimum by a scan of the function in double precision, to 1e-4 of the scale.
  double bu = 0, bv = 0;
  for (double h = 0.1; h >= 1e-4; h /= 10) {
    const double cu = bu, cv = bv;
    for (int i = -20; i <= 20; ++i)
      for (int j = -20; j <= 20; ++j)
        if (value(cu + i * h, cv + j * h) < value(bu, bv)) {
          bu = cu + i * h;
          bv = cv + j * h;
        }
  }
  const std::vector<double> minimum = {0, 1.2 + 0.12 * bu, 6.0 + 0.006 * bv};
  std::vector<float> at = {0, 1.26f, 6.003f};
  double h = 0.2, miss = Distance(at, minimum, scale);
  const double first = miss;
  for (int step = 0; step < 6; ++step) {
    const LocalModelStep s = LocalQuadraticStep(Lattice(f, at, scale, h, 1), at, scale, 2 * h);
    ASSERT_TRUE(s.ok) << step;
    at = s.point;
    const double now = Distance(at, minimum, scale);
    miss = now;
    // Not narrower than float values resolve the bowl's rise (0.02 of the scale: 4e-7 of 0.004).
    h = std::max(s.stepLength, 0.02);
  }
  EXPECT_LT(miss, 2e-3 * first);
}

// A coordinate of scale 0 stays where it is, and points that lie elsewhere in it are not used.
TEST(ContiFitLocalModel, AHeldCoordinateNeverMoves) {
  const std::vector<double> minimum = {0, 1.2, 6.0}, scale = {0, 0.12, 0.0};
  const Function f = [&](const std::vector<double>& x) {
    return 0.004 + 1e-3 * std::pow((x[1] - minimum[1]) / 0.12, 2) + 1e-3 * std::pow(x[2] - 6.0, 2);
  };
  const std::vector<float> from = {0, 1.26f, 6.01f};
  std::vector<EvaluatedPoint> points = Lattice(f, from, {0, 0.12, 0.006}, 0.05, 1);
  const LocalModelStep step = LocalQuadraticStep(points, from, scale, 10.0);
  ASSERT_TRUE(step.ok);
  EXPECT_EQ(step.point[2], from[2]);
  EXPECT_NEAR(step.point[1], 1.2, 1e-4);
}

// No step: a saddle, fewer points than coefficients, or points on one line (which cannot tell
// the curvature across it).
TEST(ContiFitLocalModel, NoStepWhereTheModelIsNoBowl) {
  const std::vector<double> scale = {0, 0.12, 0.006};
  const std::vector<float> from = {0, 1.2f, 6.0f};
  const Function saddle = [](const std::vector<double>& x) {
    return 0.004 + 1e-3 * (std::pow((x[1] - 1.2) / 0.12, 2) - std::pow((x[2] - 6.0) / 0.006, 2));
  };
  EXPECT_FALSE(LocalQuadraticStep(Lattice(saddle, from, scale, 0.05, 1), from, scale, 10).ok);
  const Function bowl = [](const std::vector<double>& x) {
    return 0.004 + 1e-3 * (std::pow((x[1] - 1.1) / 0.12, 2) + std::pow((x[2] - 6.0) / 0.006, 2));
  };
  std::vector<EvaluatedPoint> few = Lattice(bowl, from, scale, 0.05, 1);
  few.resize(5);
  EXPECT_FALSE(LocalQuadraticStep(few, from, scale, 10).ok);
  std::vector<EvaluatedPoint> line;
  for (int k = -4; k <= 4; ++k) {
    EvaluatedPoint p;
    p.x = {0, 1.2f + 0.01f * k, 6.0f + 0.0005f * k};
    p.value = static_cast<float>(bowl({0, p.x[1], p.x[2]}));
    line.push_back(p);
  }
  EXPECT_FALSE(LocalQuadraticStep(line, from, scale, 10).ok);
  // Points beyond the radius do not count.
  EXPECT_FALSE(LocalQuadraticStep(Lattice(bowl, from, scale, 0.05, 1), from, scale, 0.01).ok);
}

// The stencil: 2 m axis points at h and m (m - 1) / 2 diagonal points at h, in scaled units; with
// the centre they determine the quadratic, whose step then lands on the bowl's minimum.
TEST(ContiFitLocalModel, TheStencilDeterminesTheQuadratic) {
  const std::vector<double> scale = {0, 0.12, 0.006, 0.0}, minimum = {0, 1.18, 6.001, 7.2};
  const std::vector<float> centre = {0, 1.2f, 6.0f, 7.2f};
  const std::vector<std::vector<float>> stencil = QuadraticStencil(centre, scale, 0.1);
  ASSERT_EQ(static_cast<int>(stencil.size()), QuadraticCoefficientCount(2) - 1);
  const Function bowl = [&](const std::vector<double>& x) {
    const double u = (x[1] - minimum[1]) / scale[1], v = (x[2] - minimum[2]) / scale[2];
    return 0.004 + 1e-3 * (u * u + 2 * v * v + 0.5 * u * v);
  };
  std::vector<EvaluatedPoint> points;
  auto add = [&](const std::vector<float>& x) {
    std::vector<double> xd(x.begin(), x.end());
    points.push_back({x, static_cast<float>(bowl(xd))});
  };
  add(centre);
  std::vector<double> c(centre.begin(), centre.end());
  for (const std::vector<float>& x : stencil) {
    EXPECT_NEAR(Distance(x, c, scale), 0.1, 1e-4);
    EXPECT_EQ(x[3], centre[3]);
    add(x);
  }
  const LocalModelStep step = LocalQuadraticStep(points, centre, scale, 10);
  ASSERT_TRUE(step.ok);
  EXPECT_LT(Distance(step.point, minimum, scale), 2e-3);
}

}  // namespace
