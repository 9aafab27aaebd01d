#pragma once
// The radial grid the global-state solvers work on, as they read it: the interacting, reacting,
// concentration-dependent and co-solute solvers (lammsystems/) and the evaluations and
// distributions that run them (fit/, distrib/) take the grid's size from GlobalGrid(), never from
// the stored setting, so that how the size is kept can change in one place.
//
// The size is one setting under several names; these are the others, and what each really is:
//   nLammGrid        the stored working size (lamm/globals.h), which GlobalGrid() reports.  The
//                    model commands and the Lamm options command write it (from nGridSize, or
//                    nContiLammGrid for the continuous models), and so do the grid choices of the
//                    evaluations (automatic sizes) and ResizeLammArrays.
//   nGridSize        not the same: the user's requested size ("grid size" of the Lamm options and
//                    of the parameter file), which a model command copies into nLammGrid.
//   nContiLammGrid   not the same: the fixed size every continuous model works on (a preset).
//   nContiRememberedGrid  not the same: the size the continuous-model command gives back.
//   nLammArraysSize  not the same: the size the work arrays were made for (their capacity); the
//                    working size never exceeds it while the arrays exist.
//   nCtotTableGrid   not the same: the working size when the total-concentration table was made,
//                    kept to tell a table made for another grid.
// Local copies named setSize or n in the callers are the working size, read once.
//
// GUI thread, like the globals it reads.

#include "lamm/globals.h"

struct GlobalSolverGrid {
  int points = 0;  // nodes 1..points of pLammRadius and of every work array of the global solvers
};

// The grid of the global solvers as it stands now.
inline GlobalSolverGrid GlobalGrid() { return GlobalSolverGrid{nLammGrid}; }
