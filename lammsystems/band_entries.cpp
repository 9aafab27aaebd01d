/*
 * Guards the band solves with a size check of the shared work arrays and turns their status into
 * an error box and nLammError. tridagVarCoef leaves its factors in those arrays for tridagReuse,
 * so no other solve or sweep may use them between the two. The products need no work arrays and
 * skip the check.
 */
#include "lammsystems/band_entries.h"

#include "lamm/band_solves.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "platform/core/error_box.h"

namespace {

// Both arrays are required even where a solve uses only the first; n equal to nLammArraysSize
// still fits.
bool WorkArraysFit(int n) {
  if (pLammTridagWork && pLammTridagWork2 && n <= nLammArraysSize) return true;
  LammRun().nLammError = 1;
  return false;
}

// A status that is neither solved nor first pivot gets the second message.
void Report(int status) {
  if (status == kBandSolved) return;
  ErrorBox(status == kBandFirstPivot ? "Error 1 in tridag" : "Error 2 in tridag", 0);
  LammRun().nLammError = 1;
}

void Solve(const double* lower, const double* diag, const double* upper, const double* rhs, double* solution,
           int n) {
  if (!WorkArraysFit(n)) return;
  Report(TridiagSolve(lower, diag, upper, rhs, solution, pLammTridagWork, n));
}

}  // namespace

void tridag(const double* lower, const double* diag, const double* upper, const double* rhs, double* solution,
            int n) {
  Solve(lower, diag, upper, rhs, solution, n);
}

void tridagConcDep(const double* lower, const double* diag, const double* upper, const double* rhs,
                   double* solution, int n) {
  Solve(lower, diag, upper, rhs, solution, n);
}

void tridagReact(const double* lower, const double* diag, const double* upper, const double* rhs,
                 double* solution, int n) {
  Solve(lower, diag, upper, rhs, solution, n);
}

void tridagVarCoef(const double* lower, const double* diag, const double* upper, const double* rhs,
                   double* solution, int n, int first) {
  if (!WorkArraysFit(n)) return;
  Report(TridiagFactorSolve(lower, diag, upper, rhs, solution, pLammTridagWork, pLammTridagWork2, n, first));
}

// lower, n and first must match the preceding tridagVarCoef call. No status goes to Report here,
// so a failed factorisation shows only in what that call reported.
void tridagReuse(const double* lower, const double* rhs, double* solution, int n, int first) {
  if (!WorkArraysFit(n)) return;
  TridiagResolve(lower, pLammTridagWork, pLammTridagWork2, rhs, solution, n, first);
}

void TridiagMatVec(const double* lower, const double* diag, const double* upper, const double* x, double* out,
                   int n) {
  TridiagProduct(lower, diag, upper, x, out, n);
}

void TridiagMultiplyGlobal(const double* lower, const double* diag, const double* upper, const double* x,
                           double* out, int n) {
  TridiagProduct(lower, diag, upper, x, out, n);
}

// Hands out the shared array itself, so the next solve overwrites what the sweep left there.
double* BandSolveWork(int n) { return WorkArraysFit(n) ? pLammTridagWork : nullptr; }

void ReportBandSolve(int status) { Report(status); }
