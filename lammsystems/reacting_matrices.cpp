// Assembly of the reacting system's matrices and the contractions of its three-index bands.

#include "lammsystems/reacting_matrices.h"

#include "lamm/global_solver_grid.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "lammsystems/reacting_solver.h"
#include "lammsystems/triple_elements.h"

namespace {

// The (j - i, k - i) offsets of the seven band slots.
constexpr int kPairs[7][2] = {{-1, -1}, {-1, 0}, {0, -1}, {0, 0}, {0, 1}, {1, 0}, {1, 1}};

double* Slot(int role) { return ppReactingSystemSet[role]; }

}  // namespace

BandTriple ReactMassBands() { return {pLammMassSub, pLammMassDiag, pLammMassSuper}; }

// Every value other than 1 selects B, so a loop counting species from 0 must add 1, as
// TrapezoidalStepError does.
BandTriple ReactOperatorBandsOf(int species) {
  if (species == 1)
    return {Slot(kReactAOperatorLower), Slot(kReactAOperatorDiag), Slot(kReactAOperatorUpper)};
  return {Slot(kReactBOperatorLower), Slot(kReactBOperatorDiag), Slot(kReactBOperatorUpper)};
}

// The slot is added to the family's first role, so the seven roles of each family must stay
// consecutive and in the order of kPairs.
double* ReactTripleBand(int family, int p) {
  return Slot((family == 0 ? kReactProductMass : kReactComplexTransport) + p);
}

// Entries are assigned, not accumulated, so assembling again also undoes HalveReactMatrices.
void AssembleReactMatrices() {
  const int n = GlobalGrid().points;
  const double w2 = xReactW2e13, sFrame = kReactFrameS, K = xReactK;
  const double DA = xReactMA, DB = xReactMB, DAB = xReactMAB;
  const double sA = xReactSA, sB = xReactSB, sAB = xReactSAB;
  const BandTriple mass = ReactMassBands(), opA = ReactOperatorBandsOf(1), opB = ReactOperatorBandsOf(2);
  double* m[3] = {mass.lower, mass.diag, mass.upper};
  double* a[3] = {opA.lower, opA.diag, opA.upper};
  double* b[3] = {opB.lower, opB.diag, opB.upper};
  for (int i = 1; i <= n; ++i) {
    for (int d = 0; d < 3; ++d) {
      const int j = i + d - 1;
      // The corners lower[1] and upper[n] are not written here; the routines below test i before
      // they use them, or set them to 0.
      if (j < 1 || j > n) continue;
      const double stiff = ReactStiffnessElement(i, j), sed = ReactSedimentationElement(i, j);
      const double frame = sFrame != 0 ? w2 * sFrame * ReactFrameMotionElement(i, j) : 0.0;
      m[d][i] = ReactMassElement(i, j);
      a[d][i] = DA * stiff - w2 * sA * sed + frame;
      b[d][i] = DB * stiff - w2 * sB * sed + frame;
    }
    for (int p = 0; p < 7; ++p) {
      const int j = i + kPairs[p][0], k = i + kPairs[p][1];
      if (j < 1 || j > n || k < 1 || k > n) continue;
      // K is multiplied into both families, so a changed xReactK reaches the bands only through a
      // new assembly.
      ReactTripleBand(0, p)[i] = K * TripleMassElement(i, j, k);
      const double frame = sFrame != 0 ? w2 * sFrame * TripleFrameMotionElement(i, j, k) : 0.0;
      ReactTripleBand(1, p)[i] = K * (DAB * TripleStiffnessElement(i, j, k) -
                                      w2 * sAB * TripleSedimentationElement(i, j, k) + frame);
    }
  }
}

// Call it once per assembly. The solver passes scale 2 to get the full matrices back; after a
// second halving that would give only half the mass and half the operator.
void HalveReactMatrices() {
  const int n = GlobalGrid().points;
  for (const BandTriple t : {ReactMassBands(), ReactOperatorBandsOf(1), ReactOperatorBandsOf(2)})
    for (double* band : {t.lower, t.diag, t.upper})
      for (int i = 1; i <= n; ++i) band[i] *= 0.5;
}

