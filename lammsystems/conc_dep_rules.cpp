// The coefficient rules of the concentration-dependent global solvers, their constants, the
// association table of the four-species schemes and the total-concentration profile of the c(s)
// model with a non-ideal discrete component.

#include "lammsystems/conc_dep_rules.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "lamm/global_solver_grid.h"
#include "lamm/globals.h"
#include "lamm/solvent_laws.h"
#include "lammsystems/conc_dep_moving_solver.h"
#include "lammsystems/ctot_table.h"
#include "lammsystems/globals.h"
#include "lammsystems/inhomogeneous_solvent.h"
#include "lammsystems/moving_frame_solver.h"
#include "scandata/globals.h"

float xAssocK = 1e10f;
double xAssocKSquared = 1e20;
double xAssocKCubed = 1e30;
float xKs = 1e-8f;
float xKd = 1e-8f;
float xAssocK1 = 0;
float xAssocK2 = 0;
std::uint8_t bNonidealTablesActive = 0;
std::uint8_t bNonidealCsClActive = 0;
std::uint8_t& bDimerNonideal = bAssocNonideal;
double xPredictorDt = 0;
double* pNodeS = nullptr;
double* pNodeD = nullptr;
double* pLammConcPred = nullptr;
double xAssocTableRatio = std::pow(xAssocTableMaxConc / xAssocTableMinConc, 1.0 / (nAssocTableRows - 1));
std::vector<AssocTableRow> pAssocTable;
std::uint8_t bAssocTableBuilt = 0;
int nAssocTableLastHit = 1;

namespace {

ModelQuery gCsQuery;
std::vector<double> gNodeS, gNodeD, gPred;
// The radii of the nodes in the middle of a step of the moving frame.
std::vector<double> gMidRadii;

// The undefined arithmetic of a rule ends the solution instead of reaching a matrix.
void Undefined() { nLammError2 = 1; }

double NonNegative(double c) { return c > 0 ? c : 0.0; }

// Predict at pLammConcOld, correct as the mean with the value at pLammConcPred.
template <class Rule>
void Predict(Rule rule) {
  for (int i = 1; i <= GlobalGrid().points; ++i) rule(pLammConcOld[i], &pNodeS[i], &pNodeD[i]);
}
template <class Rule>
void Correct(Rule rule) {
  for (int i = 1; i <= GlobalGrid().points; ++i) {
    double s, D;
    rule(pLammConcPred[i], &s, &D);
    pNodeS[i] = 0.5 * (pNodeS[i] + s);
    pNodeD[i] = 0.5 * (pNodeD[i] + D);
  }
}

void NonidealRule(double c, double* s, double* D) {
  bool undefined = false;
  NonidealCoefficients(c, s, D, &undefined);
  if (undefined) Undefined();
}

void TableRule(double c, double* s, double* D) { LookupAssociationTable(c, s, D); }

// s_w and D_g of the dimer rule from one root.
void DimerRule(double c, double* s, double* D) {
  const double u = DimerRatio(c);
  if (std::isinf(u)) {
    *s = xNonidealS2;
    *D = xNonidealD2;
    return;
  }
  *s = (xNonidealS1 + u * xNonidealS2) / (1 + u);
  *D = (xNonidealD1 + 2 * u * xNonidealD2) / (1 + 2 * u);
}

void TrimerRule(double c, double* s, double* D) {
  const double c1 = CubicMonomerConc(c);
  const double u = xAssocK * c1 * c1;
  *s = (xNonidealS1 + u * xNonidealS2) / (1 + u);
  *D = (xNonidealD1 + 3 * u * xNonidealD2) / (1 + 3 * u);
}

}  // namespace

void EnsureConcDepNodeArrays(int n) {
  const std::size_t size = static_cast<std::size_t>(std::max(n, 1)) + 1;
  for (std::vector<double>* v : {&gNodeS, &gNodeD, &gPred}) v->assign(size, 0.0);
  pNodeS = gNodeS.data();
  pNodeD = gNodeD.data();
  pLammConcPred = gPred.data();
}

bool NonidealSpeciesModel() { return bNonidealSingle || CsNonidealDiscreteModel(); }
bool CsNonidealDiscreteModel() { return gCsQuery && gCsQuery(); }

