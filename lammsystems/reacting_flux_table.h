#pragma once
// The flux table of the reacting system A + B <-> AB, drawn into the solution's view
// (pLammOwnerWindow) after the predictor and after every corrector pass of a step, with its
// single-step keyboard control.
//
// Text at x = 10: "%.0f sec" (the start of the step) at y 50, the header at 70, thirty rows for the
// grid points 1..10, m+1..m+10 (m = (n + 10)/2, integer part) and n-9..n at y = 70 + 15 k (+10 from
// row 11, +10 more from row 21), prefixed "__%d:" below 10, "_%d:" below 100, "%d:" otherwise, with
// free A (predicted in the predictor's table), A at the step's start, the flux estimate of A, the
// same three of B, the difference of the fluxes and the complex; "sum:" with the sector amounts 30
// below the last row, and 15 below that "total A  = ...    total B = ...; assymfact = ..." (the
// amounts of free A plus complex, free B plus complex, and xReactFluxMismatch).  The complex's
// amount is that of the product of the free profiles (ReactComplexAmount), which the step keeps.
//
// Keys, through the platform's polls (GetPressedChar): paused, the table waits until a key arrives:
// "r" runs on, "s" ends the solution after the current step (bLammRunning cleared, bStopRequest
// set), any other key gives one more pass; running, one poll per table, and any key pauses again.
// A key the table takes for itself clears the stop request that the busy window raised for it.
// Without a view the table neither draws nor waits.
//
// Thread: GUI thread only.

#include <cstdint>

extern std::uint8_t bFluxTablePaused;  // 1: the table waits for a key after it is drawn

// Puts the table into its paused state (every solution starts so).
void PauseFluxTable();
void ShowReactPredictorTable();
void ShowReactFluxTable();
