#pragma once
// Globals of the numerics subsystem: physical constants, the solvent and particle state that
// every model, grid and calculator reads, the parameters of the fixed M(s) relations and of the
// rod and worm-like-chain shapes, and the hooks through which the subsystems above numerics take
// over its failure reports.
//
// Units: s in S (1e-13 s), D in cm^2/s, M in g/mol, vbar in ml/g, densities in g/ml, viscosities
// relative to STANDARDVISCOSITY unless a name says otherwise, temperatures in K.
//
// Threads: the state is written by commands and dialogs on the GUI thread and read without locks
// by the relations, also from worker threads while no command runs.

#include <cstdint>
#include <string>

#include "numerics/physical_constants.h"

// Solvent and particle state of the experiment.  VBARRHO must always equal VBAR * fBufferDensity:
// whoever writes either recomputes it.
extern float VBAR;               // ml/g, partial specific volume in the experiment
extern float VBAR20;             // ml/g, partial specific volume at 20 C in water
extern float fBufferDensity;     // g/ml
extern float RELVISCOSITY;       // buffer viscosity / STANDARDVISCOSITY
extern float VBARRHO;            // VBAR * fBufferDensity
extern float HYDRATION;          // g/g
extern float xTemperatureK;      // K
extern float RT;                 // erg/mol: RGAS * xTemperatureK, set by the loaders from the scans
extern float xFrictionalRatio;   // f/f0 of the c(s) model and of the relations that use the global
extern int bFitFrictionalRatio;  // 0: the c(s) model's f/f0 is floated

// Fixed mass relations of the c(M) models: s = a M^b, and vbar(M) = v0 + a (M / 10^n)^(1/3).
extern double xSofMCoeffA;
extern double xSofMCoeffB;
extern double xVbarMOffset;
extern double xVbarMIncrement;
extern int nVbarMScale;

// Rigid rods: mass per length (g/mol per nm) and the s (S) that the inversion seeks.
extern double xRodMassPerLength;
extern double xRodTargetS;

// Worm-like chains: dehydrated cross-section (nm^2), persistence length (nm), monomer molar mass
// (g/mol), hydration (g/g) and the s (S) that the inversion seeks.  bWlcBracketWarning chooses
// between a silent and a reported bracket failure of zbrentf in the worm-like-chain model.
extern float xWlcCrossSection;
extern float xWlcPersistenceLength;
extern float xWlcMonomerMw;
extern float xWlcHydration;
extern float xWlcTargetS;
extern std::uint8_t bWlcBracketWarning;

// The M(s) table of the c(s) model with an M(s) table (mofs_table.h): s20,w (S) and M (kg/mol)
// of each row, 1-based, in file order (s ascending); null and 0 while no table is loaded.
extern std::uint8_t bMofSTableLoaded;
extern int nMofSTable;
extern double* pMofSTableS;
extern double* pMofSTableM;

// Path of the M(s) pairs written at the end of a worm-like-chain run.  Built at start-up; while
// empty the writer uses platform::ProgramFolder() + "~WormChain_mofs.dat".
extern std::string szWormChainMofsFile;

// Failure hooks.
//
// Batch fitting: the fit subsystem owns bSerialFitRunning and nSerialFitError.  It installs
// pfnNumericsBatchFailure; the routines of this subsystem that report a failure call it with a
// code (NumericsFailureCode) and their message first.  A true return means "batch fit running,
// code recorded": the error box is then not shown.  Null or false: the box is shown as usual.
// The statistics routines (statzbrent, betai, betacf) always show their boxes.
enum NumericsFailureCode : int {
  kFailRegularizationBracket = 3,  // zbrentf found no bracket
  kFailIterationLimit = 4,         // zbrentf or zbrent ran out of iterations
  kFailNoBracket = 5,              // zbrent called without a bracket
  kFailRelationInput = 11,         // a hydrodynamic relation refused its input (guard message)
};
using NumericsBatchFailureHook = bool (*)(int code, const char* message);
extern NumericsBatchFailureHook pfnNumericsBatchFailure;

// The bracket message of zbrentf depends on whether the worm-like-chain c(s) model is selected;
// that flag (bCsWormlikeChain) belongs to the distributions subsystem, which installs this query.
// Null: no such model is selected.
using NumericsModelQuery = bool (*)();
extern NumericsModelQuery pfnWormChainModelActive;

// Reports a failure: to the batch hook when it takes the code, otherwise in the error box
// (ErrorBox(message, 0)).
void ReportNumericsFailure(int code, const char* message);
