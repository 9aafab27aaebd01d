// The driver and the time step of the reacting system A + B <-> AB.

#include "lammsystems/reacting_solver.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "lamm/global_solver_grid.h"
#include "lamm/globals.h"
#include "lamm/radial_grids.h"
#include "lammsystems/band_entries.h"
#include "lammsystems/global_output.h"
#include "lammsystems/globals.h"
#include "lammsystems/reacting_equilibrium.h"
#include "lammsystems/reacting_flux_table.h"
#include "lammsystems/reacting_matrices.h"
#include "lammsystems/triple_elements.h"
#include "platform/core/error_box.h"
#include "scandata/globals.h"

double xReactLastDt = 0;
double xReactW2e13 = 0;
double xReactFluxMismatch = 0;
int nReactCorrectorPasses = 0;
int bReactFixedStep = 0;
int nReactRejectedSteps = 0;

namespace {

std::function<void()> gStepObserver;
// The node weights of the grid the last BuildReactFrameGrid built (the amounts of every table).
std::vector<double> gNodeWeights;  // [0]: the first radius they were made for
double gNodeEnd = 0;               // the last radius
// The grid the automatic sizing chose (empty: the geometric frame grid).
std::vector<double> gGivenGrid;

double* Arr(int role) { return ppReactingSystemSet[role]; }

ConstBandTriple Const(BandTriple t) { return {t.lower, t.diag, t.upper}; }
BandTriple LeftBands() { return {pLammLeftSub, pLammLeftDiag, pLammLeftSuper}; }       // P
BandTriple QBands() { return {pReactQLower, pReactQDiag, pReactQUpper}; }              // Q
BandTriple SystemBands() { return {pLammRightSub, pLammRightDiag, pLammRightSuper}; }  // S

bool ArraysReady() {
  if (!nLammArraysAllocated || !pLammConc || !pLammRadius || !pLammFEWork || !pLammRhs || !pReactQLower ||
      !pLammLeftDiag || !pLammRightDiag || !pLammMassDiag)
    return false;
  for (int k = 1; k <= kReactingSystemArrays; ++k)
    if (k != kReactUnused && !ppReactingSystemSet[k]) return false;
  return GlobalGrid().points >= 3 && GlobalGrid().points <= nLammArraysSize;
}

// out = M (new - old)/tau + L (new + old)/2 with the species' halved operator; zeros for tau = 0.
// The average and the rate are left in pReactMid and pReactRate.
void ReactFluxResidual(double* out, const double* now, const double* old, double tau, ConstBandTriple op) {
  const int n = GlobalGrid().points;
  if (tau == 0) {
    std::fill(out + 1, out + n + 1, 0.0);
    return;
  }
  double *mid = Arr(kReactMid), *rate = Arr(kReactRate);
  for (int i = 1; i <= n; ++i) {
    mid[i] = 0.5 * (now[i] + old[i]);
    rate[i] = (now[i] - old[i]) / tau;
  }
  const ConstBandTriple mass = Const(ReactMassBands());
  TridiagProduct(mass.lower, mass.diag, mass.upper, rate, out, n);
  for (int i = 1; i <= n; ++i) {
    double sum = op.diag[i] * mid[i];
    if (i > 1) sum += op.lower[i] * mid[i - 1];
    if (i < n) sum += op.upper[i] * mid[i + 1];
    out[i] += sum;
  }
}

// One constituent's system for its free species: P = P[x̄] with x̄ = (x + y)/2 (x alone without y);
// Q = Q[x̄, (end - start)/tau] with the species' operator (no rate for tau = 0), the mass and the
// operator at their full value; solves (P + (h/2) Q) out = (P - (h/2) Q) old, the Crank-Nicolson
// step of free plus complex with the partner's profile given.
void SolveSpecies(int species, const double* x, const double* y, const double* start, const double* end,
                  double tau, const double* old, double* out, double h) {
  const int n = GlobalGrid().points;
  double *mid = Arr(kReactMid), *rate = Arr(kReactRate);
  for (int i = 1; i <= n; ++i) {
    mid[i] = y ? 0.5 * (x[i] + y[i]) : x[i];
    rate[i] = tau != 0 ? (end[i] - start[i]) / tau : 0.0;
  }
  const BandTriple P = LeftBands(), Q = QBands(), S = SystemBands();
  ProductMassBands(Const(ReactMassBands()), 2.0, mid, P, n);
  ReactOperatorBands(Const(ReactOperatorBandsOf(species)), 2.0, mid, rate, Q, n);
  std::fill(pLammRhs + 1, pLammRhs + n + 1, 0.0);
  AddBandProduct(Const(P), Const(Q), -0.5 * h, old, pLammRhs, n);
  CombineBands(Const(P), Const(Q), 0.5 * h, S, n);
  tridagReact(S.lower, S.diag, S.upper, pLammRhs, out, n);
}

double Mismatch() {
  const int n = GlobalGrid().points;
  const double *fa = Arr(kReactFluxA), *fb = Arr(kReactFluxB);
  double sum = 0;
  for (int i = 1; i <= n; ++i) sum += std::fabs(fa[i] - fb[i]);
  return sum / n;
}

void UpdateFluxes(const double* a, const double* b, double h) {
  ReactFluxResidual(Arr(kReactFluxA), a, Arr(kReactAOld), h, Const(ReactOperatorBandsOf(1)));
  ReactFluxResidual(Arr(kReactFluxB), b, Arr(kReactBOld), h, Const(ReactOperatorBandsOf(2)));
  xReactFluxMismatch = Mismatch();
}

// Work of the corrector's Newton passes, sized once per solution.  The factor of the Jacobian made
// by the first pass of a step serves the passes after it (each still takes the full residual), so
// they cost a residual and two sweeps instead of the bands and the elimination.
struct NewtonWork {
  std::vector<double> inv;     // 4 per row: inverse of the eliminated diagonal block
  std::vector<double> factor;  // 4 per row: L_i D'_{i-1}^{-1} of the elimination
  std::vector<double> upper;   // 4 per row: the upper block U_i
  std::vector<double> rhs;     // 2 per row
  // The rows of T[B] A at the state at the step's start (rowsOld, valid with oldValid) and at the
  // last accepted state (rowsNew, made for the amount after step newStep): the step's start is the
  // state the step before accepted, so the rows made for its amount serve the next step's residual.
  std::vector<double> rowsOld, rowsNew;
  bool oldValid = false;
  int newStep = -1;
  bool factored = false;  // the factor above belongs to the step under way
  // The equations are quadratic in the free concentrations, so what a full pass leaves is its own
  // correction's square times a constant of the step, about proportional to the step's length (the
  // inverse Jacobian's scale): kappa, the second correction over the first one squared and over the
  // step's length, measured whenever a step makes a second pass (-1: not yet this solution).  A
  // step without a view may end after its first pass when kappa predicts the second correction
  // far below the tolerance, but no more than kMaxUnverified steps in a row: the next makes its
  // second pass and measures kappa anew.
  double kappa = -1;
  int unverified = 0;
  void Resize(int n) {
    inv.assign(4 * (n + 2), 0.0);
    factor.assign(4 * (n + 2), 0.0);
    upper.assign(4 * (n + 2), 0.0);
    rhs.assign(2 * (n + 2), 0.0);
    rowsOld.assign(n + 2, 0.0);
    rowsNew.assign(n + 2, 0.0);
    oldValid = false;
    newStep = -1;
    factored = false;
    kappa = -1;
    unverified = 0;
  }
};
NewtonWork gNewton;
// The corrector passes end when no correction exceeds this part of the largest free concentration.
constexpr double kNewtonTolerance = 1e-11;
// A first pass ends the step when kappa predicts the next correction below this part of the
// tolerance taken of the larger loading concentration (not of the bottom's pile-up, which the
// passes' own tolerance follows): the part a step leaves unsolved is the complex of the
// correction's square, whose amount the step then loses, so the margin keeps the amounts to
// round-off over thousands of steps.  At most kMaxUnverified steps in a row end so.
constexpr double kFirstPassMargin = 0.01;
constexpr int kMaxUnverified = 3;

// The step control of the solution under way.
struct StepControl {
  std::vector<double> a2, b2;  // free A and free B two accepted steps back
  double theta2 = 0;           // the length of the step that left them
  double next = 0;             // the length planned for the next step (s)
  double scale = 1;            // the larger loading concentration, the error's unit
  std::vector<double> e, rhs, gamma, lower, diag, upper;  // the error estimate's filter
  void Resize(int n) {
    for (auto* v : {&a2, &b2, &e, &rhs, &gamma, &lower, &diag, &upper}) v->assign(n + 2, 0.0);
  }
};
StepControl gControl;

// While a solution runs (its product-mass bands assembled for its grid and K) the signal takes the
// complex from them, so that its amount is the amount the step keeps.
bool gComplexFromElements = false;
// Each node's share of the product's deficit on its two elements (UpdateReactingSignal), per unit
// K dA dB of the element: h (3x + 2y) / (60 w_x) for the element's first node, h (2x + 3y) / (60 w_y)
// for its last; made with the node weights of the grid.
std::vector<double> gDeficitFirst, gDeficitLast;

// The rows of the seven-band families at row i: p (K times the triple mass integrals, T) and c
// (the complex transport, C).
struct TripleRow {
  double p[7], c[7];
};
inline void LoadTripleRow(const double* const* pb, const double* const* cb, int i, TripleRow* t) {
  for (int q = 0; q < 7; ++q) {
    t->p[q] = pb[q][i];
    t->c[q] = cb[q][i];
  }
}
// Row i of a seven-band contraction, sum band(i, j, k) x_j y_k over the row's pairs (x at i-1, i,
// i+1 as xl, xc, xr, zero outside the grid; likewise y).
inline double TripleForm(const double* band, double xl, double xc, double xr, double yl, double yc,
                         double yr) {
  return xl * (band[0] * yl + band[1] * yc) + xc * (band[2] * yl + band[3] * yc + band[4] * yr) +
         xr * (band[5] * yc + band[6] * yr);
}

// out[i] = (T[y] x)_i, the rows of the product-mass contraction (ProductMassRow for every row);
// returns their sum, the amount of the product before the sector's factor.
double ProductRows(const double* x, const double* y, double* out, int n) {
  const double* pb[7];
  for (int q = 0; q < 7; ++q) pb[q] = ReactTripleBand(0, q);
  double sum = 0;
  for (int i = 1; i <= n; ++i) {
    const double band[7] = {pb[0][i], pb[1][i], pb[2][i], pb[3][i], pb[4][i], pb[5][i], pb[6][i]};
    const double xl = i > 1 ? x[i - 1] : 0, xr = i < n ? x[i + 1] : 0;
    const double yl = i > 1 ? y[i - 1] : 0, yr = i < n ? y[i + 1] : 0;
    out[i] = TripleForm(band, xl, x[i], xr, yl, y[i], yr);
    sum += out[i];
  }
  return sum;
}

// One Newton pass on the coupled Crank-Nicolson equations of both constituents,
//   R_X = 2M (X - X0)/h + 2L_X (X + X0)/2 + (T[B] A - T[B0] A0)/h + C[B-bar] A-bar = 0,
// whose Jacobian is block tridiagonal with 2 x 2 blocks
//   [[DA + TB, TA], [TB, DB + TA]], DX = 2M/h + L_X, TB = T[B]/h + C[B-bar]/2, TA = T[A]/h + C[A-bar]/2.
// With refactor the Jacobian is formed at the iterate and factored (block elimination, one sweep
// with the residual); without, the factor of the step's last refactoring pass is used (a
// simplified Newton pass).  The correction is applied times lambda.  Returns the largest full
// correction, or -1 when a block could not be inverted (nLammError set).
double NewtonPass(double* a, double* b, const double* a0, const double* b0, double h, double lambda,
                  bool refactor) {
  const int n = GlobalGrid().points;
  const ConstBandTriple M = Const(ReactMassBands()), LA = Const(ReactOperatorBandsOf(1)),
                        LB = Const(ReactOperatorBandsOf(2));
  const double* pb[7];
  const double* cb[7];
  for (int q = 0; q < 7; ++q) {
    pb[q] = ReactTripleBand(0, q);
    cb[q] = ReactTripleBand(1, q);
  }
  double* r = gNewton.rhs.data();
  double* inv = gNewton.inv.data();
  double* W = gNewton.factor.data();
  double* Ub = gNewton.upper.data();
  const double* rowsOld = gNewton.rowsOld.data();
  const double ih = 1 / h, twoIh = 2 / h;
  auto at = [n](const double* x, int j) { return j >= 1 && j <= n ? x[j] : 0.0; };
  TripleRow t;
  for (int i = 1; i <= n; ++i) {
    LoadTripleRow(pb, cb, i, &t);
    const double Al = at(a, i - 1), Ac = a[i], Ar = at(a, i + 1);
    const double Bl = at(b, i - 1), Bc = b[i], Br = at(b, i + 1);
    const double A0l = at(a0, i - 1), A0c = a0[i], A0r = at(a0, i + 1);
    const double B0l = at(b0, i - 1), B0c = b0[i], B0r = at(b0, i + 1);
    // The complex terms at the iterate: T[B] A / h + C[B-bar] A-bar - T[B0] A0 / h.
    const double complexTerms =
        ih * TripleForm(t.p, Al, Ac, Ar, Bl, Bc, Br) +
        0.25 * TripleForm(t.c, Al + A0l, Ac + A0c, Ar + A0r, Bl + B0l, Bc + B0c, Br + B0r) - ih * rowsOld[i];
    double ml = 0, mc = M.diag[i], mr = 0, lal = 0, lac = LA.diag[i], lar = 0, lbl = 0, lbc = LB.diag[i],
           lbr = 0;
    if (i > 1) ml = M.lower[i], lal = LA.lower[i], lbl = LB.lower[i];
    if (i < n) mr = M.upper[i], lar = LA.upper[i], lbr = LB.upper[i];
    const double ra = twoIh * (ml * (Al - A0l) + mc * (Ac - A0c) + mr * (Ar - A0r)) +
                      (lal * (Al + A0l) + lac * (Ac + A0c) + lar * (Ar + A0r)) + complexTerms;
    const double rb = twoIh * (ml * (Bl - B0l) + mc * (Bc - B0c) + mr * (Br - B0r)) +
                      (lbl * (Bl + B0l) + lbc * (Bc + B0c) + lbr * (Br + B0r)) + complexTerms;
    double r0 = -ra, r1 = -rb;
    if (!refactor) {
      if (i > 1) {
        const double* w = W + 4 * i;
        const double p0 = r[2 * (i - 1)], p1 = r[2 * (i - 1) + 1];
        r0 -= w[0] * p0 + w[1] * p1;
        r1 -= w[2] * p0 + w[3] * p1;
      }
      r[2 * i] = r0;
      r[2 * i + 1] = r1;
      continue;
    }
    // The coupling bands of row i: TB from x = B/h (T) and q = (B + B0)/4 (C); TA likewise.
    const double xbl = Bl * ih, xbc = Bc * ih, xbr = Br * ih;
    const double qbl = 0.25 * (Bl + B0l), qbc = 0.25 * (Bc + B0c), qbr = 0.25 * (Br + B0r);
    const double xal = Al * ih, xac = Ac * ih, xar = Ar * ih;
    const double qal = 0.25 * (Al + A0l), qac = 0.25 * (Ac + A0c), qar = 0.25 * (Ar + A0r);
    const double tbL = i > 1 ? t.p[0] * xbl + t.p[1] * xbc + t.c[0] * qbl + t.c[1] * qbc : 0.0;
    const double tbD =
        t.p[2] * xbl + t.p[3] * xbc + t.p[4] * xbr + t.c[2] * qbl + t.c[3] * qbc + t.c[4] * qbr;
    const double tbU = i < n ? t.p[5] * xbc + t.p[6] * xbr + t.c[5] * qbc + t.c[6] * qbr : 0.0;
    const double taL = i > 1 ? t.p[0] * xal + t.p[1] * xac + t.c[0] * qal + t.c[1] * qac : 0.0;
    const double taD =
        t.p[2] * xal + t.p[3] * xac + t.p[4] * xar + t.c[2] * qal + t.c[3] * qac + t.c[4] * qar;
    const double taU = i < n ? t.p[5] * xac + t.p[6] * xar + t.c[5] * qac + t.c[6] * qar : 0.0;
    double D[4] = {twoIh * mc + lac + tbD, taD, tbD, twoIh * mc + lbc + taD};
    if (i > 1) {
      // W = L_i D'_{i-1}^{-1}; D' = D - W U_{i-1}; r' = r - W r'_{i-1}.
      const double L[4] = {twoIh * ml + lal + tbL, taL, tbL, twoIh * ml + lbl + taL};
      const double* iv = inv + 4 * (i - 1);
      const double* U = Ub + 4 * (i - 1);
      double* w = W + 4 * i;
      w[0] = L[0] * iv[0] + L[1] * iv[2];
      w[1] = L[0] * iv[1] + L[1] * iv[3];
      w[2] = L[2] * iv[0] + L[3] * iv[2];
      w[3] = L[2] * iv[1] + L[3] * iv[3];
      D[0] -= w[0] * U[0] + w[1] * U[2];
      D[1] -= w[0] * U[1] + w[1] * U[3];
      D[2] -= w[2] * U[0] + w[3] * U[2];
      D[3] -= w[2] * U[1] + w[3] * U[3];
      const double p0 = r[2 * (i - 1)], p1 = r[2 * (i - 1) + 1];
      r0 -= w[0] * p0 + w[1] * p1;
      r1 -= w[2] * p0 + w[3] * p1;
    }
    r[2 * i] = r0;
    r[2 * i + 1] = r1;
    double* U = Ub + 4 * i;
    U[0] = twoIh * mr + lar + tbU;
    U[1] = taU;
    U[2] = tbU;
    U[3] = twoIh * mr + lbr + taU;
    const double det = D[0] * D[3] - D[1] * D[2];
    if (!(std::fabs(det) > 0) || !std::isfinite(det)) {
      ErrorBox(i == 1 ? "Error 1 in tridag" : "Error 2 in tridag", 0);
      LammRun().nLammError = 1;
      gNewton.factored = false;
      return -1;
    }
    const double rdet = 1 / det;
    double* iv = inv + 4 * i;
    iv[0] = D[3] * rdet;
    iv[1] = -D[1] * rdet;
    iv[2] = -D[2] * rdet;
    iv[3] = D[0] * rdet;
  }
  if (refactor) gNewton.factored = true;
  double worst = 0, x0 = 0, x1 = 0;
  for (int i = n; i >= 1; --i) {
    double s0 = r[2 * i], s1 = r[2 * i + 1];
    if (i < n) {
      const double* U = Ub + 4 * i;
      s0 -= U[0] * x0 + U[1] * x1;
      s1 -= U[2] * x0 + U[3] * x1;
    }
    const double* iv = inv + 4 * i;
    x0 = iv[0] * s0 + iv[1] * s1;
    x1 = iv[2] * s0 + iv[3] * s1;
    a[i] += lambda * x0;
    b[i] += lambda * x1;
    worst = std::max({worst, std::fabs(x0), std::fabs(x1)});
  }
  return worst;
}

// The quadratic through the three accepted states before the step (pReactAPrev/BPrev and
// pReactAOld/BOld with gControl's a2/b2 before them), at the step's end h after the last: its
// weights for the last, the one before and the first.
void ExtrapolationWeights(double h, double* l0, double* l1, double* l2) {
  const double t1 = xReactLastDt, t2 = gControl.theta2;
  *l0 = (h + t1) * (h + t1 + t2) / (t1 * (t1 + t2));
  *l1 = -h * (h + t1 + t2) / (t1 * t2);
  *l2 = h * (h + t1) / ((t1 + t2) * t2);
}

// The predictor and the corrector passes of one step of length h = xLammDt.  The predictor solves
// each constituent with its partner at the start of the step and the partner's last rate; the
// corrector passes are Newton steps on both constituents' coupled Crank-Nicolson equations, until
// no correction exceeds kNewtonTolerance of the largest free concentration (the two flux
// estimates then agree).  With extrapolated set (three accepted states known) the passes start
// from the quadratic through them instead, which is as close as the predictor and costs no solve;
// the predictor is then made only for the table's eyes, so a view changes nothing in the result.
void ReactCoupledStep(bool extrapolated = false) {
  const int n = GlobalGrid().points;
  const double h = LammRun().xLammDt, theta = xReactLastDt;
  double *a = Arr(kReactA), *b = Arr(kReactB), *aOld = Arr(kReactAOld), *bOld = Arr(kReactBOld);
  double *aPrev = Arr(kReactAPrev), *bPrev = Arr(kReactBPrev), *aTemp = Arr(kReactATemp),
         *bTemp = Arr(kReactBTemp);
  // The flux estimates are for the table's eyes (and the arrays after the step); without a view
  // they are made once, after the last pass.
  const bool shown = LammRun().pLammOwnerWindow != nullptr;
  if (!extrapolated || shown) {
    // The reaction fluxes of the previous step (zero on the first), shown with the predictor.
    ReactFluxResidual(Arr(kReactFluxA), aOld, aPrev, theta, Const(ReactOperatorBandsOf(1)));
    ReactFluxResidual(Arr(kReactFluxB), bOld, bPrev, theta, Const(ReactOperatorBandsOf(2)));
    SolveSpecies(1, bOld, nullptr, bPrev, bOld, theta, aOld, aTemp, h);
    SolveSpecies(2, aOld, nullptr, aPrev, aOld, theta, bOld, bTemp, h);
    if (LammRun().nLammError) return;
    if (shown) UpdateFluxes(aTemp, bTemp, h);
    ShowReactPredictorTable();
  }
  if (extrapolated) {
    double l0, l1, l2;
    ExtrapolationWeights(h, &l0, &l1, &l2);
    const double *a2 = gControl.a2.data(), *b2 = gControl.b2.data();
    for (int i = 1; i <= n; ++i) {
      a[i] = l0 * aOld[i] + l1 * aPrev[i] + l2 * a2[i];
      b[i] = l0 * bOld[i] + l1 * bPrev[i] + l2 * b2[i];
    }
  } else {
    std::copy(aTemp + 1, aTemp + n + 1, a + 1);
    std::copy(bTemp + 1, bTemp + n + 1, b + 1);
  }
  double scale = 0;
  for (int i = 1; i <= n; ++i) scale = std::max({scale, std::fabs(aOld[i]), std::fabs(bOld[i])});
  if (!gNewton.oldValid) {
    ProductRows(aOld, bOld, gNewton.rowsOld.data(), n);
    gNewton.oldValid = true;
  }
  const double tolerance = kNewtonTolerance * std::max(scale, 1e-30);
  nReactCorrectorPasses = 0;
  // A correction larger than the one before (far from the solution, where the free concentrations
  // turn negative) damps the passes that follow.
  double lambda = 1, lastChange = HUGE_VAL;
  // The first pass factors the Jacobian; the passes after it keep that factor while each correction
  // falls to below a tenth of the one before, and factor it anew when the passes slow down.
  bool refactor = true, lastRefactor = true, firstPassFull = false;
  for (;;) {
    if (nReactCorrectorPasses == kReactMaxCorrectorPasses) {
      // The passes do not settle: the step is too long for this grid.
      LammRun().nLammError2 = 1;
      return;
    }
    ++nReactCorrectorPasses;
    const double change = NewtonPass(a, b, aOld, bOld, h, lambda, refactor);
    if (LammRun().nLammError) return;
    if (!std::isfinite(change)) {
      LammRun().nLammError2 = 1;
      return;
    }
    // Settled when this correction, or the one the passes' rate of contraction predicts next
    // (change^2 / last change, read only between two passes of one kind: the first kept-factor pass
    // after a full one measures the full pass's quadratic remainder, not its own contraction), is
    // below the tolerance; or, after a full first pass without a view, when the step's quadratic
    // remainder kappa change^2 is predicted far below it.
    const bool firstFull = nReactCorrectorPasses == 1 && refactor && lambda == 1;
    if (nReactCorrectorPasses == 2 && firstPassFull && lastChange > 0) {
      gNewton.kappa = change / (lastChange * lastChange * h);
      gNewton.unverified = 0;
    }
    const bool predicted =
        firstFull && !shown && gNewton.kappa >= 0 && gNewton.unverified < kMaxUnverified &&
        gNewton.kappa * h * change * change <= kFirstPassMargin * kNewtonTolerance * gControl.scale;
    const bool settled = change <= tolerance || predicted ||
                         (lambda == 1 && lastChange < HUGE_VAL && change < lastChange &&
                          refactor == lastRefactor && change * change <= tolerance * lastChange);
    lastRefactor = refactor;
    if (predicted && change > tolerance) ++gNewton.unverified;
    if (firstFull) firstPassFull = true;
    if (change > lastChange) lambda = std::max(lambda / 2, 1.0 / 64);
    refactor = !(change < 0.1 * lastChange);
    lastChange = change;
    if (shown || settled) {
      UpdateFluxes(a, b, h);
      if (!std::isfinite(xReactFluxMismatch)) {
        LammRun().nLammError2 = 1;
        return;
      }
    }
    // Negative free concentrations become 0 before the complex is formed; the passes themselves
    // run on the unclamped iterates, which they would otherwise chase.
    if (!shown && !settled) continue;
    const double K = xReactK;
    double* ab = Arr(kReactAB);
    for (int i = 1; i <= n; ++i) {
      if (settled) {
        a[i] = std::max(a[i], 0.0);
        b[i] = std::max(b[i], 0.0);
      }
      ab[i] = K * std::max(a[i], 0.0) * std::max(b[i], 0.0);
    }
    ShowReactFluxTable();
    if (settled) break;
  }
}

void AcceptReactStep() {
  xReactLastDt = LammRun().xLammDt;
  ++LammRun().nLammIterations;
  LammRun().xLammTime += LammRun().xLammDt;
  UpdateReactingSignal();
  if (bTrackTotalAmount) {
    // Its complex's rows are the next step's T[B_old] A_old.
    LammRun().xLammTotalAmount = ReactSignalAmount();
    gNewton.newStep = LammRun().nLammIterations;
  }
}

void ShiftHistories() {
  const int n = GlobalGrid().points;
  std::copy(Arr(kReactAOld) + 1, Arr(kReactAOld) + n + 1, Arr(kReactAPrev) + 1);
  std::copy(Arr(kReactBOld) + 1, Arr(kReactBOld) + n + 1, Arr(kReactBPrev) + 1);
  std::copy(Arr(kReactA) + 1, Arr(kReactA) + n + 1, Arr(kReactAOld) + 1);
  std::copy(Arr(kReactB) + 1, Arr(kReactB) + n + 1, Arr(kReactBOld) + 1);
  std::copy(pLammConc + 1, pLammConc + n + 1, pLammConcOld + 1);
  gNewton.oldValid =
      gNewton.newStep == LammRun().nLammIterations && gNewton.rowsNew.size() == gNewton.rowsOld.size();
  if (gNewton.oldValid) std::swap(gNewton.rowsOld, gNewton.rowsNew);
  gNewton.newStep = -1;
}

// Puts the switches the solution changes back on every exit.
class SwitchesKept {
 public:
  SwitchesKept() : amount_(bTrackTotalAmount), keys_(LammRun().bFluxTableOwnsKeys) {}
  ~SwitchesKept() {
    bTrackTotalAmount = amount_;
    LammRun().bFluxTableOwnsKeys = keys_;
  }
  SwitchesKept(const SwitchesKept&) = delete;
  SwitchesKept& operator=(const SwitchesKept&) = delete;

