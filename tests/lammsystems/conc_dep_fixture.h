#pragma once
// The models of the concentration-dependent solvers set up as an evaluation leaves them (D in
// cm^2/s), every model flag and constant put back when the fixture ends.

#include <cmath>

#include "lammsystems/conc_dep_rules.h"
#include "lammsystems/ctot_table.h"
#include "lammsystems/globals.h"
#include "scandata/globals.h"
#include "tests/testkit/core.h"

namespace lammsystemstest {

// Monomer and dimer of the case: s1 4.3 S, D1 6e-7 cm^2/s, s2 6.8 S, s2/D2 = 2 s1/D1.
inline constexpr double kS1 = 4.3, kD1 = 6e-7, kS2 = 6.8;
inline constexpr double kD2 = kS2 * kD1 / (2 * kS1);

struct ConcDepModel {
  ConcDepModel() {
    keep.keep(bMonomerDimer, bMonomerTrimer, bMonomer148, bMonomer124, bAssocNonideal, bNonidealSingle,
              bNonidealTables, bNonidealCsClLaws, bNonidealCoeffSign, bCsClCosolute);
    keep.keep(xNonidealS1, xNonidealS2, xNonidealD1, xNonidealD2, xAssocLog10K, xLog10Ks, xLog10Kd,
              xSignalPerMgMl, xS1mer, xS4mer, xS8mer, xM1mer, xM4mer, xM8mer, xAssocLog10K1, xAssocLog10K2);
    keep.keep(ConcDep().xAssocK, ConcDep().xKs, ConcDep().xKd, ConcDep().xAssocK1, ConcDep().xAssocK2,
              ConcDep().bNonidealTablesActive, ConcDep().bNonidealCsClActive);
    bMonomerDimer = bMonomerTrimer = bMonomer148 = bMonomer124 = bAssocNonideal = bNonidealSingle = 0;
    bNonidealTables = bNonidealCsClLaws = 0;
    bNonidealCoeffSign = 1;
    xSignalPerMgMl = 1;
    xLog10Ks = xLog10Kd = -8;
  }
  ~ConcDepModel() {
    SetCsNonidealDiscreteQuery(nullptr);
    FreeIsoConcentrationTable();
  }
  // Monomer-dimer with association constant K (signal units).
  void Dimer(double K) {
    bMonomerDimer = 1;
    Species(kS1, kD1, kS2, kD2);
    xAssocLog10K = static_cast<float>(std::log10(K));
  }
  // Monomer-trimer with s3/D3 = 3 s1/D1.
  void Trimer(double K, double s3) {
    bMonomerTrimer = 1;
    Species(kS1, kD1, s3, s3 * kD1 / (3 * kS1));
    xAssocLog10K = static_cast<float>(std::log10(K));
  }
  // One non-ideal species with ks and kd (per signal unit: xSignalPerMgMl is 1).
  void Nonideal(double ks, double kd) {
    bNonidealSingle = 1;
    Species(kS1, kD1, 0, 0);
    xLog10Ks = static_cast<float>(std::log10(ks));
    xLog10Kd = static_cast<float>(std::log10(kd));
  }
  void Species(double s1, double D1, double s2, double D2) {
    xNonidealS1 = static_cast<float>(s1);
    xNonidealD1 = static_cast<float>(D1);
    xNonidealS2 = static_cast<float>(s2);
    xNonidealD2 = static_cast<float>(D2);
    LammRun().xCurrentS = s1;
    LammRun().xCurrentD = D1;
  }
  testkit::GlobalsRestorer keep;
};

}  // namespace lammsystemstest
