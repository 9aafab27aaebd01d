#pragma once
// Physical constants, one of each for the whole program, and the product of the gas constant and
// an absolute temperature (RT) that the loaders, the relations and the solvers share.  Header
// only, no state; any thread.
//
// Two gas constants exist on purpose: RGAS (8.31451e7 erg/(mol K)) is the one of the
// hydrodynamic relations, the Svedberg relation and the Lamm solvers; RGAS_EQUILIBRIUM
// (8.314472e7, exact in single precision) is the one of the equilibrium exponential and of the
// bottom-refinement measure 2R.  Results of stored fits rely on each staying where it is.

inline constexpr float AVOGADRO = 6.02214e23f;          // 1/mol
inline constexpr double RGAS = 8.31451e7;               // erg/(mol K)
inline constexpr double RGAS_SI = 8.31451;              // J/(mol K), RGAS before the 1e7 erg/J
inline constexpr double RGAS_EQUILIBRIUM = 8.314472e7;  // erg/(mol K), equilibrium exponential
inline constexpr float BOLTZMANN = 1.38065e-23f;        // J/K
inline constexpr double PI = 3.14159265358979323846;    // pi, to double precision
inline constexpr float STANDARDVISCOSITY = 0.001002f;   // Pa s, water at 20 C
inline constexpr float STANDARDDENSITY = 0.99823f;      // g/ml, water at 20 C
inline constexpr double KELVIN_AT_0C = 273.15;          // K

// The RT that commands take for 20 C when no scans are loaded (erg/mol).  It is a value of its
// own, 0.06 % below RGAS * 293.15: the conversions between M and D made without data use it.
inline constexpr float RT_ASSUMED_20C = 2.436002e10f;

// RT in erg/mol for an absolute temperature in K, in double: kelvin * 8.31451 J/(mol K) * 1e7
// erg/J.  The global RT is this value rounded once to float.
constexpr double RTOfKelvin(double kelvin) { return kelvin * RGAS_SI * 1e7; }