 private:
  decltype(bTrackTotalAmount) amount_;
  decltype(LammRun().bFluxTableOwnsKeys) keys_;
};

}  // namespace

void UpdateReactingSignal() {
  if (!pLammConc || !Arr(kReactA) || !Arr(kReactB) || !Arr(kReactAB)) return;
  const double K = xReactK, eA = xReactExtA, eB = xReactExtB, eAB = xReactExtAB;
  const double *a = Arr(kReactA), *b = Arr(kReactB);
  double* ab = Arr(kReactAB);
  const int n = GlobalGrid().points;
  for (int i = 1; i <= n; ++i) {
    ab[i] = K * a[i] * b[i];
    pLammConc[i] = eA * a[i] + eB * b[i] + eAB * ab[i];
  }
  if (!gComplexFromElements || static_cast<int>(gDeficitFirst.size()) != n + 1) return;
  // The solution keeps the amount of the product of the two finite-element functions, K A_h B_h,
  // which on an element [x, y] of length h lies below the line through its nodal values by
  // K A' B' (r - x)(y - r) = K dA dB phi_x phi_y: the nodal product alone would show the amount of
  // the complex too large wherever both profiles rise together (the bottom's pile-up above all).
  // Each node gives up its share of that deficit, int K dA dB phi_x phi_y phi_i r dr / w_i: the
  // signal's amount, sum w_i pLammConc_i, is then the solution's own, and each node moves by
  // O(h^2 A' B') only, so the profile keeps the second order of the nodal values.
  const double *first = gDeficitFirst.data(), *last = gDeficitLast.data();
  for (int e = 1; e < n; ++e) {
    const double dd = eAB * K * (a[e + 1] - a[e]) * (b[e + 1] - b[e]);
    pLammConc[e] -= dd * first[e];
    pLammConc[e + 1] -= dd * last[e];
  }
}

