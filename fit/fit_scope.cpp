/*
 * Clears bComputing during a fit and restores the saved value exactly once.
 */
#include "fit/fit_scope.h"

#include "fit/globals.h"
#include "platform/core/computation_state.h"

FitScope::FitScope() : computing_(bComputing) { bComputing = 0; }

void FitScope::End() {
  if (ended_) return;
  ended_ = true;
  FitRun().bFitInProgress = 0;
  bComputing = computing_;
}
