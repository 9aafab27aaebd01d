#pragma once
// The transfer buffer of the inhomogeneous-solvent dialog TMCDDensgradParamsBox ("Inhomogeneous
// Solvent", command 542).  The main window keeps it as a member; InitDensgradTransfer empties it
// at start-up.  Fields follow the dialog's controls in creation order: a check or radio state is
// a 32-bit 0/1, a text a fixed field of the given size including the terminator.
//
// GUI thread only.

#include <cstdint>

constexpr int kDensgradEditSize = 15;
constexpr int kDensgradPathSize = 1000;

struct DensgradTransferBuffer {
  std::uint32_t st857;            // use inhomogeneous solvent model
  char sz838[kDensgradEditSize];  // vbar (macromolecule)
  std::uint32_t st839;            // fit vbar
  std::uint32_t st840;            // compressible solvent (static gradient)
  char sz841[kDensgradEditSize];  // compressibility [1e-4/MPa]
  char sz842[kDensgradEditSize];  // buffer density at 1 atm
  char sz843[kDensgradEditSize];  // buffer viscosity at 1 atm
  std::uint32_t st844;            // sedimenting cosolute (dynamic gradient)
  char sz845[kDensgradEditSize];  // vbar including solvation
  char sz846[kDensgradEditSize];  // cosolute loading concentration
  std::uint32_t st863;            // ideally sedimenting cosolute
  char sz864[kDensgradEditSize];  // apparent s
  char sz865[kDensgradEditSize];  // apparent D
  std::uint32_t st847;            // nonideal cosolute
  char sz848[kDensgradPathSize];  // D(c) file
  char sz849[kDensgradPathSize];  // s(c) file
  std::uint32_t st850;            // CsCl at 25C
  char sz851[kDensgradEditSize];  // radial grid size
  std::uint32_t st852;            // plot cosolute data
  std::uint32_t st853;            // save cosolute data
  char sz854[kDensgradPathSize];  // density(c) coefficients file
  char sz855[kDensgradPathSize];  // viscosity(c) coefficients file
  std::uint32_t st856;            // add H2O compressibility
  std::uint32_t st858;            // load new D(c) file
  std::uint32_t st859;            // load new s(c) file
  std::uint32_t st860;            // load new density(c) file
  std::uint32_t st861;            // load new viscosity(c) file
  char sz862[kDensgradPathSize];  // folder of the saved cosolute data
};

// All states 0, all texts empty.
void InitDensgradTransfer(DensgradTransferBuffer& buffer);