ModelQuery SetCsNonidealDiscreteQuery(ModelQuery query) {
  std::swap(gCsQuery, query);
  return query;
}
bool AssociationSchemeModel() { return bMonomer148 || bMonomer124; }

bool PrepareConcDepConstants(bool buildTable) {
  const bool nonideal = NonidealSpeciesModel() && !bMonomerDimer && !bMonomerTrimer;
  // The entry sets or clears the table mode, so that constants after a table run are constants.
  bNonidealTablesActive = nonideal && bNonidealTables ? 1 : 0;
  bNonidealCsClActive = bNonidealTablesActive && bNonidealCsClLaws ? 1 : 0;
  if (nonideal) {
    if (bNonidealTablesActive) {
      ReadNonIdealTables(bNonidealCsClActive != 0);
    } else {
      const double scale = xSignalPerMgMl > 0 ? xSignalPerMgMl : 1.0;
      double ks = std::pow(10.0, static_cast<double>(xLog10Ks)) / scale;
      double kd = std::pow(10.0, static_cast<double>(xLog10Kd)) / scale;
      if (!bNonidealCoeffSign) ks = -ks, kd = -kd;
      xKs = static_cast<float>(ks);
      xKd = static_cast<float>(kd);
      if (!std::isfinite(xKs) || !std::isfinite(xKd)) {
        Undefined();
        return false;
      }
    }
  } else {
    xAssocK = std::pow(10.0f, xAssocLog10K);
    if (bMonomerTrimer) {
      xAssocKSquared = static_cast<double>(xAssocK) * xAssocK;
      xAssocKCubed = xAssocKSquared * xAssocK;
    }
  }
  if (bMonomerDimer && bDimerNonideal) {
    xKs = std::pow(10.0f, xLog10Ks);
    if (!std::isfinite(xKs)) {
      Undefined();
      return false;
    }
  }
  if (AssociationSchemeModel() && buildTable) {
    xAssocK1 = std::pow(10.0f, xAssocLog10K1);
    xAssocK2 = std::pow(10.0f, xAssocLog10K2);
    BuildAssociationTable();
  }
  return true;
}

// ---- Rules at one concentration --------------------------------------------------------------------

double DimerRatio(double c) {
  const double K = xAssocK;
  return 0.5 * (std::sqrt(1 + 4 * K * NonNegative(c)) - 1);
}

double DimerWeightAverageS(double c) {
  double s, D;
  DimerRule(c, &s, &D);
  return s;
}

double DimerGradientAverageD(double c) {
  double s, D;
  DimerRule(c, &s, &D);
  return D;
}

double CubicMonomerConc(double c) {
  c = NonNegative(c);
  const double K = xAssocK;
  if (!(K > 0)) return c;
  if (c == 0) return 0;  // A = B
  const double half = c / (2 * K);
  const double R = std::sqrt(half * half + 1 / (27 * K * K * K));
  const double A = std::pow(half + R, 1.0 / 3.0);
  // B = (R - c/(2K))^(1/3), taken as 1/(3 K A) (A^3 B^3 = R^2 - c^2/(4K^2) = 1/(27 K^3)): the
  // difference R - c/(2K) would cancel to nothing at high concentrations.
  const double B = 1 / (3 * K * A);
  return A - B;
}

double TrimerWeightAverageS(double c) {
  double s, D;
  TrimerRule(c, &s, &D);
  return s;
}

double TrimerGradientAverageD(double c) {
  double s, D;
  TrimerRule(c, &s, &D);
  return D;
}

void NonidealCoefficients(double c, double* s, double* D, bool* undefined) {
  if (bNonidealTablesActive) {
    if (bNonidealCsClActive) {
      *s = CsClSedimentationCoefficient(c);
      *D = CsClDiffusionCoefficient(c);
    } else {
      *s = EvalNonIdealPolynomial(pNonidealSCoeffs.data(), nNonidealSCoeffs, c);
      *D = EvalNonIdealPolynomial(pNonidealDCoeffs.data(), nNonidealDCoeffs, c);
    }
    return;
  }
  const double fs = 1 + static_cast<double>(xKs) * c, fd = 1 + static_cast<double>(xKd) * c;
  if (!(fs > 0) || !(fd >= 0)) {
    *undefined = true;
    *s = xNonidealS1;
    *D = xNonidealD1;
    return;
  }
  *s = xNonidealS1 / fs;
  *D = xNonidealD1 * fd;
}

