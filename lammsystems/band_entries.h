#pragma once
// The band products and solves of the global-state solvers under the names their steps use: thin
// entry points over lamm/band_solves.h.  Rows 1..n; the elimination factors go to pLammTridagWork
// and the kept pivots to pLammTridagWork2 (lamm/globals.h; n must not exceed nLammArraysSize).
//
// Every solve tests every pivot.  A zero or non-finite first pivot shows "Error 1 in tridag", a
// later one "Error 2 in tridag" (error box; the program goes on); either sets nLammError to 1,
// which ends the solver's loop, and leaves the solution as the solve left it (untouched after the
// first pivot, partial after a later one).  Without work arrays of the size nothing is solved and
// nLammError is set, silently.
//
// Thread: GUI thread (the global solvers').

// Moving-frame (tridag), concentration-dependent (tridagConcDep) and reacting-system
// (tridagReact) solves: solution[1..n] of band solution = rhs.
void tridag(const double* lower, const double* diag, const double* upper, const double* rhs, double* solution,
            int n);
void tridagConcDep(const double* lower, const double* diag, const double* upper, const double* rhs,
                   double* solution, int n);
void tridagReact(const double* lower, const double* diag, const double* upper, const double* rhs,
                 double* solution, int n);
// The static-grid solve that keeps its factors, and the re-solve with them (first > 3: a grid
// truncated below row first - 1, whose rows 1..first - 2 get 0).
void tridagVarCoef(const double* lower, const double* diag, const double* upper, const double* rhs,
                   double* solution, int n, int first = 1);
void tridagReuse(const double* lower, const double* rhs, double* solution, int n, int first = 1);
// out[1..n] = band x[1..n].
void TridiagMatVec(const double* lower, const double* diag, const double* upper, const double* x, double* out,
                   int n);
void TridiagMultiplyGlobal(const double* lower, const double* diag, const double* upper, const double* x,
                           double* out, int n);

// For a solver that eliminates in its own sweep (the moving frame's concentration-dependent step):
// the elimination work pLammTridagWork for n rows, or null with nLammError set (silently) when the
// work arrays do not fit; and the report of the sweep's status (lamm/band_solves.h) as the solves
// above report it.
double* BandSolveWork(int n);
void ReportBandSolve(int status);
