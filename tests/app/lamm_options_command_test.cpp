// The Lamm options command reached through the window: menu id 611 runs the options dialog on the
// window's transfer buffer, and a changed option can be saved as the default.

#include <gtest/gtest.h>

#include "lamm/globals.h"
#include "lamm/lamm_options.h"
#include "lamm/lamm_options_dialog.h"
#include "resources/command_ids.h"
#include "tests/testkit/main_window.h"

namespace {

TEST(LammOptionsCommand, ChangedGridIsAppliedAndSavedAsDefault) {
  const int grid = nLammGrid, defaultGrid = nGridSize;
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  EXPECT_TRUE(w.IsMenuItemEnabled(CM_LAMM_EQUATION_PARAMETERS));

  program.dialogs.answerParam({{IDC_LP_GRID_SIZE, "500"}}, platform::IDOK).answerMessage(platform::IDYES);
  ASSERT_TRUE(w.SendCommand(CM_LAMM_EQUATION_PARAMETERS));
  EXPECT_EQ(nLammGrid, 500);
  EXPECT_EQ(w.bPromptOpen, 0);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  // The options file now starts the next run with the new default grid.
  nGridSize = 1000;
  ASSERT_TRUE(ReadLammEqParameterPreferences(program.file("ravlenlammparams.ini")));
  EXPECT_EQ(nGridSize, 500);

  program.dialogs.answerParam({{IDC_LP_GRID_SIZE, "250"}}, platform::IDCANCEL);
  w.SendCommand(CM_LAMM_EQUATION_PARAMETERS);
  EXPECT_EQ(nLammGrid, 500);  // Cancel changes nothing
  nLammGrid = grid;
  nGridSize = defaultGrid;
  SaveLammEqParameterPreferences(program.file("ravlenlammparams.ini"));
}

}  // namespace
