#include "lamm/cosolute_gradient.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "lamm/band_solves.h"
#include "lamm/solvent_laws.h"
#include "numerics/globals.h"

namespace {

// Three-point Gauss-Legendre on [0, 1]: exact for polynomials up to degree 5.
constexpr double kGaussX[3] = {0.11270166537925831, 0.5, 0.88729833462074169};
constexpr double kGaussW[3] = {5.0 / 18.0, 8.0 / 18.0, 5.0 / 18.0};

// Cells across the co-solute's bottom layer, and the most points its grid is given for them; a
// non-ideal co-solute's layer is sized from its laws at kCosoluteLawSamples concentrations from 0
// to kCosolutePileUp times its loading.
constexpr double kCosoluteCellsPerLayer = 48;
constexpr double kMaxCosoluteGrid = 4000;
constexpr int kCosoluteLawSamples = 32;
constexpr double kCosolutePileUp = 8;

// Adds value to the entry (i, j) of a band matrix.
inline void AddEntry(std::vector<double>& sub, std::vector<double>& diag, std::vector<double>& super, int i,
                     int j, double value) {
  if (j == i - 1)
    sub[i] += value;
  else if (j == i)
    diag[i] += value;
  else
    super[i] += value;
}

}  // namespace

int CosoluteGradient::Setup(int points, double meniscus, double bottom) {
  if (points < 2) return 1;
  try {
    for (Row* row :
         {&r,          &c,         &old,        &pred,    &rhs,      &massSub,   &massDiag, &massSuper,
          &transSub,   &transDiag, &transSuper, &leftSub, &leftDiag, &leftSuper, &rightSub, &rightDiag,
          &rightSuper, &gam,       &bet,        &nodeS,   &nodeD,    &startS,    &startD})
      row->assign(points + 1, 0.0);
    geometry.assign(static_cast<size_t>(kGeometryTerms) * points, 0.0);
  } catch (const std::bad_alloc&) {
    m = 0;
    return 2;
  }
  m = points;
  h = (bottom - meniscus) / (m - 1);
  for (int i = 1; i <= m; ++i) r[i] = meniscus + (i - 1) * h;
  r[m] = bottom;
  AssembleMass();
  AssembleGeometry();
  refactor = true;
  assembledRpm = -1;
  return 0;
}

void CosoluteGradient::AssembleMass() {
  std::fill(massSub.begin(), massSub.end(), 0.0);
  std::fill(massDiag.begin(), massDiag.end(), 0.0);
  std::fill(massSuper.begin(), massSuper.end(), 0.0);
  for (int k = 1; k < m; ++k) {
    const double a = r[k], len = r[k + 1] - a;
    for (int g = 0; g < 3; ++g) {
      const double x = kGaussX[g], w = kGaussW[g] * len, rr = a + x * len;
      const double phi[2] = {1 - x, x};
      for (int p = 0; p < 2; ++p)
        for (int q = 0; q < 2; ++q)
          AddEntry(massSub, massDiag, massSuper, k + p, k + q, w * rr * phi[p] * phi[q]);
    }
  }
}

void CosoluteGradient::AssembleGeometry() {
  std::fill(geometry.begin(), geometry.end(), 0.0);
  for (int k = 1; k < m; ++k) {
    const double a = r[k], len = r[k + 1] - a;
    double* g = &geometry[static_cast<size_t>(kGeometryTerms) * k];
    for (int q = 0; q < 3; ++q) {
      const double x = kGaussX[q], w = kGaussW[q] * len, rr = a + x * len;
      const double phi0 = 1 - x, phi1 = x;
      g[0] += w * rr * phi0;
      g[1] += w * rr * phi1;
      g[2] += w * rr * rr * phi0 * phi0;
      g[3] += w * rr * rr * phi0 * phi1;
      g[4] += w * rr * rr * phi1 * phi1;
    }
    g[5] = 1.0 / len;
  }
}

void CosoluteGradient::AssembleTransport(double rpm) {
  const double omega = 2 * PI * rpm / 60.0;
  const double sedScale = omega * omega * 1e-13;
  transSub[1] = 0;
  transDiag[1] = 0;
  for (int k = 1; k < m; ++k) {
    const double* g = &geometry[static_cast<size_t>(kGeometryTerms) * k];
    // With D and s linear on the element: int r D, and int r^2 s phi_q for q = left, right node.
    const double diff = nodeD[k] * g[0] + nodeD[k + 1] * g[1];
    const double sed0 = nodeS[k] * g[2] + nodeS[k + 1] * g[3];
    const double sed1 = nodeS[k] * g[3] + nodeS[k + 1] * g[4];
    // Entry (p, q) = slope_p x_q, slope = -1/len (left), +1/len (right): the two rows of a column
    // cancel exactly, so the amount is kept.
    const double inv = g[5];
    const double x0 = diff * inv + sedScale * sed0;
    const double x1 = -diff * inv + sedScale * sed1;
    transDiag[k] -= x0 * inv;
    transSuper[k] = -x1 * inv;
    transSub[k + 1] = x0 * inv;
    transDiag[k + 1] = x1 * inv;
  }
  transSuper[m] = 0;
  assembledRpm = rpm;
}

