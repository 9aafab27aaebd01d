#pragma once
// A key pressed while a continuous model's kernels are computed, in a Run or in a fit's
// evaluation.

#include <string>

namespace distribtest {

// Runs the model once, as a fit's evaluation at its own values (ContiSimplexSim) or as a Run
// (RunContiSed), with a key offered to the polls when the status line shows, for the at-th time, a
// text that starts with line.  Checks what either must leave: the stop taken (bUserInterrupted
// set, no stop request left over), the fit aborted after the evaluation and not after the Run.
// Returns how many such status lines were shown.
int RunWithAKeyAtStatusLine(bool fitEvaluation, const std::string& line, int at);

}  // namespace distribtest
