#pragma once
// The re-establishment of a moving finite-element frame (the solver object's moving-hat engine and
// the global moving-frame solver): when the interior nodes, which travel as r_i = x_i E, have
// advanced by one grid ratio (E = rho outward, 1/rho inward), the profile moves by one node and the
// frame returns to its first geometry, while the meniscus m (node 1) and the bottom b (node n) stay.
// The end nodes take values that keep the amount of the end elements; without diffusion the end
// the material has left is emptied.
//
// Radii in cm; arrays 1-based.  Thread: any; no state.

// Weights of the re-established frame x[1..n] (x_1 = m, x_n = b), integrals of x phi:
// W1 = integral_m^x2 phi_1, W2 = node 2's weight between m and x_3, W2a = integral_m^x2 phi_2,
// W3a = integral_x2^x3 phi_3; Wn = integral_x(n-1)^b phi_n, Wn1 = node n-1's weight between x_(n-2)
// and b, Wn1b = integral_x(n-1)^b phi_(n-1), Wn2 = integral_x(n-2)^x(n-1) phi_(n-2).  n >= 4.
struct FrameEndWeights {
  double W1, W2, W2a, W3a, Wn, Wn1, Wn1b, Wn2;
};
FrameEndWeights FrameEndWeightsOf(const double* x, int n);

// c[1..n] re-established in place.  x: the frame with its end nodes where the cell's ends stand now
// (x_1 = m/E, x_n = b/E); E the stretch since the frame's start; outward: the frame moved outward
// (rate k >= 0); s (S) and D (cm^2/s) of the species; W of the frame's first geometry.
//  - outward: the bottom's last two elements keep their amount, c_(n-1) = old c_(n-2) (for s > 0 a
//    bottom value below it is levelled with it, weighted); at the meniscus, without diffusion
//    (s > 1e-10) c_1 = 0 and c_2 keeps the amount of the first element, else c_1 stays and c_2 is
//    the profile between m and x_2 E at x_2; interior values move one node outward;
//  - inward: the mirror, with the meniscus keeping its amount (levelled when c_1 < c_2), the bottom
//    emptied without diffusion (|s| > 1e-10), and the values moving one node inward.
void ReestablishFrameProfile(double* c, const double* x, int n, double E, double m, double b, bool outward,
                             double s, double D, const FrameEndWeights& W);