void BuildReactFrameGrid() {
  const int n = GlobalGrid().points;
  const double m = Meniscus, b = Bottom, sFrame = kReactFrameS;
  const double omega = LammRun().xCurrentRpm * 2 * M_PI / 60;
  LammFrame().nFrameShifts = 0;
  xReactW2e13 = omega * omega * 1e-13;
  LammFrame().xFrameRate = xReactW2e13 * sFrame;
  LammFrame().xFrameStartTime = LammRun().xLammTime;
  LammFrame().xFramePeriod =
      sFrame != 0 ? std::fabs(std::log(b / m) / ((n - 1) * LammFrame().xFrameRate)) : kReactRestPeriod;
  const bool given = static_cast<int>(gGivenGrid.size()) == n + 1 && sFrame == 0 &&
                     std::fabs(gGivenGrid[1] - m) < 1e-9 && std::fabs(gGivenGrid[n] - b) < 1e-9;
  if (given)
    std::copy(gGivenGrid.begin() + 1, gGivenGrid.end(), pLammFEWork + 1);
  else
    BuildMovingFrameGrid(m, b, n, sFrame < 0, pLammFEWork);
  std::copy(pLammFEWork + 1, pLammFEWork + n + 1, pLammRadius + 1);
  gNodeWeights.assign(n + 1, 0.0);
  for (int i = 1; i <= n; ++i) gNodeWeights[i] = ReactNodeWeight(i);
  gNodeWeights[0] = pLammFEWork[1];
  gNodeEnd = pLammFEWork[n];
  gDeficitFirst.assign(n + 1, 0.0);
  gDeficitLast.assign(n + 1, 0.0);
  const double* x = pLammFEWork;
  for (int e = 1; e < n; ++e) {
    const double h = x[e + 1] - x[e];
    gDeficitFirst[e] = h * (3 * x[e] + 2 * x[e + 1]) / (60 * gNodeWeights[e]);
    gDeficitLast[e] = h * (2 * x[e] + 3 * x[e + 1]) / (60 * gNodeWeights[e + 1]);
  }
}

