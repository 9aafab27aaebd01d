/*
 * Draws the profiles of a step as text and lets the keyboard hold or release the solver between
 * tables. Both public entry points go through ShowTable, which picks the header and the free
 * columns by its argument and ends in HandleKeys, so the solver's call does not return while the
 * table is paused. bFluxTablePaused carries the mode from one table to the next, and TakeKey
 * clears it on r or s.
 */
#include "lammsystems/reacting_flux_table.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "lamm/global_solver_grid.h"
#include "lamm/globals.h"
#include "lamm/lamm_live_view.h"
#include "lammsystems/globals.h"
#include "lammsystems/reacting_solver.h"
#include "platform/core/interrupt.h"

std::uint8_t bFluxTablePaused = 1;

namespace {

double* Arr(int role) { return ppReactingSystemSet[role]; }

void Draw(int y, const char* text) { LammRun().pLammOwnerWindow->DrawStatusText(10, y, text); }

void TakeKey(char key) {
  if (key == 's' || key == 'S') {
    // Unpaused as well, so the tables still to come in the current step do not wait for a key.
    bFluxTablePaused = 0;
    LammRun().bLammRunning = 0;
    bStopRequest = 1;
    return;
  }
  // The busy window raised the stop request for this key; the key was the table's.
  bStopRequest = 0;
  if (key == 'r' || key == 'R') bFluxTablePaused = 0;
}

// While running, the key that pauses is used up: an r pressed then only pauses, and the next table
// waits for another key.
void HandleKeys() {
  char key = 0;
  if (!bFluxTablePaused) {
    if (GetPressedChar(&key)) {
      bFluxTablePaused = 1;
      bStopRequest = 0;
    }
    return;
  }
  while (!GetPressedChar(&key)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  TakeKey(key);
}

void ShowTable(bool predictor) {
  if (!LammRun().pLammOwnerWindow || !nLammArraysAllocated || !Arr(kReactA)) return;
  const int n = GlobalGrid().points;
  char text[512];
  std::snprintf(text, sizeof text, "%.0f sec", LammRun().xLammTime);
  Draw(50, text);
  Draw(70, predictor
               ? "#:    -     FreeATemp -     OldA    -      FluxA     -     FreeBTemp  -     OldB     -     "
                 "FluxB    -      dFlux    -   Complex"
               : "#:    -     FreeA    -     OldA    -      FluxA     -     FreeB     -     OldB     -     "
                 "FluxB    -      dFlux    -   Complex");
  const double* a = Arr(predictor ? kReactATemp : kReactA);
  const double* b = Arr(predictor ? kReactBTemp : kReactB);
  const double *aOld = Arr(kReactAOld), *bOld = Arr(kReactBOld), *fa = Arr(kReactFluxA),
               *fb = Arr(kReactFluxB);
  const double* ab = Arr(kReactAB);
  const int m = (n + 10) / 2;
  int y = 70;
  for (int k = 1; k <= 30; ++k) {
    // For n = 200, m is 105: the rows show points 1..10, then 106..115, then 191..200.
    const int i = k <= 10 ? k : k <= 20 ? m + k - 10 : n - 30 + k;
    y = 70 + 15 * k + (k >= 11 ? 10 : 0) + (k >= 21 ? 10 : 0);
    // A small grid gives indices outside it, as n = 20 does with middle rows 16..25. Such rows
    // stay blank, but y has already advanced, so the sums keep their place.
    if (i < 1 || i > n) continue;
    const char* prefix = i < 10 ? "__" : i < 100 ? "_" : "";
    std::snprintf(text, sizeof text,
                  "%s%d:    %3.6f    %3.6f    %3.6f    %3.6f    %3.6f    %3.6f    %3.6f    %3.6f ", prefix, i,
                  a[i], aOld[i], fa[i], b[i], bOld[i], fb[i], fa[i] - fb[i], ab[i]);
    Draw(y, text);
  }
  const double amountA = ReactSectorAmount(Arr(kReactA)), amountB = ReactSectorAmount(Arr(kReactB));
  const double amountAB = ReactComplexAmount();
  std::snprintf(text, sizeof text, "sum:    %3.6f    %3.6f    %3.6f    %3.6f    %3.6f    %3.6f    %3.6f",
                amountA, ReactSectorAmount(aOld), ReactSectorAmount(fa), amountB, ReactSectorAmount(bOld),
                ReactSectorAmount(fb), amountAB);
  Draw(y + 30, text);
  std::snprintf(text, sizeof text, "total A  = %3.6f    total B = %3.6f; assymfact = %e", amountA + amountAB,
                amountB + amountAB, xReactFluxMismatch);
  Draw(y + 45, text);
  HandleKeys();
}

}  // namespace

void PauseFluxTable() { bFluxTablePaused = 1; }
void ShowReactPredictorTable() { ShowTable(true); }
void ShowReactFluxTable() { ShowTable(false); }