bool CosoluteLawsAt(const CosoluteLaws& laws, double c, double* s, double* D) {
  if (!laws.nonideal) {
    *s = laws.s, *D = laws.D;
    return true;
  }
  if (laws.csCl) {
    *s = CsClSedimentationCoefficient(c, laws.csClMolarMass);
    *D = CsClDiffusionCoefficient(c);
    return true;
  }
  if (!laws.sCoef || !laws.dCoef || laws.nS <= 0 || laws.nD <= 0) return false;
  *s = EvalNonIdealPolynomial(laws.sCoef, laws.nS, c);
  *D = EvalNonIdealPolynomial(laws.dCoef, laws.nD, c);
  return true;
}

int CosoluteGridPointsFor(int requested, const CosoluteLaws& laws, double c0, double rpm, double meniscus,
                          double bottom) {
  if (requested < 2) return requested;
  // A dense co-solute turns small errors of its profile into large ones of the macromolecule's
  // boundary, through the local viscosity and buoyancy: its layer at the bottom gets four dozen
  // cells.  (Two dozen, as the macromolecule's own grid gives its narrowest feature, still moved
  // a band of a macromolecule stopped in the gradient by a few 1e-4 of its loading.)  A non-ideal
  // co-solute's layer is the thinnest its s(c) and D(c) give up to kCosolutePileUp times the
  // loading, which it may reach at the bottom.
  const double w2 = std::pow(rpm * PI / 30, 2) * 1e-13;
  const double length = bottom - meniscus;
  if (!(w2 > 0) || !(length > 0)) return requested;
  double thinnest = HUGE_VAL;
  const int samples = laws.nonideal ? kCosoluteLawSamples : 0;
  for (int k = 0; k <= samples; ++k) {
    const double c = c0 * kCosolutePileUp * k / std::max(1, samples);
    double s = laws.s, D = laws.D;
    if (laws.nonideal && !CosoluteLawsAt(laws, c, &s, &D)) return requested;
    if (s != 0 && D > 0) thinnest = std::min(thinnest, D / (w2 * std::fabs(s) * std::max(meniscus, bottom)));
  }
  if (!(thinnest > 0) || !std::isfinite(thinnest)) return requested;
  const double needed = std::ceil(kCosoluteCellsPerLayer * length / thinnest) + 1;
  return static_cast<int>(std::clamp(needed, static_cast<double>(requested),
                                     std::max(static_cast<double>(requested), kMaxCosoluteGrid)));
}

void CosoluteGradient::NodeCoefficients(const Row& profile, const CosoluteLaws& laws) {
  if (!laws.nonideal) {
    std::fill(nodeS.begin() + 1, nodeS.end(), laws.s);
    std::fill(nodeD.begin() + 1, nodeD.end(), laws.D);
    return;
  }
  if (laws.csCl) {
    for (int i = 1; i <= m; ++i) {
      nodeS[i] = CsClSedimentationCoefficient(profile[i], laws.csClMolarMass);
      nodeD[i] = CsClDiffusionCoefficient(profile[i]);
    }
    return;
  }
  // Without both coefficient sets the node values stay as they are (0 after a load).
  if (!laws.sCoef || !laws.dCoef || laws.nS <= 0 || laws.nD <= 0) return;
  for (int i = 1; i <= m; ++i) {
    nodeS[i] = EvalNonIdealPolynomial(laws.sCoef, laws.nS, profile[i]);
    nodeD[i] = EvalNonIdealPolynomial(laws.dCoef, laws.nD, profile[i]);
  }
}

void CosoluteGradient::Load(double c0, double zoneWidth, const CosoluteLaws& laws) {
  for (int i = 1; i <= m; ++i) c[i] = r[i] < r[1] + zoneWidth ? 0.0 : c0;
  std::fill(nodeS.begin(), nodeS.end(), 0.0);
  std::fill(nodeD.begin(), nodeD.end(), 0.0);
  NodeCoefficients(c, laws);
  refactor = true;
  factorDt = 0;
  assembledRpm = -1;
}

int CosoluteGradient::Solve(double dt, Row& into, bool reuse) {
  // Without transport (s = D = 0) the profile stays exactly, not to the rounding of a solve.
  bool still = true;
  for (int i = 1; i <= m && still; ++i) still = transSub[i] == 0 && transDiag[i] == 0 && transSuper[i] == 0;
  if (still) {
    into = old;
    return kBandSolved;
  }
  if (!reuse) {
    for (int i = 1; i <= m; ++i) {
      leftSub[i] = massSub[i] - 0.5 * dt * transSub[i];
      leftDiag[i] = massDiag[i] - 0.5 * dt * transDiag[i];
      leftSuper[i] = massSuper[i] - 0.5 * dt * transSuper[i];
      rightSub[i] = massSub[i] + 0.5 * dt * transSub[i];
      rightDiag[i] = massDiag[i] + 0.5 * dt * transDiag[i];
      rightSuper[i] = massSuper[i] + 0.5 * dt * transSuper[i];
    }
  }
  TridiagProduct(rightSub.data(), rightDiag.data(), rightSuper.data(), old.data(), rhs.data(), m);
  if (reuse) {
    TridiagResolve(leftSub.data(), gam.data(), bet.data(), rhs.data(), into.data(), m);
    return kBandSolved;
  }
  factorDt = dt;
  refactor = false;
  const int status = TridiagFactorSolve(leftSub.data(), leftDiag.data(), leftSuper.data(), rhs.data(),
                                        into.data(), gam.data(), bet.data(), m);
  // A failed factorisation is never reused.
  if (status != kBandSolved) refactor = true;
  return status;
}

