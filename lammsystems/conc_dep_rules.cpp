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

// Evaluates s and D at the grid nodes for the concentration-dependent solvers as a
// predictor-corrector pair. PrepareConcDepConstants comes first and turns the stored logarithms
// into the constants in ConcDep(); a step then calls ConcDepCoefficientsPredict, which fills
// pNodeS and pNodeD from the old profile, and ConcDepCoefficientsCorrect, which averages them with
// values at the predicted profile. The order matters, because the corrector reads what the
// predictor left in those arrays. Both dispatch to one rule per model: closed formulas for dimer
// and trimer, a constant law or tables for the non-ideal species, and a searched table for the
// four-species schemes.
std::uint8_t& bDimerNonideal = bAssocNonideal;

namespace {

ModelQuery gCsQuery;
// The radii of the nodes in the middle of a step of the moving frame.
std::vector<double> gMidRadii;

// The undefined arithmetic of a rule ends the solution instead of reaching a matrix.
void Undefined() { LammRun().nLammError2 = 1; }

// The comparison is false for NaN as well, so NaN also counts as 0 in the roots.
double NonNegative(double c) { return c > 0 ? c : 0.0; }

// Predict at pLammConcOld, correct as the mean with the value at pLammConcPred.
template <class Rule>
void Predict(Rule rule) {
  double* const nodeS = ConcDep().pNodeS;
  double* const nodeD = ConcDep().pNodeD;
  for (int i = 1; i <= GlobalGrid().points; ++i) rule(pLammConcOld[i], &nodeS[i], &nodeD[i]);
}
template <class Rule>
void Correct(Rule rule) {
  double* const nodeS = ConcDep().pNodeS;
  double* const nodeD = ConcDep().pNodeD;
  const double* const pred = ConcDep().pLammConcPred;
  // nodeS and nodeD must still hold the predictor's values: 4.0 there and 3.8 at the predicted
  // profile give 3.9. A second call without a new prediction would average again and drift to
  // 3.85.
  for (int i = 1; i <= GlobalGrid().points; ++i) {
    double s, D;
    rule(pred[i], &s, &D);
    nodeS[i] = 0.5 * (nodeS[i] + s);
    nodeD[i] = 0.5 * (nodeD[i] + D);
  }
}

// Raises the run's error flag but still hands back finite values, so the node loop can finish
// before the solver looks at the flag.
void NonidealRule(double c, double* s, double* D) {
  bool undefined = false;
  NonidealCoefficients(c, s, D, &undefined);
  if (undefined) Undefined();
}

void TableRule(double c, double* s, double* D) { LookupAssociationTable(c, s, D); }

// s_w and D_g of the dimer rule from one root.
void DimerRule(double c, double* s, double* D) {
  const double u = DimerRatio(c);
  // An infinite ratio would make the averages below infinity over infinity, hence NaN; their limit
  // is the pure dimer.
  if (std::isinf(u)) {
    *s = xNonidealS2;
    *D = xNonidealD2;
    return;
  }
  *s = (ConcDepS1() + u * xNonidealS2) / (1 + u);
  *D = (ConcDepD1() + 2 * u * xNonidealD2) / (1 + 2 * u);
}

void TrimerRule(double c, double* s, double* D) {
  const double c1 = CubicMonomerConc(c);
  // u is the trimer-to-monomer ratio K c1^3 / c1. D is weighted by concentration gradients
  // instead, and d(K c1^3)/dc1 = 3u, which is where the factor 3 comes from.
  const double u = ConcDep().xAssocK * c1 * c1;
  *s = (ConcDepS1() + u * xNonidealS2) / (1 + u);
  *D = (ConcDepD1() + 3 * u * xNonidealD2) / (1 + 3 * u);
}

}  // namespace

void EnsureConcDepNodeArrays(int n) {
  // One slot more than the nodes, because the arrays are indexed from 1 and slot 0 stays unused.
  const std::size_t size = static_cast<std::size_t>(std::max(n, 1)) + 1;
  ConcDepState& state = ConcDep();
  for (std::vector<double>* v : {&state.nodeSStorage, &state.nodeDStorage, &state.predStorage})
    v->assign(size, 0.0);
  // The pointers are taken again after each assign, since assign may move the storage; copies held
  // from before this call can dangle.
  state.pNodeS = state.nodeSStorage.data();
  state.pNodeD = state.nodeDStorage.data();
  state.pLammConcPred = state.predStorage.data();
}

