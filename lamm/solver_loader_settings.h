#pragma once
// The settings of CLammIdeal's three long loaders, each one value type: the inhomogeneous solvent
// (LoadInhomogeneousSolvent), the sedimenting co-solute that makes the gradient
// (LoadCosoluteSedimentation) and the concentration-dependent model (LoadNonIdeality).  The
// caller fills the fields it knows by name (fit/solver_object_setup.cpp and the discrete
// evaluation fill them from the globals); the loaders copy them into the object, which owns its
// copies.  Arrays named here stay the caller's and are read only during the loader's call.
//
// Units: s in S, D in cm^2/s, concentrations in the signal's units, compressibility in 1/bar,
// densities in g/ml, viscosities in Pa s unless a field says relative.  Any thread.

#include <array>
#include <optional>
#include <string>

struct InhomogeneousSolventSettings {
  bool inhomogeneous = false;
  bool switch1 = false;
  bool compressible = false;
  bool switch3 = false;
  double compressibility = 0;
  float apparentVbar = 0;  // ml/g
  float viscosity = 0;     // Pa s
  float density = 0;       // g/ml
  float vbar = 0;          // ml/g
  float vbarRho = 0;       // vbar * density
  float density1Atm = 0;   // g/ml
  float viscosity1Atm = 0;
  float relViscosity1Atm = 0;
  float solventConst4 = 0;
  // The four coefficients of the density gradient; none: the object keeps its own.
  std::optional<std::array<double, 4>> densityGradientCoef;
};

struct CosoluteSedimentationSettings {
  bool inhomogeneous = false;
  bool dynamicGradient = false;
  bool addWaterCompressibility = false;
  double cosoluteS = 0;  // S
  double cosoluteD = 0;  // cm^2/s
  bool sedimentingCosolute = false;
  int cosoluteGrid = 0;  // grid points of the co-solute's solution
  bool cosoluteNonideal = false;
  bool readTable = false;  // read the s and D tables (with cosoluteNonideal)
  double cosoluteC0 = 0;
  bool showCosolute = false;
  bool saveCosoluteScans = false;
  double compressibility = 0;
  std::string folder;  // where the co-solute's files go (at most 259 characters are kept)
  bool cosoluteCsCl = false;
  std::string sFile, dFile;  // the s and D tables (at most 259 characters each)
  // Polynomial coefficients [0..n] of the viscosity and density laws; null or n <= 0: none.
  const double* viscosityCoef = nullptr;
  int nViscosityCoef = 0;
  const double* densityCoef = nullptr;
  int nDensityCoef = 0;
};

// A concentration-dependent model of one species (n = 0) or of n components with arrays
// c0, s, D, weight [1..n] (weight null: 1 each).
struct NonIdealitySettings {
  bool ideal = false;
  bool nonIdealModel = false;
  bool associationModel = false;
  bool concDepEngine = false;
  bool multiComponent = false;
  int n = 0;
  const double* c0 = nullptr;
  const double* s = nullptr;
  const double* D = nullptr;
  const double* weight = nullptr;
  float log10Ks = 0;
  float log10Kd = 0;
  bool ksNegative = false;
  bool kdNegative = false;
  double scale = 0;   // signal per mg/ml
  double sModel = 0;  // S, the single species' s
  double dModel = 0;  // cm^2/s
  double c0Model = 0;
};
