// The error surfaces of a fit, on no menu: 241 s and M of component 1, 244 s1 and s2 of the
// non-ideal multiple-species model, 245 the profile over lg(K) of the monomer-dimer and
// monomer-trimer models.  Each asks for its ranges, steps and start, proposes a file and hands the
// values to its engine (bound once that engine is built).  Any Cancel ends the command silently,
// and so does a step that does not lead from the minimum to the maximum.

#include <string>

#include "app/commands/command_modules.h"
#include "app/txla_window.h"
#include "fit/engine_entries.h"
#include "fit/globals.h"
#include "lammsystems/globals.h"
#include "platform/core/cursors.h"
#include "platform/core/prompts.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"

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

bool AskRange(TXLAWindow& w, const char* caption, const RangeTexts& texts, float proposal, float fraction,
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
bool AskLevelAndStart(TXLAWindow& w, const char* levelCaption, const char* startCaption, const char* startP,
                      const char* startQ, ErrorSurfaceRequest& r) {
  r.level = 0.01f;
  if (!InputPositiveFloatInWindow(&w, &r.level, r.level, false, "rmsd contour level (0 for all)",
                                  levelCaption))
    return false;
  if (!InputFloatInWindow(&w, &r.pStart, r.pStart, true, startP, startCaption)) return false;
  return InputFloatInWindow(&w, &r.qStart, r.qStart, true, startQ, startCaption);
}

// The file of the values, proposed as name.
bool AskFile(TXLAWindow& w, const char* name, std::string& path) {
  path = AskSavePath(w, "save generated data as", name, kPathChars);
  return !path.empty();
}

// The engine runs under the wait cursor, after the questions.
template <class Request>
void RunEngine(const std::function<void(const Request&)>& engine, const Request& request) {
  platform::WaitCursor wait;
  engine(request);
}

bool AskSMSurface(TXLAWindow& w, ErrorSurfaceRequest& r) {
  TXLAWindow::PromptScope prompts(w);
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

bool AskS1S2Surface(TXLAWindow& w, ErrorSurfaceRequest& r) {
  TXLAWindow::PromptScope prompts(w);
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

bool AskKProfile(TXLAWindow& w, ErrorProfileRequest& r) {
  TXLAWindow::PromptScope prompts(w);
  return AskRange(w, "K Contour", {"minimum lg(K)", "maximum lg(K)", "lg(K) increment", false}, pFitParams[3],
                  0.1f, r.kMin, r.kMax, r.kStep) &&
         AskFile(w, "Kcontour.dat", r.path);
}

void CmSMContour(TXLAWindow& w) {
  if (w.HelpModeTest()) return;
  ErrorSurfaceRequest request;
  if (AskSMSurface(w, request)) RunEngine(pfnErrorSurfaceSM, request);
}

void CmS1S2Contour(TXLAWindow& w) {
  if (w.HelpModeTest()) return;
  ErrorSurfaceRequest request;
  if (AskS1S2Surface(w, request)) RunEngine(pfnErrorSurfaceS1S2, request);
}

void CmKContour(TXLAWindow& w) {
  if (w.HelpModeTest()) return;
  if (!bMonomerDimer && !bMonomerTrimer) return;
  ErrorProfileRequest request;
  if (AskKProfile(w, request)) RunEngine(pfnErrorProfileK, request);
}

}  // namespace

void BindErrorSurfaces(TXLAWindow& w) {
  if (pfnErrorSurfaceSM) w.BindHandler(CM_SM_CONTOUR, CmSMContour);
  if (pfnErrorSurfaceS1S2) w.BindHandler(CM_S1_S2_CONTOUR, CmS1S2Contour);
  if (pfnErrorProfileK) w.BindHandler(CM_K_CONTOUR, CmKContour);
}