void SetReactGrid(std::vector<double> radii) { gGivenGrid = std::move(radii); }

double ReactSectorAmount(const double* c) {
  const double E = std::exp(LammFrame().xFrameRate * (LammRun().xLammTime - LammFrame().xFrameStartTime));
  const int n = GlobalGrid().points;
  const bool kept = static_cast<int>(gNodeWeights.size()) == n + 1 && n >= 2 &&
                    gNodeWeights[0] == pLammFEWork[1] && gNodeEnd == pLammFEWork[n];
  double sum = 0;
  for (int i = 1; i <= n; ++i) sum += (kept ? gNodeWeights[i] : ReactNodeWeight(i)) * c[i];
  return sum * E * E * 1.2 * (2 * M_PI / 180);
}

double ReactComplexAmount() {
  const int n = GlobalGrid().points;
  std::vector<double> own;
  double* rows = gNewton.rowsNew.data();
  if (static_cast<int>(gNewton.rowsNew.size()) != n + 2) {
    own.assign(n + 2, 0.0);
    rows = own.data();
  }
  // Outside the step's bookkeeping the rows made here belong to no step.
  if (rows == gNewton.rowsNew.data()) gNewton.newStep = -1;
  const double sum = ProductRows(Arr(kReactA), Arr(kReactB), rows, n);
  const double E = std::exp(LammFrame().xFrameRate * (LammRun().xLammTime - LammFrame().xFrameStartTime));
  return sum * E * E * 1.2 * (2 * M_PI / 180);
}

