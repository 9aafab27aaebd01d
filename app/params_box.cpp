// The parameter dialog: its layout by the model flags, the dialog over the transfer buffer, and
// its check before it closes.

#include "app/params_box.h"

#include <cstdlib>
#include <string>

#include "distrib/globals.h"
#include "fit/globals.h"
#include "lammsystems/globals.h"
#include "platform/core/param_dialog.h"
#include "platform/core/program_paths.h"
#include "platform/core/prompts.h"
#include "platform/core/sound_cues.h"
#include "resources/params_dialogs.h"
#include "scandata/globals.h"

namespace {

int DiscreteResource() {
  if (!bFitMAndS) {
    if (bElectrophoresis) return 322;
    if (bZoneCentrifugation) return 317;
    if (bDlsStokesRadii) return 339;
    if (bCumulantAnalysis) return 891;
    if (bBufferSedCorrection) return 573;
    return 400;
  }
  if (bZoneCentrifugation) return 316;
  if (bBufferSedCorrection) return 574;
  return 306;
}

int ContinuousResource() {
  struct Row {
    const std::uint8_t& flag;
    int resource;
  };
  // Tested in this order; the ls-g*(s) and c(s) rows have their own variants below.
  const Row variants[] = {
      {bElectrophoresisCv, 328},
      {bCsff0PlusDiscrete, 599},
      {bCsff0, 596},
      {bCsBimodalFf0, 340},
      {bCsBimodalFf0PlusDiscrete, 871},
      {bCsFixFf0FloatVbar, 604},
      {bFMScalingLaw, 888},
      {bCsScalingLaw, 873},
      {bCsWormlikeChain, 605},
      {bCsConformationalChange, 329},
      {bCsPlusDiscreteD, 337},
      {bCsPlusDiscrete, 338},
      {bCsWithMsTable, 588},
      {bCsPlusNonidealDiscrete, 586},
      {bCsInvariantD, 336},
      {bCsLinearRods, 332},
  };
  for (const Row& r : variants)
    if (r.flag) return r.resource;
  if (bBoundaryAnalysis && bLsGExtrapolation) return 324;
  if (bLsGStarPlusDiscrete) return 538;
  if (bLsGStar) return bElectrophoresisLsG ? 323 : bZoneLsGStar ? 327 : 319;
  if (bMCDinS) return bZoneCs ? 326 : 320;
  if (bCMInvariantD) return 321;
  if (bDLSID) return 334;
  if (bDLSIRh) return 333;
  if (bDLSIRhTimeCourse) return 335;
  return 311;
}

bool BufferModeOfDiscreteFamily() { return bDiscreteSpecies && bBufferSedCorrection; }

bool Refuse(const char* text) {
  platform::MessageBox("Parameter Error", text, platform::Icon::None, platform::Buttons::OK, true);
  return false;
}

}  // namespace

int ChooseParamsResource() {
  if (bEquilibriumAnalysis) return bFitMAndS ? 306 : 400;
  if (bDiscreteSpecies) return DiscreteResource();
  if (bMonomerDimer) return bFitMAndS ? 308 : 307;
  if (bMonomer148) return 330;
  if (bMonomer124) return 331;
  if (bNonidealSingle) return 325;
  if (bNonidealMultiSpecies) return 892;
  if (bMonomerTrimer) return bFitMAndS ? 310 : 309;
  if (bContinuousModel) return ContinuousResource();
  if (bABComplex || bEquilibriumABAnalysis) return 318;
  return 0;
}

bool CanCloseParams(const ParamsTransferBuffer& b) {
  if (bDLSData && bDiscreteSpecies &&
      ((b.st404 && b.st403) || (b.st411 && b.st410) || (b.st418 && b.st417) || (b.st425 && b.st424)))
    return Refuse("linear dependent floating parameters for modeling DLS data");
  if (bCsInvariantD && !(std::atof(b.sz419) > 0)) return Refuse("diffusion coefficient must be positive");
  const char* numbers[] = {b.sz405, b.sz412, b.sz419, b.sz406, b.sz420, b.sz407,
                           b.sz414, b.sz421, b.sz433, b.sz435, b.sz437, b.sz443};
  const char* nonNegative[] = {b.sz413, b.sz438, b.sz439, b.sz440};
  bool valid = true;
  for (const char* text : numbers) valid = valid && IsNumber(text);
  for (const char* text : nonNegative) valid = valid && IsNonNegativeNumber(text);
  // In buffer mode the fourth component's texts read "buffer".
  if (!BufferModeOfDiscreteFamily())
    valid = valid && IsNonNegativeNumber(b.sz426) && IsNumber(b.sz428) && IsNumber(b.sz427);
  if (valid) return true;
  PlayErrorSound();
  platform::MessageBox("Input Error", "Invalid Entry", platform::Icon::Warning, platform::Buttons::OK, true);
  return false;
}

platform::ParamDialog TParamsBox(int resource, ParamsTransferBuffer& b) {
  platform::ParamDialog d;
  const platform::DialogResource* layout = ParamsDialogResource(resource);
  // The layouts and the bindings are fixed data, checked by the tests: they always join.
  if (!layout || platform::BuildParamDialog(*layout, ParamsBindings(), b, &d) != 0) return d;
  // The M(s) table is read from the program folder.
  if (platform::ParamControl* text = d.find(kMofsTableTextId)) text->label = "M(s) (kDa/S) in " + szMofsFile;
  d.canClose = [&b](platform::ParamDialog&) { return CanCloseParams(b); };
  return d;
}