int CosoluteGradient::Step(double dt, double rpm, bool constantSpeed, const CosoluteLaws& laws) {
  std::copy(c.begin(), c.end(), old.begin());
  if (dt == 0 || m < 2) return kBandSolved;
  if (!laws.nonideal) {
    if (rpm != assembledRpm) {
      AssembleTransport(rpm);
      refactor = true;
    }
    const bool reuse = !refactor && constantSpeed && dt == factorDt;
    const int status = Solve(dt, c, reuse);
    if (status != kBandSolved) c = old;
    return status;
  }
  // Predictor with the coefficients of the old profile.
  NodeCoefficients(old, laws);
  startS = nodeS;
  startD = nodeD;
  AssembleTransport(rpm);
  int status = Solve(dt, pred, false);
  if (status != kBandSolved) {
    c = old;
    return status;
  }
  // Corrector with the mean of the coefficients at the old and the predicted profile.
  NodeCoefficients(pred, laws);
  for (int i = 1; i <= m; ++i) {
    nodeS[i] = 0.5 * (startS[i] + nodeS[i]);
    nodeD[i] = 0.5 * (startD[i] + nodeD[i]);
  }
  AssembleTransport(rpm);
  status = Solve(dt, c, false);
  if (status != kBandSolved) c = old;
  // The transport of the next step is rebuilt from its own coefficients.
  assembledRpm = -1;
  return status;
}

double CosoluteGradient::At(double x) const {
  if (m < 2) return m == 1 ? c[1] : 0.0;
  if (x <= r[1]) return c[1];
  if (x >= r[m]) return c[m];
  int k = static_cast<int>((x - r[1]) / h) + 1;
  k = std::clamp(k, 1, m - 1);
  const double t = (x - r[k]) / (r[k + 1] - r[k]);
  return c[k] + t * (c[k + 1] - c[k]);
}

void CosoluteGradient::Sample(const double* x, int n, double* out, double ahead) const {
  if (m < 2 || n < 1) {
    for (int i = 1; i <= n; ++i) out[i] = At(x[i]);
    return;
  }
  // The cell and weight of each radius are kept while the same radii come again (a static grid
  // asks at every step): then a sample is one product, no search and no division.
  bool same = sampleX.size() == static_cast<size_t>(n) + 1;
  for (int i = 1; i <= n && same; ++i) same = sampleX[i] == x[i];
  if (!same) {
    try {
      sampleX.assign(x, x + n + 1);
      sampleCell.assign(n + 1, 1);
      sampleT.assign(n + 1, 0.0);
    } catch (const std::bad_alloc&) {
      sampleX.clear();
      for (int i = 1; i <= n; ++i) out[i] = At(x[i]);
      return;
    }
    // Rising radii walk the cells; others start the walk anew.
    int k = 1;
    for (int i = 1; i <= n; ++i) {
      const double xi = x[i];
      if (xi <= r[1]) {
        sampleCell[i] = 1;
      } else if (xi >= r[m]) {
        sampleCell[i] = m;
      } else {
        if (xi < r[k]) k = 1;
        while (k < m - 1 && xi >= r[k + 1]) ++k;
        sampleCell[i] = k;
        sampleT[i] = (xi - r[k]) / (r[k + 1] - r[k]);
      }
    }
  }
  if (ahead > 0 && old.size() == c.size()) {
    auto node = [&](int k) { return std::max(0.0, c[k] + ahead * (c[k] - old[k])); };
    for (int i = 1; i <= n; ++i) {
      const int k = sampleCell[i];
      const double t = sampleT[i];
      out[i] = t == 0 ? node(k) : node(k) + t * (node(k + 1) - node(k));
    }
    return;
  }
  for (int i = 1; i <= n; ++i) {
    const int k = sampleCell[i];
    const double t = sampleT[i];
    out[i] = t == 0 ? c[k] : c[k] + t * (c[k + 1] - c[k]);
  }
}

double CosoluteGradient::Amount() const {
  double sum = 0;
  for (int j = 1; j <= m; ++j) {
    double column = massDiag[j];
    if (j > 1) column += massSuper[j - 1];
    if (j < m) column += massSub[j + 1];
    sum += column * c[j];
  }
  return sum;
}
