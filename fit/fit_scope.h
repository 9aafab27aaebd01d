#pragma once
// The busy state of a fit for its lifetime, one type for every fit engine (the discrete simplex,
// annealing and Marquardt-Levenberg drivers, the continuous fit, the equilibrium analysis).
//
// A fit clears bComputing while it runs: its evaluations take a key as a stop request through
// their own polls and bFitInProgress, not through the busy gate of a Run.  Every exit, early or
// not, gives bComputing back as it found it and ends bFitInProgress.
//
// GUI thread only.

#include <cstdint>

class FitScope {
 public:
  FitScope();
  ~FitScope() { End(); }
  // Gives the state back now (a fit that ends before its saves and repaints); later calls and the
  // end of the scope do nothing more.
  void End();
  FitScope(const FitScope&) = delete;
  FitScope& operator=(const FitScope&) = delete;

 private:
  std::uint8_t computing_;
  bool ended_ = false;
};
