// The Equilibrium Tools menu: 875 "Estimate Equilibrium Rotor Speeds" and 928 "Convert
// speedsteps.txt And speedssteps.EQU" (also on the Fenk mode's File menu, and run by 199 from no
// menu): a speed-step file becomes the instrument's EQU method file, an EQU file speed steps.

#include <cmath>
#include <optional>
#include <string>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "equilibrium/eq_rotor_speeds.h"
#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"
#include "platform/core/program_paths.h"
#include "platform/core/prompts.h"
#include "platform/core/text_editor.h"
#include "plot/side_plots.h"
#include "resources/command_ids.h"
#include "scandata/path_parts.h"
#include "scandata/work_folder.h"
#include "speedprofile/equ_method.h"

namespace {

constexpr const char* kSpeedCaption = "ESTIMATE EQ ROTOR SPEED";
constexpr const char* kTimeCaption = "CALCULATE MINIMUM TIME TO EQ";

// Shows why the input cannot be planned; true when it was refused.
bool Refused(int status, const EqRotorSpeedInput& input) {
  if (status == kEqSpeedOk) return false;
  ErrorBox(EqRotorSpeedRefusal(status, input).c_str(), 0);
  return true;
}

// The masses and the cell, each checked as soon as it is known; false on Cancel or a refusal.
bool AskEqSpeedInput(EqRotorSpeedInput* in) {
  if (Refused(CheckEqSpeedBuoyancy(), *in)) return false;
  if (!InputFloat(&in->massLow, 0, true, "lowest Mw of interest (Da)", kSpeedCaption)) return false;
  if (Refused(CheckEqSpeedMass(in->massLow, true), *in)) return false;
  if (!InputFloat(&in->massHigh, 0, true, "highest Mw of interest (Da)", kSpeedCaption)) return false;
  if (Refused(CheckEqSpeedMass(in->massHigh, false), *in)) return false;
  if (!InputFloat(&in->bottom, 7.2f, true, "bottom (cm)", kSpeedCaption)) return false;
  platform::MessageBox(
      kTimeCaption,
      "for predicting meniscus position, consider in 12 mm centerpieces\n130 ul -> ~6.8 cm\n170 "
      "ul -> ~6.65 cm\n200 ul -> ~6.55",
      platform::Icon::Information, platform::Buttons::OK, true);
  if (!InputFloat(&in->meniscus, 6.7f, true, "meniscus (cm)", kSpeedCaption)) return false;
  return !Refused(CheckEqSpeedCell(in->meniscus, in->bottom), *in);
}

// Proposes three speeds for an equilibrium run over a range of molar masses, shows the
// equilibrium profiles at them in the side plot and reports the speeds and the time to the first
// equilibrium.  Needs no scans.
void CmEstimateEqRotorSpeeds(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  EqRotorSpeedInput input;
  {
    CommandWindow::PromptScope prompts(w);
    if (!AskEqSpeedInput(&input)) return;
  }
  EqRotorSpeedPlan plan;
  if (Refused(EstimateEqRotorSpeeds(input, &plan), input)) return;
  ShowEqRotorSpeedPlot(plan);
  w.RequestRepaint();
  // The plot is painted while the report is read.
  platform::MessageBox(kTimeCaption, EqRotorSpeedReport(plan), platform::Icon::Information,
                       platform::Buttons::OK, true);
}

// The save dialog proposing a path (its folder and name), for names of any length; nothing on
// Cancel.
std::optional<std::string> AskFileName(const std::string& proposal, const char* title,
                                       const char* defaultExt) {
  const PathParts parts = SplitPath(ToProgramPath(proposal));
  platform::FileDialogRequest request;
  request.save = true;
  request.title = title;
  request.filters = {{"All Files (*.*)", "*.*"}};
  request.initialFolder = SaveFolderFor(parts.drive + parts.dir);
  if (!request.initialFolder.empty() && request.initialFolder.back() == '/') request.initialFolder.pop_back();
  request.initialName = parts.name + parts.ext;
  request.defaultExt = defaultExt;
  request.pathMustExist = true;
  request.bufferChars = 32768;
  const platform::FileDialogResult result = platform::dialogs().fileDialog(request);
  if (!result.ok || result.names.empty()) return std::nullopt;
  return result.path();
}

// A number typed into a prompt rounded down, inside the range of an int.
int RoundedDown(float value) { return WholePart(std::floor(value)); }

// The input decides the way: an extension beginning with 't' (a speed-step file) gives an EQU
// file of the same name, any other an EQU file read into "speedsteps.txt" in its folder.  Every
// question ends the command on Cancel.  The converted file opens in the text editor.
void CmConvertSpeedStepsEqu(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  const std::optional<std::string> input =
      AskFileName(szProgramFolder + "speedsteps.txt", "input file", "txt");
  if (!input) return;
  const PathParts parts = SplitPath(*input);
  const bool stepFile = parts.ext.size() > 1 && (parts.ext[1] == 't' || parts.ext[1] == 'T');
  bool converted = false;
  std::optional<std::string> output;
  if (stepFile) {
    output = AskFileName(parts.drive + parts.dir + parts.name + ".EQU", "output file", "EQU");
    if (!output) return;
    const char* caption = "create EQU method";
    float temperature = 20, cycle = 90, maxScans = 1, finalScans = 0;
    if (!InputFloat(&temperature, temperature, true, "temperature (C)", caption)) return;
    if (!InputFloat(&cycle, cycle, true, "scan cycle time (sec)", caption)) return;
    if (!InputFloat(&maxScans, maxScans, true, "max # of scans per step", caption)) return;
    if (!InputFloat(&finalScans, finalScans, true, "# of final scans", kTimeCaption)) return;
    converted = WriteEquFromSpeedSteps(input->c_str(), output->c_str(), cycle, RoundedDown(temperature),
                                       RoundedDown(finalScans), RoundedDown(maxScans));
  } else {
    output = AskFileName(parts.drive + parts.dir + "speedsteps.txt", "output file", "txt");
    if (!output) return;
    converted = ConvertEquToSpeedSteps(input->c_str(), output->c_str());
  }
  if (!converted) return;
  const platform::LaunchResult editor = platform::OpenInTextEditor(*output);
  if (!editor.started)
    platform::MessageBox("ERROR", "could not open " + *output + " in a text editor: " + editor.error,
                         platform::Icon::None, platform::Buttons::OK, true);
}

}  // namespace

void BindEquilibriumTools(CommandWindow& w) {
  w.BindHandler(CM_ESTIMATE_EQ_ROTOR_SPEEDS, CmEstimateEqRotorSpeeds);
  w.BindHandler(CM_CONVERT_SPEED_STEPS_EQU, CmConvertSpeedStepsEqu);
  w.BindHandler(CM_RUN_SPEED_STEPS_CONVERTER, CmConvertSpeedStepsEqu);
}