bool ConcDepSingleSpecies() {
  return ConcDep().options ? ConcDep().options->species.single : bNonidealSingle != 0;
}
float ConcDepS1() { return ConcDep().options ? ConcDep().options->species.s1 : xNonidealS1; }
float ConcDepD1() { return ConcDep().options ? ConcDep().options->species.D1 : xNonidealD1; }
bool ConcDepFixedSteps() { return ConcDep().options ? ConcDep().options->fixedDt : bFixedDt != 0; }
bool ConcDepRampOmega() { return ConcDep().options ? ConcDep().options->output.rampOmega : bRampOmega != 0; }

bool NonidealSpeciesModel() { return ConcDepSingleSpecies() || CsNonidealDiscreteModel(); }
// An empty query tests false, so the model counts as off until one is installed.
bool CsNonidealDiscreteModel() { return gCsQuery && gCsQuery(); }

ModelQuery SetCsNonidealDiscreteQuery(ModelQuery query) {
  // After the swap the parameter holds the former query, so a caller can put it back by passing
  // the returned value in again.
  std::swap(gCsQuery, query);
  return query;
}
bool AssociationSchemeModel() { return bMonomer148 || bMonomer124; }

bool PrepareConcDepConstants(bool buildTable) {
  // The association flags win over the non-ideal species, the same precedence as in
  // ConcDepCoefficientsPredict, so the constants set here belong to the rule that will run.
  const bool nonideal = NonidealSpeciesModel() && !bMonomerDimer && !bMonomerTrimer;
  // The entry sets or clears the table mode, so that constants after a table run are constants.
  ConcDep().bNonidealTablesActive = nonideal && bNonidealTables ? 1 : 0;
  ConcDep().bNonidealCsClActive = ConcDep().bNonidealTablesActive && bNonidealCsClLaws ? 1 : 0;
  if (nonideal) {
    if (ConcDep().bNonidealTablesActive) {
      ReadNonIdealTables(ConcDep().bNonidealCsClActive != 0);
    } else {
      // The logarithms are per mg/ml and the profile is in signal units. With ks = 0.01 and 2
      // signal units per mg/ml, ks becomes 0.005, and 1 mg/ml (c = 2) still gives ks c = 0.01. A
      // scale that is not positive counts as 1.
      const double scale = xSignalPerMgMl > 0 ? xSignalPerMgMl : 1.0;
      double ks = std::pow(10.0, static_cast<double>(xLog10Ks)) / scale;
      double kd = std::pow(10.0, static_cast<double>(xLog10Kd)) / scale;
      if (!bNonidealCoeffSign) ks = -ks, kd = -kd;
      ConcDep().xKs = static_cast<float>(ks);
      ConcDep().xKd = static_cast<float>(kd);
      // Tested on the stored floats, because a value such as 1e40 is finite as a double and out of
      // range for a float.
      if (!std::isfinite(ConcDep().xKs) || !std::isfinite(ConcDep().xKd)) {
        Undefined();
        return false;
      }
    }
  } else {
    ConcDep().xAssocK = std::pow(10.0f, xAssocLog10K);
    if (bMonomerTrimer) {
      // Squared in double: K = 1e20 fits a float but its square does not.
      ConcDep().xAssocKSquared = static_cast<double>(ConcDep().xAssocK) * ConcDep().xAssocK;
      ConcDep().xAssocKCubed = ConcDep().xAssocKSquared * ConcDep().xAssocK;
    }
  }
  // The dimer model skips the non-ideal branch above, so its ks has to be set here; otherwise xKs
  // would keep the value of an earlier solution.
  if (bMonomerDimer && bDimerNonideal) {
    ConcDep().xKs = std::pow(10.0f, xLog10Ks);
    if (!std::isfinite(ConcDep().xKs)) {
      Undefined();
      return false;
    }
  }
  // Without buildTable the table and its mark stay as they were, and bAssocTableBuilt decides
  // whether the dispatchers use it.
  if (AssociationSchemeModel() && buildTable) {
    ConcDep().xAssocK1 = std::pow(10.0f, xAssocLog10K1);
    ConcDep().xAssocK2 = std::pow(10.0f, xAssocLog10K2);
    BuildAssociationTable();
  }
  return true;
}

