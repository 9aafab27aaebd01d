// The Monte-Carlo statistics of a distribution, from the Statistics menu: "Monte-Carlo for
// Distributions" (296: the band of the distribution at a confidence level, changed until the user
// cancels) and "Monte-Carlo for integrated weight-average s values" (546: the intervals of the sw
// and signal of s ranges).  The numbers are computed in distrib/monte_carlo.h; here are the
// questions, the busy state and the end that shows the distribution of the loaded data again.

#include <string>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "distrib/globals.h"
#include "distrib/monte_carlo.h"
#include "platform/core/computation_state.h"
#include "platform/core/cursors.h"
#include "platform/core/dialog_host.h"
#include "platform/core/prompts.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/work_folder.h"

namespace {

constexpr const char* kCaption = "Monte Carlo for Distributions";
constexpr const char* kIntro =
    "This Monte-Carlo routine will show the statistics only arising from the distribution and "
    "regularization.\n";

bool AskContinue(const std::string& text) {
  return platform::MessageBox(kCaption, text + " - continue?", platform::Icon::None, platform::Buttons::YesNo,
                              true) == platform::IDYES;
}

bool AskNumber(CommandWindow& w, float* value, float start, const char* prompt) {
  return InputPositiveFloatInWindow(&w, value, start, true, prompt, kCaption);
}

// A confidence level below 1: a level of 1 or more (whose band limits lie outside the replicates)
// is refused with a message and asked again.  False on Cancel.
bool AskConfidenceLevel(CommandWindow& w, float* c, float start, const char* prompt) {
  for (;;) {
    if (!AskNumber(w, c, start, prompt)) return false;
    if (*c < 1) return true;
    platform::MessageBox(kCaption, "the confidence level must be below 1", platform::Icon::None,
                         platform::Buttons::OK, true);
    start = *c;
  }
}

// The folder of the files, chosen with a placeholder file name.  "" on Cancel.
std::string AskFolder(CommandWindow& w, const char* defaultExt) {
  platform::FileDialogRequest request;
  request.save = true;
  request.title = "select directory (dummy file) for Monte Carlo for Distributions";
  request.initialFolder = SaveFolderFor(std::string(szDataDrive) + szDataDir);
  request.initialName = "blank";
  request.defaultExt = defaultExt;
  request.bufferChars = 260;
  const platform::FileDialogResult result = platform::dialogs().fileDialog(request);
  if (!result.ok || result.names.empty()) return std::string();
  return result.path();
}

bool ModelReady() { return nScans >= 1 && (bContinuousModel || bBoundaryAnalysis); }

// The run with the window busy: a key or click stops it at the next replicate.
class BusyRun {
 public:
  explicit BusyRun(CommandWindow& w) : w_(w) {
    w_.bRunActive = 1;
    bComputing = 1;
  }
  ~BusyRun() {
    bComputing = 0;
    w_.bRunActive = 0;
    w_.PaintHeldWork();
  }

 private:
  CommandWindow& w_;
  platform::WaitCursor wait_;
};

void Finish(CommandWindow& w) {
  {
    BusyRun busy(w);
    EndMonteCarlo();
  }
  w.RequestRepaint();
}

void CmMonteCarloDistributions(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  if (!ModelReady()) return;
  float number = 100, c = 0.68f;
  std::string path;
  bool writeEach = false;
  {
    CommandWindow::PromptScope prompts(w);
    if (!AskContinue(kIntro)) return;
    if (!AskNumber(w, &number, 100, "number of simulations")) return;
    if (!AskConfidenceLevel(w, &c, 0.68f, "confidence level for display")) return;
    path = AskFolder(w, "");
    if (path.empty()) return;
    writeEach = AskYes("SET PREFERENCE", "write distribution to file at each iteration?");
  }
  int status = kMCNothing;
  {
    BusyRun busy(w);
    status = MonteCarloDistributions(WholePart(number), c, path, writeEach);
  }
  w.RequestRepaint();
  while (status == kMCDone) {
    CommandWindow::PromptScope prompts(w);
    if (!AskConfidenceLevel(w, &c, c, "change confidence level")) break;
    MonteCarloPercentiles(c);
    w.RequestRepaint();
  }
  Finish(w);
}

void CmMonteCarloSw(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  {
    CommandWindow::PromptScope prompts(w);
    if (!AskContinue(
            std::string(kIntro) +
            "It will not optimize at each step non-linear parameters (such as meniscus value) but considers "
            "them fixed.\n"
            "If you need to consider their influence on confidence limits on integrated sw, too, you can use "
            "the Monte-Carlo procedure\n"
            "to the hybrid discrete/continuous distribution of DRAVNIK (slow), or, alternatively, do a "
            "two-step analysis of determining confidence intervals\n"
            "of the nonlinear parameter first, and then apply the present Monte-Carlo for distributions "
            "procedure to the extreme values (faster)."))
      return;
  }
  if (!ModelReady()) return;
  float number = 100, c = 0.68f, smin = 1, smax = 10;
  std::string path;
  bool writeEach = false;
  {
    CommandWindow::PromptScope prompts(w);
    if (!AskNumber(w, &number, 100, "number of simulations")) return;
    if (!AskConfidenceLevel(w, &c, 0.68f, "confidence level of regularization (P-value, recommended 0.68)"))
      return;
    if (!AskNumber(w, &smin, 1, "left integration limit (smin)")) return;
    if (!AskNumber(w, &smax, 10, "right integration limit (smax)")) return;
    path = AskFolder(w, "*");
    if (path.empty()) return;
    writeEach = AskYes("SET PREFERENCE", "write distribution to file at each iteration?");
  }
  int status = kMCNothing;
  {
    BusyRun busy(w);
    status = MonteCarloDistributionsAndSw(WholePart(number), c, smin, smax, path, writeEach);
  }
  w.RequestRepaint();
  while (status == kMCDone) {
    CommandWindow::PromptScope prompts(w);
    if (!AskYes(kCaption, "other integration limits?")) break;
    if (!AskNumber(w, &smin, smin, "left integration limit (smin)")) break;
    if (!AskNumber(w, &smax, smax, "right integration limit (smax)")) break;
    MonteCarloSwStatistics(smin, smax);
  }
  Finish(w);
}

}  // namespace

void BindMonteCarloStatistics(CommandWindow& w) {
  w.BindHandler(CM_MONTE_CARLO_DISTRIBUTIONS, CmMonteCarloDistributions);
  w.BindHandler(CM_MONTE_CARLO_SW, CmMonteCarloSw);
}