// ---- Node arrays ------------------------------------------------------------------------------------

void DimerCoefficientsPredict() {
  const double ks = xKs;
  for (int i = 1; i <= GlobalGrid().points; ++i) {
    const double c = pLammConcOld[i];
    double s, D;
    DimerRule(c, &s, &D);
    if (bDimerNonideal) {
      const double f = 1 + ks * c;
      if (f > 0)
        s /= f;
      else
        Undefined();
    }
    pNodeS[i] = s;
    pNodeD[i] = D;
  }
}

void DimerCoefficientsCorrect() {
  const double ks = xKs;
  for (int i = 1; i <= GlobalGrid().points; ++i) {
    const double old = pLammConcOld[i], pred = pLammConcPred[i];
    double s, D;
    DimerRule(pred, &s, &D);
    if (bDimerNonideal) {
      // The mean weight-average s divided by the factor at the mean concentration.
      const double f = 1 + ks * 0.5 * (old + pred);
      const double mean = 0.5 * (DimerWeightAverageS(old) + s);
      if (f > 0)
        pNodeS[i] = mean / f;
      else
        Undefined();
    } else {
      pNodeS[i] = 0.5 * (s + pNodeS[i]);
    }
    pNodeD[i] = 0.5 * (D + pNodeD[i]);
  }
}

void TrimerCoefficientsPredict() { Predict(TrimerRule); }
void TrimerCoefficientsCorrect() { Correct(TrimerRule); }

namespace {

// The constant-coefficient law s1 / (1 + ks c), D1 (1 + kd c) over the grid in one loop with its
// constants held in registers: the same expressions, node by node, as NonidealCoefficients, so the
// values are its values; it runs for every node of both halves of every step.
template <bool kCorrect>
void ConstantNonidealLaw(const double* c) {
  const double ks = xKs, kd = xKd, s1 = xNonidealS1, d1 = xNonidealD1;
  const int n = GlobalGrid().points;
  bool undefined = false;
  for (int i = 1; i <= n; ++i) {
    const double fs = 1 + ks * c[i], fd = 1 + kd * c[i];
    const bool bad = !(fs > 0) || !(fd >= 0);
    undefined |= bad;
    const double s = bad ? s1 : s1 / fs, D = bad ? d1 : d1 * fd;
    if constexpr (kCorrect) {
      pNodeS[i] = 0.5 * (pNodeS[i] + s);
      pNodeD[i] = 0.5 * (pNodeD[i] + D);
    } else {
      pNodeS[i] = s;
      pNodeD[i] = D;
    }
  }
  if (undefined) Undefined();
}

}  // namespace

void NonidealCoefficientsPredict() {
  if (CsNonidealDiscreteModel() && !bNonidealTablesActive) {
    // The total concentration of distribution and component at the middle of the step, at the
    // radii the nodes have then.
    const double t = xLammTime + 0.5 * xPredictorDt;
    const bool have = InterpolateCtotProfileAt(t, ConcDepNodeRadiiAt(t), GlobalGrid().points);
    for (int i = 1; i <= GlobalGrid().points; ++i)
      NonidealRule(have ? pCtotProfile[i] : pLammConcOld[i], &pNodeS[i], &pNodeD[i]);
    return;
  }
  if (bNonidealTablesActive)
    Predict(NonidealRule);
  else
    ConstantNonidealLaw<false>(pLammConcOld);
}

void NonidealCoefficientsCorrect() {
  // The c(s) variant keeps the coefficients of the middle of the step.
  if (CsNonidealDiscreteModel() && !bNonidealTablesActive) return;
  if (bNonidealTablesActive)
    Correct(NonidealRule);
  else
    ConstantNonidealLaw<true>(pLammConcPred);
}

void AssociationTablePredict() { Predict(TableRule); }
void AssociationTableCorrect() { Correct(TableRule); }

void ConcDepCoefficientsPredict() {
  if (bMonomerDimer)
    DimerCoefficientsPredict();
  else if (bMonomerTrimer)
    TrimerCoefficientsPredict();
  else if (NonidealSpeciesModel())
    NonidealCoefficientsPredict();
  else if (bAssocTableBuilt)
    AssociationTablePredict();
}