// ---- Rules at one concentration --------------------------------------------------------------------

double DimerRatio(double c) {
  // u is the ratio of dimer to monomer, the root of u + u^2 = K c. For K = 2 and c = 1 the square
  // root is 3 and u = 1, so s is (s1 + s2)/2 and D is (D1 + 2 D2)/3.
  const double K = ConcDep().xAssocK;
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
  const double K = ConcDep().xAssocK;
  // Catches K = 0 before the divisions below; without association all of c is monomer.
  if (!(K > 0)) return c;
  if (c == 0) return 0;  // A = B
  // Cardano's root for K = 1, c = 2: half = 1, R = 1.01835, A = 1.2638 and B = 0.2638, so c1 = 1,
  // and indeed 1 + 1^3 = 2.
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
  // Table mode returns before the range check below, so it leaves *undefined alone. The flag is
  // only ever set here, not cleared, so the caller must start it at false.
  if (ConcDep().bNonidealTablesActive) {
    if (ConcDep().bNonidealCsClActive) {
      *s = CsClSedimentationCoefficient(c);
      *D = CsClDiffusionCoefficient(c);
    } else {
      *s = EvalNonIdealPolynomial(pNonidealSCoeffs.data(), nNonidealSCoeffs, c);
      *D = EvalNonIdealPolynomial(pNonidealDCoeffs.data(), nNonidealDCoeffs, c);
    }
    return;
  }
  const double fs = 1 + static_cast<double>(ConcDep().xKs) * c,
               fd = 1 + static_cast<double>(ConcDep().xKd) * c;
  // fs divides and must be above 0, while fd = 0 is allowed and gives D = 0. For ks = -0.1 the law
  // ends at c = 10. The negated comparisons also catch NaN.
  if (!(fs > 0) || !(fd >= 0)) {
    *undefined = true;
    *s = ConcDepS1();
    *D = ConcDepD1();
    return;
  }
  *s = ConcDepS1() / fs;
  *D = ConcDepD1() * fd;
}

// ---- Node arrays ------------------------------------------------------------------------------------

void DimerCoefficientsPredict() {
  double* const nodeS = ConcDep().pNodeS;
  double* const nodeD = ConcDep().pNodeD;
  const double ks = ConcDep().xKs;
  for (int i = 1; i <= GlobalGrid().points; ++i) {
    const double c = pLammConcOld[i];
    double s, D;
    DimerRule(c, &s, &D);
    // The association average comes first and the factor 1 + ks c at the total concentration then
    // divides s alone; D is left as the dimer rule gives it.
    if (bDimerNonideal) {
      const double f = 1 + ks * c;
      if (f > 0)
        s /= f;
      else
        Undefined();
    }
    nodeS[i] = s;
    nodeD[i] = D;
  }
}

void DimerCoefficientsCorrect() {
  double* const nodeS = ConcDep().pNodeS;
  double* const nodeD = ConcDep().pNodeD;
  const double* const predicted = ConcDep().pLammConcPred;
  const double ks = ConcDep().xKs;
  for (int i = 1; i <= GlobalGrid().points; ++i) {
    const double old = pLammConcOld[i], pred = predicted[i];
    double s, D;
    DimerRule(pred, &s, &D);
    if (bDimerNonideal) {
      // The mean weight-average s divided by the factor at the mean concentration.
      const double f = 1 + ks * 0.5 * (old + pred);
      // The average at the old profile is computed afresh because nodeS already holds it divided
      // by the predictor's factor; using nodeS would apply non-ideality twice.
      const double mean = 0.5 * (DimerWeightAverageS(old) + s);
      if (f > 0)
        nodeS[i] = mean / f;
      else
        Undefined();
    } else {
      // Without non-ideality nodeS holds the plain average, so the ordinary mean of the two ends
      // of the step serves.
      nodeS[i] = 0.5 * (s + nodeS[i]);
    }
    nodeD[i] = 0.5 * (D + nodeD[i]);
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
  double* const nodeS = ConcDep().pNodeS;
  double* const nodeD = ConcDep().pNodeD;
  const double ks = ConcDep().xKs, kd = ConcDep().xKd, s1 = ConcDepS1(), d1 = ConcDepD1();
  const int n = GlobalGrid().points;
  bool undefined = false;
  for (int i = 1; i <= n; ++i) {
    const double fs = 1 + ks * c[i], fd = 1 + kd * c[i];
    const bool bad = !(fs > 0) || !(fd >= 0);
    // The flag is gathered over the loop and reported once at the end; a bad node takes s1 and D1
    // so that no infinity or NaN enters the arrays.
    undefined |= bad;
    const double s = bad ? s1 : s1 / fs, D = bad ? d1 : d1 * fd;
    if constexpr (kCorrect) {
      nodeS[i] = 0.5 * (nodeS[i] + s);
      nodeD[i] = 0.5 * (nodeD[i] + D);
    } else {
      nodeS[i] = s;
      nodeD[i] = D;
    }
  }
  if (undefined) Undefined();
}

}  // namespace

