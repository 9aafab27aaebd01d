#pragma once
// The check of the help test that command handlers begin with: in help mode each command shows
// the help prompt, and nothing else, and leaves help mode.

#include <gtest/gtest.h>

#include <vector>

#include "app/txla_window.h"
#include "tests/testkit/main_window.h"

namespace helptest {

inline void ExpectOnlyTheHelpPrompt(testkit::TestProgram& program, TXLAWindow& w,
                                    const std::vector<int>& ids) {
  for (int id : ids) {
    SCOPED_TRACE(id);
    program.dialogs.clear();
    w.bHelpMode = 1;
    w.SendCommand(id);
    ASSERT_EQ(program.dialogs.asked().size(), 1u);
    EXPECT_EQ(program.dialogs.asked()[0].caption, "HELP");
    EXPECT_EQ(w.bHelpMode, 0);
  }
}

}  // namespace helptest
