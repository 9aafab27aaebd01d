// The parameter dialog: its layout by the model catalog, the dialog over the transfer buffer, and
// its check before it closes.

#include "app/params_box.h"

#include <cstdlib>
#include <string>

#include "distrib/globals.h"
#include "fit/globals.h"
#include "lammsystems/globals.h"
#include "models/model_catalog.h"
#include "platform/core/param_dialog.h"
#include "platform/core/program_paths.h"
#include "platform/core/prompts.h"
#include "platform/core/sound_cues.h"
#include "resources/params_dialogs.h"
#include "scandata/globals.h"

namespace {

bool BufferModeOfDiscreteFamily() { return bDiscreteSpecies && bBufferSedCorrection; }

bool Refuse(const char* text) {
  platform::MessageBox("Parameter Error", text, platform::Icon::None, platform::Buttons::OK, true);
  return false;
}

}  // namespace

int ChooseParamsResource() { return ParamsLayout(bFitMAndS != 0, bBufferSedCorrection != 0); }

bool CanCloseParams(const ParamsTransferBuffer& b) {
  if (bDLSData && bDiscreteSpecies &&
      ((b.st404 && b.st403) || (b.st411 && b.st410) || (b.st418 && b.st417) || (b.st425 && b.st424)))
    return Refuse("linear dependent floating parameters for modeling DLS data");
  if (bCsInvariantD && !(LeadingNumber(b.sz419) > 0)) return Refuse("diffusion coefficient must be positive");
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
