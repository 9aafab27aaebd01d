// The Equilibrium Tools menu: 875 "Estimate Equilibrium Rotor Speeds".

#include "app/commands/command_modules.h"
#include "app/txla_window.h"
#include "equilibrium/eq_rotor_speeds.h"
#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"
#include "platform/core/prompts.h"
#include "plot/side_plots.h"
#include "resources/command_ids.h"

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
void CmEstimateEqRotorSpeeds(TXLAWindow& w) {
  if (w.HelpModeTest()) return;
  EqRotorSpeedInput input;
  {
    TXLAWindow::PromptScope prompts(w);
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

}  // namespace

void BindEquilibriumTools(TXLAWindow& w) {
  w.BindHandler(CM_ESTIMATE_EQ_ROTOR_SPEEDS, CmEstimateEqRotorSpeeds);
}