double ReactSignalAmount() {
  return xReactExtA * ReactSectorAmount(Arr(kReactA)) + xReactExtB * ReactSectorAmount(Arr(kReactB)) +
         xReactExtAB * ReactComplexAmount();
}

namespace {

// The step of the fixed length xFrameDt, landing on the pending output time.
double FixedStep() {
  const double frameEnd = LammFrame().xFrameStartTime + LammFrame().xFramePeriod;
  double dt = LammFrame().xFrameDt;
  if (LammRun().xLammTime + dt > frameEnd) dt = frameEnd - LammRun().xLammTime;
  bool landsOnTarget = false;
  if (LammRun().bLammTargetTime && LammRun().xLammTime + dt > LammRun().xLammTargetTime) {
    LammRun().bLammTargetTime = 0;
    dt = LammRun().xLammTargetTime - LammRun().xLammTime;
    landsOnTarget = true;
  }
  if (dt <= 0) {
    // Coinciding output times: nothing to step, the histories stay as they are.
    LammRun().xLammDt = 1.0;
    return 1.0;
  }
  LammRun().xLammDt = dt;
  const bool first = LammRun().nLammIterations == 0;
  ShiftHistories();
  ReactCoupledStep();
  if (LammRun().nLammError || LammRun().nLammError2) return 1.0;
  AcceptReactStep();
  if (landsOnTarget) LammRun().xLammTime = LammRun().xLammTargetTime;
  if (gStepObserver) gStepObserver();
  return first ? dt : 1.0;
}

// The local error of the trapezoidal step of length h just solved (free A and free B in pReactA and
// pReactB), as a part of the larger loading concentration.  Milne's device: the quadratic through
// the three accepted states before the step, extrapolated to its end, errs by Cp X''' and the
// trapezoidal rule by -(h^3/12) X''', so their difference tells X''' and with it the step's error.
// The trapezoidal rule carries the stiff modes of a grid too coarse for a feature (the bottom's
// pile-up on a few hundred points) undamped from step to step, and such a mode has no smooth X''' to
// estimate: each species' estimate is therefore filtered by (M + (h/2) L)^-1 M, which leaves the
// smooth modes as they are and damps one of rate lambda by 1/(1 + lambda h/2) (Shampine's filter,
// with the free species' own operator).  A step whose unfiltered estimate is already below the
// tolerance (the rule where the solution is smooth) skips the filter's two solves.  Needs three
// accepted states (two steps done).
double TrapezoidalStepError(double h, double tolerance) {
  const int n = GlobalGrid().points;
  const double t1 = xReactLastDt, t2 = gControl.theta2;
  double l0, l1, l2;
  ExtrapolationWeights(h, &l0, &l1, &l2);
  const double cp = h * (h + t1) * (h + t1 + t2) / 6, cc = h * h * h / 12;
  const double* now[2] = {Arr(kReactA), Arr(kReactB)};
  const double* old[2] = {Arr(kReactAOld), Arr(kReactBOld)};
  const double* prev[2] = {Arr(kReactAPrev), Arr(kReactBPrev)};
  const double* prev2[2] = {gControl.a2.data(), gControl.b2.data()};
  const ConstBandTriple M = Const(ReactMassBands());
  double *e = gControl.e.data(), *rhs = gControl.rhs.data(), *gamma = gControl.gamma.data();
  double *lower = gControl.lower.data(), *diag = gControl.diag.data(), *upper = gControl.upper.data();
  const double weight = cc / (cp + cc) / gControl.scale;
  double raw = 0;
  for (int s = 0; s < 2; ++s)
    for (int i = 1; i <= n; ++i)
      raw = std::max(raw, std::fabs(now[s][i] - (l0 * old[s][i] + l1 * prev[s][i] + l2 * prev2[s][i])));
  if (raw * weight <= tolerance) return raw * weight;
  double worst = 0;
  for (int s = 0; s < 2; ++s) {
    for (int i = 1; i <= n; ++i) e[i] = now[s][i] - (l0 * old[s][i] + l1 * prev[s][i] + l2 * prev2[s][i]);
    const ConstBandTriple L = Const(ReactOperatorBandsOf(s + 1));
    for (int i = 1; i <= n; ++i) {
      lower[i] = M.lower[i] + 0.5 * h * L.lower[i];
      diag[i] = M.diag[i] + 0.5 * h * L.diag[i];
      upper[i] = M.upper[i] + 0.5 * h * L.upper[i];
    }
    lower[1] = upper[n] = 0;
    TridiagProduct(M.lower, M.diag, M.upper, e, rhs, n);
    if (TridiagSolve(lower, diag, upper, rhs, e, gamma, n) != 0) return HUGE_VAL;
    for (int i = 1; i <= n; ++i) worst = std::max(worst, std::fabs(e[i]));
  }
  return worst * weight;
}

// A step whose length its local error sets: tried at the length proposed after the last one
// (shortened to land on the next output time, or split into two even steps when it would end just
// short of it), and tried again shorter while its error exceeds the tolerance or its corrector
// passes do not settle.
double ControlledStep() {
  const int n = GlobalGrid().points;
  const double frameEnd = LammFrame().xFrameStartTime + LammFrame().xFramePeriod;
  const bool first = LammRun().nLammIterations == 0, estimated = LammRun().nLammIterations >= 2;
  const double tolerance = kReactStepTolerance * xDtMaxRelIncrease;
  const int target = LammRun().bLammTargetTime;
  double planned = gControl.next;
  // The state before the previous step, for the error estimate (the shift below overwrites it).
  std::copy(Arr(kReactAPrev) + 1, Arr(kReactAPrev) + n + 1, gControl.a2.begin() + 1);
  std::copy(Arr(kReactBPrev) + 1, Arr(kReactBPrev) + n + 1, gControl.b2.begin() + 1);
  bool shifted = false;
  for (;;) {
    double dt = std::min(planned, frameEnd - LammRun().xLammTime);
    bool landsOnTarget = false;
    LammRun().bLammTargetTime = target;
    if (LammRun().bLammTargetTime) {
      const double left = LammRun().xLammTargetTime - LammRun().xLammTime;
      if (left <= dt) {
        LammRun().bLammTargetTime = 0;
        dt = left;
        landsOnTarget = true;
      } else if (left < 2 * dt) {
        dt = left / 2;
      }
    }
    if (dt <= 0) {
      LammRun().xLammDt = 1.0;
      return 1.0;
    }
    LammRun().xLammDt = dt;
    if (!shifted) ShiftHistories();
    shifted = true;
    ReactCoupledStep(estimated);
    if (LammRun().nLammError) return 1.0;
    const bool settled = !LammRun().nLammError2;
    const double error = settled && estimated ? TrapezoidalStepError(dt, tolerance) : 0.0;
    // A step no longer than the fixed steps of old ("max dc/c" seconds) is taken whatever its
    // estimate, and a longer one is cut no shorter: on a grid too coarse for the bottom's pile-up
    // the estimate can ask for ever shorter steps there, where the fixed steps served every grid.
    const double floor = xDtMaxRelIncrease;
    if (!settled || (error > tolerance && dt > floor)) {
      LammRun().nLammError2 = 0;
      ++nReactRejectedSteps;
      planned = settled ? std::max(dt * std::max(0.2, 0.9 * std::cbrt(tolerance / error)), floor) : dt / 4;
      if (!(planned >= kReactMinStep)) {
        // Not even the shortest step settles: the grid cannot carry this solution.
        LammRun().nLammError2 = 1;
        return 1.0;
      }
      continue;
    }
    double next = dt;
    if (estimated) next = dt * (error > 0 ? std::min(2.0, 0.9 * std::cbrt(tolerance / error)) : 2.0);
    // A step cut short for an output time says nothing against the length planned for it.
    if (dt < planned && next > dt) next = std::max(next, planned);
    // Nor does a step stay below the fixed steps of old (see above): from the first, short step
    // they double until they reach it.
    if (estimated) next = std::max(next, std::min(floor, 2 * planned));
    gControl.next = std::min(next, kReactMaxStep);
    gControl.theta2 = xReactLastDt;
    AcceptReactStep();
    if (landsOnTarget) LammRun().xLammTime = LammRun().xLammTargetTime;
    if (gStepObserver) gStepObserver();
    return first ? dt : 1.0;
  }
}

}  // namespace

