// The points at which the engines meet the inhomogeneous-solvent model: the local viscosity and
// buoyancy factors at the nodes, the species' s in the solvent at one atmosphere, and the steps of
// a sedimenting co-solute.
//
// This build carries the homogeneous forms only: unit factors, the unconverted s, and no
// co-solute steps (InitCosolute reports that none could be set up, so the solution runs without
// them).  The co-solute sub-solver replaces these bodies.

#include <algorithm>

#include "lamm/lamm_ideal.h"
#include "numerics/cvector.h"

bool CLammIdeal::InitCosolute() { return false; }

void CLammIdeal::StepCosolute() {}

void CLammIdeal::InitSolventFactors(const double* radii) {
  if (!CLpViscosityFactor || !CLpBuoyancyFactor) return;
  std::fill(CLpViscosityFactor + 1, CLpViscosityFactor + CLnGrid + 1, 1.0);
  std::fill(CLpBuoyancyFactor + 1, CLpBuoyancyFactor + CLnGrid + 1, 1.0);
}

void CLammIdeal::UpdateSolventFactors(const double* radii) {}

double CLammIdeal::SolventCorrectedS(double s) { return s; }

void CLammIdeal::LoadCosoluteTable() {
  if (CLbCosoluteCsCl) return;
  auto read = [](const std::string& path, LammDoubles& coef, int& count) {
    if (!coef.empty() || path.empty()) return;
    CVector v;
    v.ReadFromFile(path.c_str());
    if (v.count == 0) return;
    count = static_cast<int>(v.count);
    coef.assign(count + 1, 0.0);
    for (int i = 1; i <= count; ++i) coef[i] = v.data[i - 1];
  };
  read(CLpCosoluteDFile, CLpCosoluteDCoef, CLnCosoluteDCoef);
  read(CLpCosoluteSFile, CLpCosoluteSCoef, CLnCosoluteSCoef);
}
