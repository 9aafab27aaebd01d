#pragma once
// Command 611 "Lamm Equation Parameters" as a routine the window's handler runs, and that tests
// drive without a window.  The dialog and its transfer buffer are declared with the options
// (lamm/lamm_options_dialog.h).
//
// GUI thread only.

#include <functional>
#include <string>

#include "lamm/lamm_options.h"
#include "lamm/lamm_options_dialog.h"

// What the command does to the speed steps of the loaded data.
struct SpeedStepActions {
  // Rereads "speedsteps.txt" beside the loaded data; returns whether a valid profile is then in
  // force (bVariableSpeed).
  std::function<bool()> reload;
  // Deletes the rotor speed profile of the loaded data (pRotorSpeedProfile) and nulls its pointer.
  std::function<void()> drop;
};
// The program's own: ReloadSpeedStepsFile and DropSpeedProfile (app/speed_steps.h).
SpeedStepActions ProgramSpeedStepActions();

// The whole command: fills the buffer from the options, runs the dialog through
// platform::dialogs(), applies the values (resizing or freeing the global solver arrays,
// switching scan times and speed steps) and, when an option changed, asks whether to save them as
// defaults into optionsPath ("ravlenlammparams.ini" of the program folder).  Returns the button
// that closed the dialog (platform::IDOK or platform::IDCANCEL); Cancel changes nothing.
int RunLammOptionsCommand(LammPTransferBuffer& buffer, const std::string& optionsPath,
                          const LammDebugLog& log = {},
                          const SpeedStepActions& speedSteps = ProgramSpeedStepActions());
