// The coefficient rules of the concentration-dependent solvers at their limits, their constants,
// and the association table of the four-species schemes.

#include "lammsystems/conc_dep_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lamm/globals.h"
#include "lamm/solvent_laws.h"
#include "lammsystems/ctot_table.h"
#include "lammsystems/globals.h"
#include "scandata/globals.h"
#include "tests/lammsystems/conc_dep_fixture.h"

namespace {

using lammsystemstest::ConcDepModel;
using lammsystemstest::kD1;
using lammsystemstest::kD2;
using lammsystemstest::kS1;
using lammsystemstest::kS2;

// One point of the node arrays: the predict form at `old`, the correct form with `pred`.
struct OnePoint {
  OnePoint() {
    keep.keep(nLammGrid, pLammConcOld, LammRun().nLammError2);
    nLammGrid = 1;
    EnsureConcDepNodeArrays(1);
    pLammConcOld = old;
  }
  void Set(double c, double p) {
    old[1] = c;
    ConcDep().pLammConcPred[1] = p;
  }
  testkit::GlobalsRestorer keep;
  double old[2] = {0, 0};
};

TEST(ConcDepRules, AssociationAndNonidealityTable) {
  ConcDepModel model;
  const double big = 1e12;
  struct Case {
    const char* what;
    int scheme;  // 2 dimer, 3 trimer
    double K, c, s, D;
  };
  const double trimerS = 9.0;
  const double trimerD = trimerS * kD1 / (3 * kS1);
  const Case cases[] = {
      {"K = 0: the monomer", 2, 0, 3, kS1, kD1},
      {"K = 1, c = 2: u = 1", 2, 1, 2, (kS1 + kS2) / 2, (kD1 + 2 * kD2) / 3},
      {"c -> infinity: the dimer", 2, 1, big, kS2, kD2},
      {"trimer K = 1, c = 2: c1 = 1", 3, 1, 2, (kS1 + trimerS) / 2, (kD1 + 3 * trimerD) / 4},
      {"trimer at c = 0", 3, 1, 0, kS1, kD1},
      {"negative c counts as 0", 2, 1, -0.5, kS1, kD1},
  };
  for (const Case& c : cases) {
    if (c.scheme == 2) model.Dimer(1);
    if (c.scheme == 3) model.Trimer(1, trimerS);
    ConcDep().xAssocK = static_cast<float>(c.K);
    const double s = c.scheme == 2 ? DimerWeightAverageS(c.c) : TrimerWeightAverageS(c.c);
    const double D = c.scheme == 2 ? DimerGradientAverageD(c.c) : TrimerGradientAverageD(c.c);
    EXPECT_NEAR(s, c.s, 1e-5 * c.s) << c.what;
    EXPECT_NEAR(D, c.D, 1e-5 * c.D) << c.what;
    bMonomerDimer = bMonomerTrimer = 0;
  }
  ConcDep().xAssocK = 1;
  EXPECT_NEAR(CubicMonomerConc(2), 1.0, 1e-12);
  EXPECT_EQ(CubicMonomerConc(0), 0.0);
  EXPECT_EQ(CubicMonomerConc(-1), 0.0);
  ConcDep().xAssocK = 0;
  EXPECT_EQ(CubicMonomerConc(2.5), 2.5);  // K = 0: all monomer
  EXPECT_EQ(DimerRatio(2.5), 0.0);
  // The root solves the cubic across many decades.
  ConcDep().xAssocK = 1e6;
  for (double c : {1e-9, 1e-4, 1.0, 1e3}) {
    const double c1 = CubicMonomerConc(c);
    EXPECT_NEAR(c1 + 1e6 * c1 * c1 * c1, c, 1e-9 * c + 1e-20) << c;
  }
}

TEST(ConcDepRules, NonidealConstantsSignsAndScale) {
  ConcDepModel model;
  model.Nonideal(1, 1);
  xLog10Ks = 1;
  xLog10Kd = 0.5f;
  xSignalPerMgMl = 3.3;
  ASSERT_TRUE(PrepareConcDepConstants(true));
  EXPECT_NEAR(ConcDep().xKs, 10 / 3.3, 1e-5);
  EXPECT_NEAR(ConcDep().xKd, std::pow(10.0, 0.5) / 3.3, 1e-5);
  bNonidealCoeffSign = 0;
  ASSERT_TRUE(PrepareConcDepConstants(true));
  EXPECT_NEAR(ConcDep().xKs, -10 / 3.3, 1e-5);
  EXPECT_NEAR(ConcDep().xKd, -std::pow(10.0, 0.5) / 3.3, 1e-5);
  // The non-ideal dimer's ks is neither rescaled nor negated.
  bNonidealSingle = 0;
  model.Dimer(1);
  bAssocNonideal = 1;
  ASSERT_TRUE(PrepareConcDepConstants(true));
  EXPECT_NEAR(ConcDep().xKs, 10, 1e-5);
  EXPECT_EQ(&bDimerNonideal, &bAssocNonideal);
  // s1/(1 + ks c) and D1 (1 + kd c).
  bMonomerDimer = bAssocNonideal = 0;
  bNonidealCoeffSign = 1;
  xSignalPerMgMl = 1;
  model.Nonideal(0.5, 0.25);
  ASSERT_TRUE(PrepareConcDepConstants(true));
  double s, D;
  bool undefined = false;
  NonidealCoefficients(2, &s, &D, &undefined);
  EXPECT_FALSE(undefined);
  EXPECT_NEAR(s, kS1 / 2, 1e-6);
  EXPECT_NEAR(D, kD1 * 1.5, 1e-12);
}

// Arithmetic a formula leaves undefined never reaches a matrix: it ends the solution instead.
TEST(ConcDepRules, UndefinedArithmeticEndsTheSolution) {
  ConcDepModel model;
  OnePoint p;
  struct Case {
    const char* what;
    double ks, kd, c;
    bool error;
  };
  const Case cases[] = {
      {"1 + ks c > 0", -0.5, 0.1, 1.0, false}, {"1 + ks c = 0", -1, 0.1, 1.0, true},
      {"1 + ks c < 0", -2, 0.1, 1.0, true},    {"1 + kd c = 0 is allowed", 0.1, -1, 1.0, false},
      {"1 + kd c < 0", 0.1, -2, 1.0, true},
  };
  for (const Case& c : cases) {
    model.Nonideal(1, 1);
    ConcDep().xKs = static_cast<float>(c.ks);
    ConcDep().xKd = static_cast<float>(c.kd);
    LammRun().nLammError2 = 0;
    p.Set(c.c, c.c);
    NonidealCoefficientsPredict();
    NonidealCoefficientsCorrect();
    EXPECT_EQ(LammRun().nLammError2, c.error ? 1 : 0) << c.what;
    EXPECT_TRUE(std::isfinite(ConcDep().pNodeS[1]) && std::isfinite(ConcDep().pNodeD[1])) << c.what;
  }
  // The non-ideal dimer: 1 + ks c <= 0 in either form.
  bNonidealSingle = 0;
  model.Dimer(1);
  bAssocNonideal = 1;
  ConcDep().xAssocK = 1;
  ConcDep().xKs = -2;
  LammRun().nLammError2 = 0;
  p.Set(1, 1);
  DimerCoefficientsPredict();
  EXPECT_EQ(LammRun().nLammError2, 1);
  EXPECT_TRUE(std::isfinite(ConcDep().pNodeS[1]));
}

TEST(ConcDepRules, PredictAndCorrectForms) {
  ConcDepModel model;
  OnePoint p;
  model.Dimer(1);
  ConcDep().xAssocK = 1;
  p.Set(2, 0);
  DimerCoefficientsPredict();
  EXPECT_NEAR(ConcDep().pNodeS[1], (kS1 + kS2) / 2, 1e-6);
  DimerCoefficientsCorrect();  // the mean of the values at 2 and at 0
  EXPECT_NEAR(ConcDep().pNodeS[1], ((kS1 + kS2) / 2 + kS1) / 2, 1e-6);
  EXPECT_NEAR(ConcDep().pNodeD[1], ((kD1 + 2 * kD2) / 3 + kD1) / 2, 1e-12);
  // With non-ideality: the mean weight-average s over the factor at the mean concentration.
  bAssocNonideal = 1;
  ConcDep().xKs = 0.5;
  p.Set(2, 0);
  DimerCoefficientsPredict();
  EXPECT_NEAR(ConcDep().pNodeS[1], (kS1 + kS2) / 2 / 2, 1e-6);
  DimerCoefficientsCorrect();
  EXPECT_NEAR(ConcDep().pNodeS[1], ((kS1 + kS2) / 2 + kS1) / 2 / 1.5, 1e-6);
}

// Every entry sets or clears the table mode; the macromolecule's CsCl choice is its own.
TEST(ConcDepRules, TableModeAndCsClChoiceOfTheRun) {
  ConcDepModel model;
  model.Nonideal(1, 1);
  bCsClCosolute = 0;
  bNonidealTables = 1;
  bNonidealCsClLaws = 1;
  ASSERT_TRUE(PrepareConcDepConstants(true));
  EXPECT_EQ(ConcDep().bNonidealTablesActive, 1);
  EXPECT_EQ(ConcDep().bNonidealCsClActive, 1);
  EXPECT_EQ(bCsClCosolute, 0);  // the co-solute's switch is not the macromolecule's
  double s, D;
  bool undefined = false;
  NonidealCoefficients(0.5, &s, &D, &undefined);
  EXPECT_DOUBLE_EQ(s, CsClSedimentationCoefficient(0.5));
  EXPECT_DOUBLE_EQ(D, CsClDiffusionCoefficient(0.5));
  // A later solution with constants uses the constants.
  bNonidealTables = 0;
  ASSERT_TRUE(PrepareConcDepConstants(true));
  EXPECT_EQ(ConcDep().bNonidealTablesActive, 0);
  EXPECT_EQ(ConcDep().bNonidealCsClActive, 0);
  NonidealCoefficients(0.5, &s, &D, &undefined);
  EXPECT_NEAR(s, kS1 / (1 + 0.5), 1e-6);
  // A co-solute with the CsCl laws does not make the macromolecule's tables CsCl.
  bCsClCosolute = 1;
  bNonidealTables = 1;
  bNonidealCsClLaws = 0;
  ASSERT_TRUE(PrepareConcDepConstants(true));
  EXPECT_EQ(ConcDep().bNonidealCsClActive, 0);
}

TEST(ConcDepRules, AssociationTable) {
  ConcDepModel model;
  bMonomer124 = 1;
  xAssocLog10K1 = 1;
  xAssocLog10K2 = 2;
  xS1mer = 2;
  xS4mer = 3;
  xS8mer = 5;
  xM1mer = 6e-7f;
  xM4mer = 4e-7f;
  xM8mer = 3e-7f;
  ASSERT_TRUE(PrepareConcDepConstants(true));
  ASSERT_EQ(ConcDep().bAssocTableBuilt, 1);
  ASSERT_EQ(static_cast<int>(ConcDep().pAssocTable.size()), nAssocTableRows + 1);
  EXPECT_DOUBLE_EQ(ConcDep().pAssocTable[1].x, 1e-5);
  EXPECT_NEAR(ConcDep().pAssocTable[nAssocTableRows].x, 100, 1e-9);
  // Rows: c, s and D of their monomer concentration (1-2-4: x + K1 x^2 + K2 x^4).
  for (int i : {1, 500, 1000}) {
    const double x = ConcDep().pAssocTable[i].x;
    EXPECT_NEAR(ConcDep().pAssocTable[i].c, x + 10 * x * x + 100 * std::pow(x, 4),
                1e-9 * ConcDep().pAssocTable[i].c);
    EXPECT_NEAR(ConcDep().pAssocTable[i].s,
                (2 + 3 * 10 * x + 5 * 100 * x * x * x) / (1 + 10 * x + 100 * x * x * x), 1e-9);
  }
  double s, D;
  const AssocTableRow first = ConcDep().pAssocTable[1], last = ConcDep().pAssocTable[nAssocTableRows];
  LookupAssociationTable(0.5 * first.c, &s, &D);
  EXPECT_EQ(s, first.s);
  EXPECT_EQ(D, first.D);
  LookupAssociationTable(2 * last.c, &s, &D);
  EXPECT_EQ(s, last.s);
  EXPECT_EQ(D, last.D);
  LookupAssociationTable(ConcDep().pAssocTable[321].c, &s, &D);
  EXPECT_EQ(s, ConcDep().pAssocTable[321].s);
  EXPECT_EQ(ConcDep().nAssocTableLastHit, 321);
  // Between rows: linear in c.
  const AssocTableRow a = ConcDep().pAssocTable[600], b = ConcDep().pAssocTable[601];
  LookupAssociationTable(0.25 * a.c + 0.75 * b.c, &s, &D);
  EXPECT_NEAR(s, 0.25 * a.s + 0.75 * b.s, 1e-12);
  EXPECT_NEAR(D, 0.25 * a.D + 0.75 * b.D, 1e-18);
  // Slowly falling lookups start ten rows below the last hit and still find the bracket.
  for (int i = 700; i >= 650; --i) {
    const double c = 0.5 * (ConcDep().pAssocTable[i - 1].c + ConcDep().pAssocTable[i].c);
    LookupAssociationTable(c, &s, &D);
    EXPECT_EQ(ConcDep().nAssocTableLastHit, i);
    EXPECT_NEAR(s, 0.5 * (ConcDep().pAssocTable[i - 1].s + ConcDep().pAssocTable[i].s), 1e-12);
  }
  // A fall of more than ten rows searches from row 1.
  LookupAssociationTable(ConcDep().pAssocTable[100].c, &s, &D);
  EXPECT_EQ(ConcDep().nAssocTableLastHit, 100);
  // 1-4-8 in the same slots; no scheme: 0.
  bMonomer124 = 0;
  bMonomer148 = 1;
  EXPECT_NEAR(AssociationTotalConc(0.1), 0.1 + 10 * 1e-4 + 100 * 1e-8, 1e-15);
  EXPECT_NEAR(AssociationGradientAverageD(0.1),
              (6e-7 + 4 * 10 * 1e-3 * 4e-7 + 8 * 100 * 1e-7 * 3e-7) / (1 + 4 * 10 * 1e-3 + 8 * 100 * 1e-7),
              1e-12);
  bMonomer148 = 0;
  EXPECT_EQ(AssociationWeightAverageS(0.1), 0.0);
  FreeAssociationTable();
  EXPECT_EQ(ConcDep().bAssocTableBuilt, 0);
}

// The discrete component of c(s) with one non-ideal discrete component: s and D follow the total
// concentration of distribution and component in the middle of the step; the correct form keeps
// them.  Without a total-concentration table the component's own concentration serves.
TEST(ConcDepRules, CsDiscreteComponentFollowsTheTotalConcentration) {
  ConcDepModel model;
  OnePoint p;
  testkit::GlobalsRestorer keep;
  keep.keep(LammRun().xLammTime, nScans, pLammRadius, Meniscus);
  bNonidealSingle = 0;
  model.Species(kS1, kD1, 0, 0);
  SetCsNonidealDiscreteQuery([] { return true; });
  ASSERT_TRUE(NonidealSpeciesModel());
  ConcDep().xKs = 0.5;
  ConcDep().xKd = 0.25;
  LammRun().xLammTime = 100;
  ConcDep().xPredictorDt = 20;
  double radius[2] = {0, 6.5};
  pLammRadius = radius;
  Meniscus = 6.0f;
  // One level of 2 whose radius stays inside the node: the node sees the plateau, 2.
  nScans = 1;
  ASSERT_TRUE(AllocIsoConcentrationTable());
  ASSERT_EQ(IsoConcTable().nCtotLevels, 1);
  IsoConcTable().pCtotLevels[1] = 2;
  for (int j = 1; j <= nCtotTimes; ++j) {
    IsoConcTable().pCtotTimes[j] = 10.0 * j;
    IsoConcTable().ppTimeLevelRadius[j][1] = 6.1;
  }
  p.Set(0.5, 0.7);
  NonidealCoefficientsPredict();
  EXPECT_NEAR(ConcDep().pNodeS[1], kS1 / (1 + 0.5 * 2), 1e-6);
  EXPECT_NEAR(ConcDep().pNodeD[1], kD1 * (1 + 0.25 * 2), 1e-12);
  NonidealCoefficientsCorrect();
  EXPECT_NEAR(ConcDep().pNodeS[1], kS1 / 2, 1e-6);
  FreeIsoConcentrationTable();
  NonidealCoefficientsPredict();
  EXPECT_NEAR(ConcDep().pNodeS[1], kS1 / (1 + 0.5 * 0.5), 1e-6);
}

}  // namespace
