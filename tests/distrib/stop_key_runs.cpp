/*
 * Makes the key press from inside a status-text callback, so the stop lands at a repeatable point
 * of the model's computation and does not depend on timing.
 */
#include "tests/distrib/stop_key_runs.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "distrib/conti_fit.h"
#include "distrib/conti_fit_params.h"
#include "distrib/conti_run.h"
#include "fit/globals.h"
#include "platform/core/interrupt.h"
#include "platform/core/status_text.h"
#include "scandata/globals.h"

namespace distribtest {

// The count continues past the press, so the result can exceed at, and an at of 0 presses nothing.
int RunWithAKeyAtStatusLine(bool fitEvaluation, const std::string& line, int at) {
  int shown = 0;
  platform::ClearPolledKeys();
  const auto previous = platform::SetStatusTextDisplay([&](int, int, const std::string& text) {
    if (text.rfind(line, 0) == 0 && ++shown == at) platform::NotePolledKey('S', 's');
  });
  // Flags left by an earlier run would satisfy or spoil the checks below.
  FitRun().bAbortFit = 0;
  bUserInterrupted = 0;
  bStopRequest = 0;
  if (fitEvaluation) {
    // The evaluation at the model's own values.
    std::vector<float> v(static_cast<std::size_t>(PackContiFitParams(0, nullptr)) + 1, 0.0f);
    PackContiFitParams(static_cast<int>(v.size()) - 1, v.data());
    ContiSimplexSim(v.data());
    EXPECT_EQ(FitRun().bAbortFit, 1) << "the fit went on after the stop";
  } else {
    RunContiSed();
    EXPECT_EQ(FitRun().bAbortFit, 0);
  }
  // The callback holds references to shown and the arguments, so it must be replaced before this
  // function returns.
  platform::SetStatusTextDisplay(previous);
  EXPECT_EQ(bUserInterrupted, 1);
  EXPECT_EQ(bStopRequest, 0);
  FitRun().bAbortFit = 0;
  return shown;
}

}  // namespace distribtest