double StepLammReactingAB() {
  const double frameEnd = LammFrame().xFrameStartTime + LammFrame().xFramePeriod;
  if (LammRun().xLammTime >= frameEnd || LammRun().xLammOutputTime >= frameEnd) {
    // The grid at rest has no second period: an output this late cannot be reached.
    LammRun().nLammError2 = 1;
    return 1.0;
  }
  return bReactFixedStep ? FixedStep() : ControlledStep();
}

void SolveLammReactingAB() { SolveLammReactingAB(StoredGlobalSolverOptions()); }

void SolveLammReactingAB(const GlobalSolverOptions& options) {
  SwitchesKept kept;
  PauseFluxTable();
  LammRun().bFluxTableOwnsKeys = 1;
  bTrackTotalAmount = 1;
  if (!ArraysReady()) return;
  EquilibrateReactingAB();
  BuildReactFrameGrid();
  AssembleReactMatrices();
  HalveReactMatrices();
  gNewton.Resize(GlobalGrid().points);
  gControl = StepControl{};
  gControl.Resize(GlobalGrid().points);
  gControl.scale = std::max({static_cast<double>(xReactSignalA) / xReactExtA,
                             static_cast<double>(xReactSignalB) / xReactExtB, 1e-30});
  gControl.next = std::max(kReactFirstStep * xDtMaxRelIncrease, kReactMinStep);
  nReactRejectedSteps = 0;
  struct ElementsWhileSolving {
    ElementsWhileSolving() { gComplexFromElements = true; }
    ~ElementsWhileSolving() { gComplexFromElements = false; }
  } elements;
  UpdateReactingSignal();
  LammRun().xLammChange = 1.0f;
  LammRun().nLammError = LammRun().nLammError2 = 0;
  LammRun().xLammDt = 1.0;
  LammFrame().xFrameDt = std::min(xDtMaxRelIncrease, LammFrame().xFramePeriod);
  if (!(xDtMaxRelIncrease > 0) || xDtMaxRelIncrease >= kReactRestPeriod) {
    // A step of 0 would never advance; one of the whole period would never land.
    LammRun().nLammError2 = 1;
    return;
  }
  LammRun().xLammTotalAmount = ReactSignalAmount();
  RunGlobalSolution(
      [](double* dt0) {
        *dt0 = LammRun().xLammDt;
        return StepLammReactingAB();
      },
      options);
}

void SetReactStepObserver(std::function<void()> observer) { gStepObserver = std::move(observer); }
