#pragma once
// Concentration-dependent sedimentation and diffusion coefficients of the global
// concentration-dependent solvers (conc_dep_static_solver.h, conc_dep_moving_solver.h): rapid
// monomer-dimer and monomer-trimer association, the 1-4-8 and 1-2-4 schemes through a table over
// log-spaced monomer concentrations, and the non-ideal single species (s1/(1 + ks c), D1 (1 + kd c),
// or s(c), D(c) from the "snonid.dat" / "dnonid.dat" polynomials or the CsCl laws).
//
// The model constants are those of lammsystems/globals.h (xNonidealS2 ... xAssocLog10K2; the D
// slots already in cm^2/s when a solution runs), and the single species s1, D1 and its model mark
// those of the running solution's options (global_solver_options.h; the stored xNonidealS1,
// xNonidealD1 and bNonidealSingle between solutions); concentrations in signal units, s in S.
//
// Every routine of the Predict / Correct pairs loops over the grid 1..nLammGrid and writes
// pNodeS[i] and pNodeD[i]: the predict form at pLammConcOld[i], the correct form the mean of the
// stored value and the value at pLammConcPred[i] (the dimer with non-ideality and the c(s) variant
// excepted, see the routines).  Arithmetic that a formula leaves undefined never reaches a matrix:
// a negative concentration counts as 0 in the roots, K = 0 gives c1 = c, and 1 + ks c <= 0 or
// 1 + kd c < 0 ends the solution with nLammError2 (the node keeps a finite value).
//
// Thread: GUI thread; the global solvers' state.

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "lammsystems/global_solver_options.h"

// The monomer-dimer model also divides s by 1 + ks c (the same byte as bAssocNonideal).
extern std::uint8_t& bDimerNonideal;

// Row i (1..1000) of the association table of the 1-4-8 and 1-2-4 schemes: monomer
// x_i = 1e-5 q^(i-1), q = (100/1e-5)^(1/999); total c(x), weight-average s(x) and gradient-average
// D(x).
struct AssocTableRow {
  double x, c, s, D;
};

// The state of the running concentration-dependent solution, reached through ConcDep(): its
// constants, the node arrays the rules write and the association table, which is kept from one
// solution to the next (built again by PrepareConcDepConstants).  Engine state of the global
// solvers: no dialog or file holds it.
struct ConcDepState {
  // ---- Constants of the running solution
  float xAssocK = 1e10f;         // 10^xAssocLog10K
  double xAssocKSquared = 1e20;  // K^2 (monomer-trimer)
  double xAssocKCubed = 1e30;    // K^3 (monomer-trimer)
  float xKs = 1e-8f;             // ks in use (per signal unit; negated with bNonidealCoeffSign clear)
  float xKd = 1e-8f;             // kd in use
  float xAssocK1 = 0;            // 10^xAssocLog10K1
  float xAssocK2 = 0;            // 10^xAssocLog10K2
  // Table mode of the running solution: set or cleared by every solver entry from bNonidealTables.
  std::uint8_t bNonidealTablesActive = 0;
  // The running solution's CsCl choice for the macromolecule (from bNonidealCsClLaws); the
  // co-solute's own bCsClCosolute is never touched by these solvers.
  std::uint8_t bNonidealCsClActive = 0;
  double xPredictorDt = 0;  // step length of the last predictor (s), reused by the corrector
  // ---- Node arrays, 1-based over 1..nLammGrid (null before the first solution); they point into
  // the storage below (EnsureConcDepNodeArrays).
  double* pNodeS = nullptr;         // s at each point for the current step (S)
  double* pNodeD = nullptr;         // D at each point (cm^2/s)
  double* pLammConcPred = nullptr;  // the predicted profile of the step
  std::vector<double> nodeSStorage, nodeDStorage, predStorage;
  // ---- The association table [1..nAssocTableRows], its mark and the row of the last lookup
  std::vector<AssocTableRow> pAssocTable;
  std::uint8_t bAssocTableBuilt = 0;
  int nAssocTableLastHit = 1;
  // ---- The solution under way: the options its solver was handed (null between solutions), and
  // the mark of the moving frame's own step loop (ConcDepFrameRunning).
  const GlobalSolverOptions* options = nullptr;
  bool frameRunning = false;
};
extern ConcDepState gConcDepState;  // lammsystems/globals.cpp
inline ConcDepState& ConcDep() { return gConcDepState; }