namespace {

// out (+)= the contraction of one seven-band family with x.
void AddContraction(int family, const double* x, BandTriple out, int n) {
  const double *b0 = ReactTripleBand(family, 0), *b1 = ReactTripleBand(family, 1),
               *b2 = ReactTripleBand(family, 2);
  const double *b3 = ReactTripleBand(family, 3), *b4 = ReactTripleBand(family, 4),
               *b5 = ReactTripleBand(family, 5);
  const double* b6 = ReactTripleBand(family, 6);
  for (int i = 1; i <= n; ++i) {
    // In each slot pair (j, k), k picks the entry of x and j the output band: slots 0 and 1 go to
    // lower, 2 to 4 to diag, 5 and 6 to upper. Row 2's lower entry is thus b0 x_1 + b1 x_2.
    const double xl = i > 1 ? x[i - 1] : 0.0, xc = x[i], xr = i < n ? x[i + 1] : 0.0;
    if (i > 1) out.lower[i] += b0[i] * xl + b1[i] * xc;
    out.diag[i] += b2[i] * xl + b3[i] * xc + b4[i] * xr;
    if (i < n) out.upper[i] += b5[i] * xc + b6[i] * xr;
  }
}

// Overwrites the target, corners included, so it must come before AddContraction, which only adds.
void Copy(ConstBandTriple from, double scale, BandTriple to, int n) {
  for (int i = 1; i <= n; ++i) {
    to.lower[i] = i > 1 ? scale * from.lower[i] : 0.0;
    to.diag[i] = scale * from.diag[i];
    to.upper[i] = i < n ? scale * from.upper[i] : 0.0;
  }
}

}  // namespace

void ProductMassBands(ConstBandTriple mass, double scale, const double* x, BandTriple out, int n) {
  Copy(mass, scale, out, n);
  AddContraction(0, x, out, n);
}

void ReactOperatorBands(ConstBandTriple op, double scale, const double* x, const double* y, BandTriple out,
                        int n) {
  Copy(op, scale, out, n);
  AddContraction(1, x, out, n);
  // The complex's rate is K (B dA/dt + A dB/dt). When SolveSpecies solves for A, the first part
  // sits in P and the second is this term, with y the partner's rate dB/dt.
  if (y) AddContraction(0, y, out, n);
}

// Gives the same row as contracting with y and multiplying by x, without forming the tridiagonal
// bands.
double ProductMassRow(const double* x, const double* y, int i, int n) {
  const double* p[7];
  for (int q = 0; q < 7; ++q) p[q] = ReactTripleBand(0, q);
  const double yl = i > 1 ? y[i - 1] : 0, yc = y[i], yr = i < n ? y[i + 1] : 0;
  const double xl = i > 1 ? x[i - 1] : 0, xc = x[i], xr = i < n ? x[i + 1] : 0;
  return xl * (p[0][i] * yl + p[1][i] * yc) + xc * (p[2][i] * yl + p[3][i] * yc + p[4][i] * yr) +
         xr * (p[5][i] * yc + p[6][i] * yr);
}

// With c = h/2 this is the implicit side of SolveSpecies' step. Each entry depends only on the
// same entry of P and Q, so out may share their arrays.
void CombineBands(ConstBandTriple p, ConstBandTriple q, double c, BandTriple out, int n) {
  for (int i = 1; i <= n; ++i) {
    out.lower[i] = p.lower[i] + c * q.lower[i];
    out.diag[i] = p.diag[i] + c * q.diag[i];
    out.upper[i] = p.upper[i] + c * q.upper[i];
  }
  out.lower[1] = out.upper[n] = 0;
}

// Adds to rhs, so the caller clears it first; x must be a different array, because row i + 1 still
// reads x[i]. SolveSpecies passes c = -h/2: for a single entry P = 2, Q = 0.1 and h = 10 the
// explicit factor is 1.5 against 2.5 on the implicit side, so the value falls to 0.6 of itself.
void AddBandProduct(ConstBandTriple p, ConstBandTriple q, double c, const double* x, double* rhs, int n) {
  for (int i = 1; i <= n; ++i) {
    double sum = (p.diag[i] + c * q.diag[i]) * x[i];
    if (i > 1) sum += (p.lower[i] + c * q.lower[i]) * x[i - 1];
    if (i < n) sum += (p.upper[i] + c * q.upper[i]) * x[i + 1];
    rhs[i] += sum;
  }
}
