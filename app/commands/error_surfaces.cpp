// The error surfaces of a fit, on no menu: 241 s and M of component 1, 244 s1 and s2 of the
// non-ideal multiple-species model, 245 the profile over lg(K) of the monomer-dimer and
// monomer-trimer models.  Each asks for its ranges, steps and start, proposes a file and hands the
// values to its engine (bound once that engine is built).  Any Cancel ends the command silently,
// and so does a step that does not lead from the minimum to the maximum.
// Beside them, also on no menu, the confidence limits of s (285) and of M or D (286) of component
// 1 from F statistics (fit/error_surfaces.h).

#include "fit/error_surfaces.h"

#include <cstdio>
#include <string>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "fit/engine_entries.h"
#include "fit/fit_driver.h"
#include "fit/globals.h"
#include "lammsystems/globals.h"
#include "platform/core/cursors.h"
#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"
#include "platform/core/prompts.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

namespace {

// A step leads from minimum to maximum when it has the sign of their difference; a step of 0 never
// does (the range would be walked without end).
bool StepLeadsThrough(float min, float max, float step) {
  if (max > min) return step > 0;
  if (max < min) return step < 0;
  return step != 0;
}

// One parameter's range: minimum and maximum with the non-negative prompt (default proposal), then
// the step (default a fraction of the range) with the non-negative or the signed prompt.
struct RangeTexts {
  const char* min;
  const char* max;
  const char* step;
  bool signedStep;
};

bool AskRange(CommandWindow& w, const char* caption, const RangeTexts& texts, float proposal, float fraction,
              float& min, float& max, float& step) {
  min = max = proposal;
  if (!InputPositiveFloatInWindow(&w, &min, min, true, texts.min, caption)) return false;
  if (!InputPositiveFloatInWindow(&w, &max, max, true, texts.max, caption)) return false;
  step = (max - min) * fraction;
  const bool asked = texts.signedStep
                         ? InputFloatInWindow(&w, &step, step, true, texts.step, caption)
                         : InputPositiveFloatInWindow(&w, &step, step, true, texts.step, caption);
  return asked && StepLeadsThrough(min, max, step);
}

// The contour level (0: the whole grid), proposed as 0.01 but shown empty, and the start point.
bool AskLevelAndStart(CommandWindow& w, const char* levelCaption, const char* startCaption,
                      const char* startP, const char* startQ, ErrorSurfaceRequest& r) {
  r.level = 0.01f;
  if (!InputPositiveFloatInWindow(&w, &r.level, r.level, false, "rmsd contour level (0 for all)",
                                  levelCaption))
    return false;
  if (!InputFloatInWindow(&w, &r.pStart, r.pStart, true, startP, startCaption)) return false;
  return InputFloatInWindow(&w, &r.qStart, r.qStart, true, startQ, startCaption);
}

// The file of the values, proposed as name.
bool AskFile(CommandWindow& w, const char* name, std::string& path) {
  path = AskSavePath(w, "save generated data as", name, kPathChars);
  return !path.empty();
}

// The engine runs under the wait cursor, after the questions.
template <class Request>
void RunEngine(const std::function<void(const Request&)>& engine, const Request& request) {
  platform::WaitCursor wait;
  engine(request);
}

bool AskSMSurface(CommandWindow& w, ErrorSurfaceRequest& r) {
  CommandWindow::PromptScope prompts(w);
  const char* caption = "s and M Contour";
  r.pStart = pS[1];
  r.qStart = pMorD[1];
  return AskRange(w, caption, {"minimum s", "maximum s", "s increment", false}, pS[1], 0.2f, r.pMin, r.pMax,
                  r.pStep) &&
         AskRange(w, caption, {"minimum M", "maximum M", "M increment", false}, pMorD[1], 0.2f, r.qMin,
                  r.qMax, r.qStep) &&
         AskLevelAndStart(w, caption, "s1 and M Contour", "starting s1", "starting s2", r) &&
         AskFile(w, "contour.dat", r.path);
}

bool AskS1S2Surface(CommandWindow& w, ErrorSurfaceRequest& r) {
  CommandWindow::PromptScope prompts(w);
  const char* caption = "s1,s2 Contour";
  r.pStart = xNonidealS1;
  r.qStart = xNonidealS2;
  return AskRange(w, caption, {"minimum s1", "maximum s1", "s1 increment", true}, xNonidealS1, 0.2f, r.pMin,
                  r.pMax, r.pStep) &&
         AskRange(w, caption, {"minimum s2", "maximum s2", "s2 increment", true}, xNonidealS2, 0.2f, r.qMin,
                  r.qMax, r.qStep) &&
         AskLevelAndStart(w, caption, caption, "starting s1", "starting s2", r) &&
         AskFile(w, "contour.dat", r.path);
}

bool AskKProfile(CommandWindow& w, ErrorProfileRequest& r) {
  CommandWindow::PromptScope prompts(w);
  return AskRange(w, "K Contour", {"minimum lg(K)", "maximum lg(K)", "lg(K) increment", false}, pFitParams[3],
                  0.1f, r.kMin, r.kMax, r.kStep) &&
         AskFile(w, "Kcontour.dat", r.path);
}

void CmSMContour(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  ErrorSurfaceRequest request;
  if (AskSMSurface(w, request)) RunEngine(pfnErrorSurfaceSM, request);
}

void CmS1S2Contour(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  ErrorSurfaceRequest request;
  if (AskS1S2Surface(w, request)) RunEngine(pfnErrorSurfaceS1S2, request);
}

void CmKContour(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  if (!bMonomerDimer && !bMonomerTrimer) return;
  ErrorProfileRequest request;
  if (AskKProfile(w, request)) RunEngine(pfnErrorProfileK, request);
}

// ---- Confidence limits of s and of M (or D) ----------------------------------------------------------

struct ConfidenceTexts {
  const char* caption;
  const char* intervalPrompt;
  const char* question;
};

long FittedPointCount() {
  long n = 0;
  for (int s = 1; s <= nScans; ++s) n += LoadedScans().FitLast(s) - LoadedScans().FitFirst(s) + 1;
  return n;
}

const char* WhyMissing(LimitSearchEnd end) {
  switch (end) {
    case LimitSearchEnd::kNotFound:
      return "not found within 500 refits";
    case LimitSearchEnd::kStopped:
      return "not found: the search was stopped";
    case LimitSearchEnd::kRefused:
      return "not found: the fit could not start";
    case LimitSearchEnd::kNoFiniteRmsd:
      return "not found: the refit gave no finite rmsd";
    case LimitSearchEnd::kNotSearched:
      return "not searched: the search had ended";
    case LimitSearchEnd::kFound:
      break;
  }
  return "";
}

// The box text: the value with its limits in the given format, or, for a limit that was not
// found, "?" in its place and a line that says why.
std::string ConfidenceText(const char* valueFormat, const char* limitFormat, const char* unit, float v,
                           float lower, float upper, float c, const ConfidenceSearch& search) {
  char number[64], lo[64], up[64];
  std::snprintf(number, sizeof number, valueFormat, static_cast<double>(v));
  std::snprintf(lo, sizeof lo, limitFormat, static_cast<double>(lower));
  std::snprintf(up, sizeof up, limitFormat, static_cast<double>(upper));
  const bool lowerFound = search.lower == LimitSearchEnd::kFound;
  const bool upperFound = search.upper == LimitSearchEnd::kFound;
  std::string text =
      std::string(number) + " [" + (lowerFound ? lo : "?") + ", " + (upperFound ? up : "?") + "] " + unit;
  char critical[80];
  std::snprintf(critical, sizeof critical, "\n(critical rmsd value is %f)", static_cast<double>(c));
  text += critical;
  if (!upperFound) text += std::string("\nupper limit ") + WhyMissing(search.upper);
  if (!lowerFound) text += std::string("\nlower limit ") + WhyMissing(search.lower);
  return text;
}

void CmCalculateErrorIn(CommandWindow& w, bool s) {
  if (w.HelpModeTest()) return;
  if (nScans == 0) return;
  const float v = pFitParams[s ? 5 : 1];
  const ConfidenceTexts texts =
      s ? ConfidenceTexts{"calculate error in s", "test interval for s",
                          "are current parameters best fit? \nuncheck s (first component only), but float "
                          "all "
                          "other unknowns"}
        : ConfidenceTexts{
              "calculate error in M", "test interval for M",
              "are current parameters best fit? \nuncheck M (first component only), but float all "
              "other unknowns"};
  float level = 0.683f, h = 0;
  {
    CommandWindow::PromptScope prompts(w);
    if (!InputPositiveFloatInWindow(&w, &level, level, true, "confidence level", texts.caption)) return;
    const float proposal = (!s && bFitMAndS) ? 100.0f : 0.01f;
    if (!InputPositiveFloatInWindow(&w, &h, proposal, true, texts.intervalPrompt, texts.caption)) return;
    if (platform::MessageBox(texts.caption, texts.question, platform::Icon::Question,
                             platform::Buttons::YesNo, true) != platform::IDYES)
      return;
  }
  if (!LoadedScans().HasFitRange()) {
    CheckFitPrerequisites();  // says what is missing
    return;
  }
  const long n = FittedPointCount();
  if (n <= 1 || h <= 0 || level <= 0 || level >= 1) {
    ErrorBox(
        "confidence limits need more than one fitted point, a test interval above 0 and a confidence "
        "level between 0 and 1",
        0);
    return;
  }
  float lower = 0, upper = 0, c = 0;
  ConfidenceSearch search;
  {
    platform::WaitCursor wait;
    c = CriticalRmsd(xRmsd, level, n);
    if (c <= 0) return;  // the F search said why
    search = s ? ConfidenceLimitsS(h, c, &lower, &upper) : ConfidenceLimitsM(h, c, &lower, &upper);
  }
  std::string text;
  if (s)
    text = ConfidenceText("s = %.3f", "%.3f", "S", v, lower, upper, c, search);
  else if (bFitMAndS)
    text = ConfidenceText("M = %.0f", "%.0f", "Da", v, lower, upper, c, search);
  else
    text = ConfidenceText("D = %.3f", "%.3f", "1e-7 cm^2/sec", v, lower, upper, c, search);
  platform::MessageBox(texts.caption, text, platform::Icon::None, platform::Buttons::OK, true);
}

void CmCalculateErrorInS(CommandWindow& w) { CmCalculateErrorIn(w, true); }
void CmCalculateErrorInM(CommandWindow& w) { CmCalculateErrorIn(w, false); }

}  // namespace

void BindErrorSurfaces(CommandWindow& w) {
  if (pfnErrorSurfaceSM) w.BindHandler(CM_SM_CONTOUR, CmSMContour);
  if (pfnErrorSurfaceS1S2) w.BindHandler(CM_S1_S2_CONTOUR, CmS1S2Contour);
  if (pfnErrorProfileK) w.BindHandler(CM_K_CONTOUR, CmKContour);
  w.BindHandler(CM_CALCULATE_ERROR_IN_S, CmCalculateErrorInS);
  w.BindHandler(CM_CALCULATE_ERROR_IN_M, CmCalculateErrorInM);
}