void NonidealCoefficientsPredict() {
  double* const nodeS = ConcDep().pNodeS;
  double* const nodeD = ConcDep().pNodeD;
  if (CsNonidealDiscreteModel() && !ConcDep().bNonidealTablesActive) {
    // The total concentration of distribution and component at the middle of the step, at the
    // radii the nodes have then.
    const double t = LammRun().xLammTime + 0.5 * ConcDep().xPredictorDt;
    const bool have = InterpolateCtotProfileAt(t, ConcDepNodeRadiiAt(t), GlobalGrid().points);
    for (int i = 1; i <= GlobalGrid().points; ++i)
      NonidealRule(have ? IsoConcTable().pCtotProfile[i] : pLammConcOld[i], &nodeS[i], &nodeD[i]);
    return;
  }
  if (ConcDep().bNonidealTablesActive)
    Predict(NonidealRule);
  else
    ConstantNonidealLaw<false>(pLammConcOld);
}

void NonidealCoefficientsCorrect() {
  // The c(s) variant keeps the coefficients of the middle of the step.
  if (CsNonidealDiscreteModel() && !ConcDep().bNonidealTablesActive) return;
  if (ConcDep().bNonidealTablesActive)
    Correct(NonidealRule);
  else
    ConstantNonidealLaw<true>(ConcDep().pLammConcPred);
}

void AssociationTablePredict() { Predict(TableRule); }
void AssociationTableCorrect() { Correct(TableRule); }

// The first matching flag decides. The arrays keep their earlier contents when no rule applies.
void ConcDepCoefficientsPredict() {
  if (bMonomerDimer)
    DimerCoefficientsPredict();
  else if (bMonomerTrimer)
    TrimerCoefficientsPredict();
  else if (NonidealSpeciesModel())
    NonidealCoefficientsPredict();
  else if (ConcDep().bAssocTableBuilt)
    AssociationTablePredict();
}

// Must choose in the same order as the predictor, since the mean would otherwise mix the
// coefficients of two models.
void ConcDepCoefficientsCorrect() {
  if (bMonomerDimer)
    DimerCoefficientsCorrect();
  else if (bMonomerTrimer)
    TrimerCoefficientsCorrect();
  else if (NonidealSpeciesModel())
    NonidealCoefficientsCorrect();
  else if (ConcDep().bAssocTableBuilt)
    AssociationTableCorrect();
}

// ---- Association table ------------------------------------------------------------------------------

double AssociationTotalConc(double x) {
  const double K1 = ConcDep().xAssocK1, K2 = ConcDep().xAssocK2;
  // x is the free monomer, and each further term is an oligomer by mass action. In the 1-2-4
  // scheme K1 = 2, K2 = 1 and x = 1 give c = 1 + 2 + 1 = 4.
  if (bMonomer148) return x + K1 * std::pow(x, 4) + K2 * std::pow(x, 8);
  if (bMonomer124) return x + K1 * x * x + K2 * std::pow(x, 4);
  return 0;
}