void ConcDepCoefficientsCorrect() {
  if (bMonomerDimer)
    DimerCoefficientsCorrect();
  else if (bMonomerTrimer)
    TrimerCoefficientsCorrect();
  else if (NonidealSpeciesModel())
    NonidealCoefficientsCorrect();
  else if (bAssocTableBuilt)
    AssociationTableCorrect();
}

// ---- Association table ------------------------------------------------------------------------------

double AssociationTotalConc(double x) {
  const double K1 = xAssocK1, K2 = xAssocK2;
  if (bMonomer148) return x + K1 * std::pow(x, 4) + K2 * std::pow(x, 8);
  if (bMonomer124) return x + K1 * x * x + K2 * std::pow(x, 4);
  return 0;
}

double AssociationWeightAverageS(double x) {
  const double K1 = xAssocK1, K2 = xAssocK2;
  if (bMonomer148) {
    const double a = K1 * std::pow(x, 3), b = K2 * std::pow(x, 7);
    return (xS1mer + xS4mer * a + xS8mer * b) / (1 + a + b);
  }
  if (bMonomer124) {
    const double a = K1 * x, b = K2 * std::pow(x, 3);
    return (xS1mer + xS4mer * a + xS8mer * b) / (1 + a + b);
  }
  return 0;
}

double AssociationGradientAverageD(double x) {
  const double K1 = xAssocK1, K2 = xAssocK2;
  if (bMonomer148) {
    const double a = 4 * K1 * std::pow(x, 3), b = 8 * K2 * std::pow(x, 7);
    return (xM1mer + a * xM4mer + b * xM8mer) / (1 + a + b);
  }
  if (bMonomer124) {
    const double a = 2 * K1 * x, b = 4 * K2 * std::pow(x, 3);
    return (xM1mer + a * xM4mer + b * xM8mer) / (1 + a + b);
  }
  return 0;
}

void BuildAssociationTable() {
  pAssocTable.assign(nAssocTableRows + 1, AssocTableRow{});
  double x = xAssocTableMinConc;
  for (int i = 1; i <= nAssocTableRows; ++i) {
    if (i > 1) x *= xAssocTableRatio;
    pAssocTable[i] = {x, AssociationTotalConc(x), AssociationWeightAverageS(x),
                      AssociationGradientAverageD(x)};
  }
  nAssocTableLastHit = 1;
  bAssocTableBuilt = 1;
}

void FreeAssociationTable() {
  std::vector<AssocTableRow>().swap(pAssocTable);
  bAssocTableBuilt = 0;
  nAssocTableLastHit = 1;
}

void LookupAssociationTable(double c, double* s, double* D) {
  const std::vector<AssocTableRow>& t = pAssocTable;
  const int n = nAssocTableRows;
  if (static_cast<int>(t.size()) <= n) {
    *s = *D = 0;
    return;
  }
  if (!(c > t[1].c)) {
    *s = t[1].s;
    *D = t[1].D;
    return;
  }
  if (c >= t[n].c) {
    *s = t[n].s;
    *D = t[n].D;
    return;
  }
  const int hit = nAssocTableLastHit;
  int i = hit > 10 && c > t[hit - 10].c ? hit - 10 : 1;
  while (i < n && c > t[i].c) ++i;
  nAssocTableLastHit = i;
  if (c == t[i].c) {
    *s = t[i].s;
    *D = t[i].D;
    return;
  }
  const AssocTableRow& lo = t[i - 1];
  const AssocTableRow& hi = t[i];
  const double f = (c - lo.c) / (hi.c - lo.c);
  *s = lo.s + f * (hi.s - lo.s);
  *D = lo.D + f * (hi.D - lo.D);
}

// ---- Node radii ----------------------------------------------------------------------------------------

const double* ConcDepNodeRadiiAt(double t) {
  if (!ConcDepFrameRunning() || !pLammFEWork) return pLammRadius;
  const int n = GlobalGrid().points;
  gMidRadii.assign(static_cast<std::size_t>(n) + 1, 0.0);
  const double E = std::exp(xFrameRate * (t - xFrameStartTime));
  const int q = FrameFirstStaticNode();
  gMidRadii[1] = Meniscus;
  for (int i = 2; i <= q - 1; ++i) gMidRadii[i] = pLammFEWork[i] * E;
  gMidRadii[n] = Bottom;
  for (int i = q; i < n; ++i) gMidRadii[i] = FrameBottomZone()[i - q];
  return gMidRadii.data();
}
