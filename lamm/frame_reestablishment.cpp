// The re-establishment of a moving frame: values of the end nodes that keep the amount of the end
// elements, and the shift of the interior by one node.

#include "lamm/frame_reestablishment.h"

#include <cmath>

#include "lamm/sector_integrals.h"

FrameEndWeights FrameEndWeightsOf(const double* x, int n) {
  const double m = x[1], b = x[n];
  FrameEndWeights W;
  W.W1 = (x[2] - m) * (2 * m + x[2]) / 6;
  W.W2 = (x[3] - m) * (m + x[2] + x[3]) / 6;
  W.W2a = (x[2] - m) * (m + 2 * x[2]) / 6;
  W.W3a = (x[3] - x[2]) * (x[2] + 2 * x[3]) / 6;
  W.Wn2 = (x[n - 1] - x[n - 2]) * (2 * x[n - 2] + x[n - 1]) / 6;
  W.Wn1b = (b - x[n - 1]) * (2 * x[n - 1] + b) / 6;
  W.Wn1 = (b - x[n - 2]) * (x[n - 2] + x[n - 1] + b) / 6;
  W.Wn = (b - x[n - 1]) * (2 * b + x[n - 1]) / 6;
  return W;
}

void ReestablishFrameProfile(double* c, const double* x, int n, double E, double m, double b, bool outward,
                             double s, double D, const FrameEndWeights& W) {
  // Integrals of x dx on the frame become integrals of r dr once multiplied by E squared, because
  // r = x E.
  const double E2 = E * E;
  auto w = [&](int i) { return SectorNodeWeight(x, n, i); };
  double new1, new2, newN1, newN;
  if (outward) {
    const double A = E2 * (w(n) * c[n] + w(n - 1) * c[n - 1] + W.Wn2 * c[n - 2]);
    // Old node n - 2 now stands at x[n - 1], so the two old end elements fill one new element and
    // newN takes up the rest of A.
    newN1 = c[n - 2];
    newN = (A - c[n - 2] * W.Wn1b) / W.Wn;
    // Levelling by both weights leaves newN * Wn + newN1 * Wn1 unchanged.
    if (s > 0 && newN < newN1) newN = newN1 = (newN * W.Wn + newN1 * W.Wn1) / (W.Wn + W.Wn1);
    if (D == 0 && s > 1e-10) {
      new1 = 0;
      // The old first element now reaches x[3], whose node takes c[2]; W3a removes that node's
      // share before the division.
      new2 = (E2 * w(1) * c[1] + c[2] * (E2 * SectorMomentR(x[1], x[2], 0, 1) - W.W3a)) / W.W2;
    } else {
      new1 = c[1];
      new2 = c[1] + (c[2] - c[1]) * (x[2] - m) / (x[2] * E - m);
    }
    // Running downward reads each c[i - 1] before it is overwritten; upward, c[2] would spread
    // through the interior.
    for (int i = n - 2; i >= 3; --i) c[i] = c[i - 1];
  } else {
    if (D == 0 && std::fabs(s) > 1e-10) {
      newN = 0;
      const double A = E2 * (w(n) * c[n] + c[n - 1] * SectorMomentR(x[n - 1], x[n], 1, 0));
      newN1 = (A - W.Wn2 * c[n - 1]) / W.Wn1;
    } else {
      newN = c[n];
      newN1 = c[n - 1] + (c[n] - c[n - 1]) * (x[n - 1] - x[n - 1] * E) / (b - x[n - 1] * E);
    }
    const double A = E2 * (w(1) * c[1] + w(2) * c[2] + W.W3a * c[3]);
    new2 = c[3];
    new1 = (A - W.W2a * c[3]) / W.W1;
    if (new1 < new2) new1 = new2 = (new1 * W.W1 + new2 * W.W2) / (W.W1 + W.W2);
    for (int i = 3; i <= n - 2; ++i) c[i] = c[i + 1];
  }
  // Stored last, since the shift still reads the old c[2] outward and the old c[n - 1] inward.
  c[1] = new1;
  c[2] = new2;
  c[n - 1] = newN1;
  c[n] = newN;
}