double AssociationWeightAverageS(double x) {
  // a and b are the oligomer concentrations divided by x, which avoids 0/0 at x = 0. The 1-2-4
  // scheme reuses the xS4mer and xS8mer slots for its second and third species. With a = 2 and b =
  // 1 the average is (xS1mer + 2 xS4mer + xS8mer)/4.
  const double K1 = ConcDep().xAssocK1, K2 = ConcDep().xAssocK2;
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
  // The weights are the derivatives of the terms of AssociationTotalConc, so D is averaged over
  // gradients. For 1-2-4 with K1 = 2, K2 = 1 and x = 1, a = 4, b = 4 and the divisor is 9. The
  // diffusion coefficients come from the xM1mer, xM4mer and xM8mer slots.
  const double K1 = ConcDep().xAssocK1, K2 = ConcDep().xAssocK2;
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
  // Row 0 is filler for indexing from 1. K1 and K2 are powers of ten and so not negative, hence c
  // rises with x from row to row, and the lookup's search depends on that order.
  ConcDep().pAssocTable.assign(nAssocTableRows + 1, AssocTableRow{});
  double x = xAssocTableMinConc;
  for (int i = 1; i <= nAssocTableRows; ++i) {
    if (i > 1) x *= xAssocTableRatio;
    ConcDep().pAssocTable[i] = {x, AssociationTotalConc(x), AssociationWeightAverageS(x),
                                AssociationGradientAverageD(x)};
  }
  ConcDep().nAssocTableLastHit = 1;
  ConcDep().bAssocTableBuilt = 1;
}

void FreeAssociationTable() {
  // Swapping with an empty vector gives the memory back, whereas clear() would keep the capacity.
  std::vector<AssocTableRow>().swap(ConcDep().pAssocTable);
  ConcDep().bAssocTableBuilt = 0;
  ConcDep().nAssocTableLastHit = 1;
}

void LookupAssociationTable(double c, double* s, double* D) {
  const std::vector<AssocTableRow>& t = ConcDep().pAssocTable;
  const int n = nAssocTableRows;
  if (static_cast<int>(t.size()) <= n) {
    *s = *D = 0;
    return;
  }
  // Written negated so that NaN ends here too and does not reach the search.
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
  // Neighbouring nodes have similar concentrations, so the search resumes near the last row: after
  // a hit at 500 it starts at 490 if c lies above that row, else at row 1. The hint affects speed,
  // not the result.
  const int hit = ConcDep().nAssocTableLastHit;
  int i = hit > 10 && c > t[hit - 10].c ? hit - 10 : 1;
  while (i < n && c > t[i].c) ++i;
  ConcDep().nAssocTableLastHit = i;
  if (c == t[i].c) {
    *s = t[i].s;
    *D = t[i].D;
    return;
  }
  // c is above row 1, so the search has moved to i of at least 2 and row i - 1 exists below c.
  const AssocTableRow& lo = t[i - 1];
  const AssocTableRow& hi = t[i];
  // With c = 2.5 between rows at 2 and 4, f = 0.25, a quarter of the way from lo to hi.
  const double f = (c - lo.c) / (hi.c - lo.c);
  *s = lo.s + f * (hi.s - lo.s);
  *D = lo.D + f * (hi.D - lo.D);
}

// ---- Node radii ----------------------------------------------------------------------------------------

const double* ConcDepNodeRadiiAt(double t) {
  if (!ConcDepFrameRunning() || !pLammFEWork) return pLammRadius;
  const int n = GlobalGrid().points;
  gMidRadii.assign(static_cast<std::size_t>(n) + 1, 0.0);
  // Growth of the travelling radii since the frame's start: a rate of 1e-5 per second over 1000 s
  // gives E = 1.01005 and takes a node from 6.0 to 6.0603.
  const double E = std::exp(LammFrame().xFrameRate * (t - LammFrame().xFrameStartTime));
  const int q = FrameFirstStaticNode();
  gMidRadii[1] = Meniscus;
  for (int i = 2; i <= q - 1; ++i) gMidRadii[i] = pLammFEWork[i] * E;
  gMidRadii[n] = Bottom;
  // The bottom zone's list is indexed from node q, so entry 0 is node q. The loop is empty when q
  // = n, which leaves just the bottom itself at rest.
  for (int i = q; i < n; ++i) gMidRadii[i] = FrameBottomZone()[i - q];
  return gMidRadii.data();
}