// The single species, the step rule and the rotor option of the solution under way (its options),
// or the stored ones between solutions: bNonidealSingle, xNonidealS1, xNonidealD1, bFixedDt,
// bRampOmega.
bool ConcDepSingleSpecies();
float ConcDepS1();
float ConcDepD1();
bool ConcDepFixedSteps();
bool ConcDepRampOmega();

// Makes the three arrays (zero-filled) for n points.
void EnsureConcDepNodeArrays(int n);

// ---- Which rule ----------------------------------------------------------------------------------
// The single non-ideal species, or the discrete component of the c(s) model with one non-ideal
// discrete component (bCsPlusNonidealDiscrete of the distributions, told by the query that the main
// window installs; none: not that model).
bool NonidealSpeciesModel();
bool CsNonidealDiscreteModel();
using ModelQuery = std::function<bool()>;
// Installs the query and returns the previous one.
ModelQuery SetCsNonidealDiscreteQuery(ModelQuery query);
bool AssociationSchemeModel();  // 1-4-8 or 1-2-4

// The constants at the start of a solution (the moving-frame solver passes buildTable false):
// table mode with the polynomial files read (ReadNonIdealTables) or the CsCl laws, ks and kd, the
// association constants, and for 1-4-8 / 1-2-4 the table.  False, with nLammError2 set, when the
// constants leave the rules undefined (ks or kd not finite).
bool PrepareConcDepConstants(bool buildTable);

// ---- Rules at one concentration ------------------------------------------------------------------
// Monomer-dimer: u = (sqrt(1 + 4 K c) - 1)/2, s_w = (s1 + u s2)/(1 + u), D_g = (D1 + 2u D2)/(1 + 2u).
double DimerRatio(double c);
double DimerWeightAverageS(double c);
double DimerGradientAverageD(double c);
// Monomer-trimer: c1 of K c1^3 + c1 = c by Cardano's formula; u = K c1^2,
// s_w = (s1 + u s2)/(1 + u), D_g = (D1 + 3u D2)/(1 + 3u).
double CubicMonomerConc(double c);
double TrimerWeightAverageS(double c);
double TrimerGradientAverageD(double c);
// The non-ideal species at c: constants s1/(1 + ks c), D1 (1 + kd c), or the tables / CsCl laws in
// table mode.  *undefined is set when 1 + ks c <= 0 or 1 + kd c < 0 (s and D are then s1, D1).
void NonidealCoefficients(double c, double* s, double* D, bool* undefined);

// ---- Node arrays ----------------------------------------------------------------------------------
void DimerCoefficientsPredict();
void DimerCoefficientsCorrect();
void TrimerCoefficientsPredict();
void TrimerCoefficientsCorrect();
void NonidealCoefficientsPredict();
void NonidealCoefficientsCorrect();
void AssociationTablePredict();
void AssociationTableCorrect();
// The rule of the running model in the order of the model flags (dimer, trimer, non-ideal, table);
// nothing when none applies.
void ConcDepCoefficientsPredict();
void ConcDepCoefficientsCorrect();

// ---- Association table of the 1-4-8 and 1-2-4 schemes ---------------------------------------------
inline constexpr int nAssocTableRows = 1000;
inline constexpr double xAssocTableMinConc = 1e-5;
inline constexpr double xAssocTableMaxConc = 100;
// q, the ratio of neighbouring rows' monomer concentrations.
inline const double xAssocTableRatio =
    std::pow(xAssocTableMaxConc / xAssocTableMinConc, 1.0 / (nAssocTableRows - 1));
double AssociationTotalConc(double x);
double AssociationWeightAverageS(double x);
double AssociationGradientAverageD(double x);
void BuildAssociationTable();
void FreeAssociationTable();
// s and D at total concentration c: row 1 below the table, the last row above it, the row itself
// at a row's c, else linear between the bracketing rows (searched from ten rows below the last hit
// when c lies above that row).
void LookupAssociationTable(double c, double* s, double* D);

// ---- Node radii ----------------------------------------------------------------------------------
// The radii of the solver's nodes at time t (s): pLammRadius on the static grid; while the moving
// frame solves (ConcDepFrameRunning), x_i exp(k (t - t0)) for the interior nodes and the meniscus
// and bottom at the ends, whatever pLammRadius was last brought to.  Valid until the next call.
// The c(s) variant takes its total concentration (lammsystems/ctot_table.h) at these radii at the
// middle of every step; without a table the component's own concentrations serve.
const double* ConcDepNodeRadiiAt(double t);
