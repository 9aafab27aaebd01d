#pragma once
// A quadratic model of the continuous fit's rmsd around the best point found, fitted by least
// squares to the points the search has already evaluated nearest to it, and the step to the
// model's least value.  Near the end of a search the rmsd is a smooth bowl over the non-linear
// parameters (the unregularized non-negative solution's chi^2 varies smoothly with meniscus and
// f/f0), and every point the simplex evaluated on its way there describes the bowl: the model's
// least value is reached in a step or two, where a simplex at a tolerance of the noise needs
// dozens of evaluations to shrink onto it.
//
// Coordinates are 1-based, as the fit's packed vectors.  Each coordinate is measured in units of
// its scale (the search's spread of it); a coordinate of scale 0 is held where it is and not
// modelled (an entry of 0 never moves in the simplex search either).
//
// Thread: any; pure computation.

#include <vector>

// A point the search evaluated: its coordinates [1..n] (entry 0 unused) and its value.
struct EvaluatedPoint {
  std::vector<float> x;
  float value = 0;
};

struct LocalModelStep {
  // A model with a positive-definite curvature was fitted and the step taken from it.
  bool ok = false;
  // The proposed point [1..n]: the best point moved by the step (scaled length at most radius).
  std::vector<float> point;
  // The model's value at the best point less its value at the proposed point (>= 0).
  double predictedDecrease = 0;
  // The scaled length of the step, and the scaled distance of the farthest point of the fit.
  double stepLength = 0, reach = 0;
};

// The number of coefficients of a quadratic in m free coordinates: 1 + m + m (m + 1) / 2.
int QuadraticCoefficientCount(int m);

// Fits the quadratic by least squares to the points within the scaled distance radius of
// best[1..n] (best's own evaluation among them when present) and returns the step to its least
// value, shortened to the length radius when longer (the model is not extrapolated beyond its
// points).  Not ok when fewer points than coefficients lie within the radius, the points do not
// determine the quadratic, or its curvature is not positive definite.
LocalModelStep LocalQuadraticStep(const std::vector<EvaluatedPoint>& points, const std::vector<float>& best,
                                  const std::vector<double>& scale, double radius);

// The points that with best itself determine a quadratic in the free coordinates (those of
// positive scale): best moved by +-h along each free coordinate, then by h / sqrt(2) along each
// pair of them (scaled units); QuadraticCoefficientCount(m) - 1 points for m free coordinates.
std::vector<std::vector<float>> QuadraticStencil(const std::vector<float>& best,
                                                 const std::vector<double>& scale, double h);
