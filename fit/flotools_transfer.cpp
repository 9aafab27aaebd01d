/*
 * Carries the fluorescence signal settings between the model's globals and the check states and
 * texts of one dialog. Filling prints the globals into the buffer, the binding table ties each
 * field to a control and its number test, and applying parses the texts back into the globals.
 * Percent, 1e-7 and log10 scalings are made on the way out and undone on the way in, so the two
 * functions must change together. Applying tests no text itself and relies on a buffer that the
 * dialog has accepted.
 */
#include "fit/flotools_transfer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "fit/globals.h"
#include "fit/nonlinear_detection.h"
#include "platform/core/prompts.h"
#include "resources/dialogs.h"

namespace {

// The array size is part of the parameter type, so only a full edit field is accepted, and a
// longer number is cut to 14 characters and a terminator instead of running into the next field.
template <class... Args>
void Format(char (&field)[kFloToolsEditSize], const char* format, Args... args) {
  std::snprintf(field, sizeof field, format, args...);
}

std::uint32_t State(std::uint8_t flag) { return flag ? 1u : 0u; }
std::uint8_t Flag(std::uint32_t state) { return state ? 1 : 0; }

// The value of an edit that passed its number test.
float Value(const char* text) { return static_cast<float>(LeadingNumber(text)); }

}  // namespace

void ClearFloToolsTransfer(FloToolsTransferBuffer& buffer) { std::memset(&buffer, 0, sizeof buffer); }

void FillFloToolsTransfer(FloToolsTransferBuffer& b) {
  const auto d = [](float x) { return static_cast<double>(x); };
  b.st613 = State(bFitRadialMagGradient);
  Format(b.sz612, "%.4f", d(xRadialMagFactor));
  b.st615 = State(bRadialMagGradient);
  b.st621 = State(bLinearDrift);
  b.st620 = State(bFitLinearDrift);
  // A fraction of 0.0125 per hour appears as 1.2500; ApplyFloToolsTransfer multiplies by 0.01 to
  // get it back.
  Format(b.sz614, "%.4f", 100.0 * d(xLinearDriftRate));
  b.st835 = State(bPhotophysicsExp);
  Format(b.sz834, "%.3f", d(xPhotophysicsRate));
  Format(b.sz450, "%.3f", 100.0 * d(xPhotophysicsLimit));
  b.st832 = State(bFitPhotophysicsRate);
  b.st449 = State(bFitPhotophysicsLimit);
  b.st622 = State(bFitShadowCone);
  Format(b.sz616, "%.4f", d(xShadowConeRadius));
  b.st623 = State(bExcitationShadow);
  b.st624 = State(bFitConvolutionWidth);
  Format(b.sz617, "%.4f", d(xConvolutionWidth));
  Format(b.sz619, "%.4f", d(xConvolutionStdRange));
  b.st625 = State(bRadialConvolution);
  b.st626 = State(bNonlinearDetection);
  Format(b.sz618, "%.4f", d(xNonlinearPower));
  Format(b.sz627, "%.4f", d(xNonlinearBaseline));
  b.st630 = State(bFitNonlinearPower);
  b.st640 = State(bShowTransformed);
  b.st401 = State(bJODepletion);
  Format(b.sz414, "%.4f", d(xJOs));
  Format(b.sz413, "%.4f", 1e7 * d(xJOD));
  Format(b.sz405, "%.4f", d(xJOAmplitude));
  // xJOLogKs = -3 appears as 0.00100. The floor of -8 prints as 0.00000, which applying turns into
  // -8 again.
  Format(b.sz412, "%.5f", std::pow(10.0, d(xJOLogKs)));
  b.st404 = State(bFitJOs);
  b.st403 = State(bFitJOD);
  b.st402 = State(bFitJOAmplitude);
  b.st409 = State(bFitJOks);
}

const platform::BindingTable<FloToolsTransferBuffer>& FloToolsBindings() {
  using B = FloToolsTransferBuffer;
  using platform::StateField;
  using platform::TextField;
  // Built on the first call and shared by later ones, so it must hold nothing that belongs to one
  // buffer: the rows are member pointers, applied to whichever buffer is bound.
  static const platform::BindingTable<B> table{{
      StateField(613, &B::st613),
      TextField(612, &B::sz612, IsNumber),
      StateField(615, &B::st615),
      StateField(621, &B::st621),
      StateField(620, &B::st620),
      TextField(614, &B::sz614, IsNumber),
      StateField(835, &B::st835),
      TextField(834, &B::sz834, IsNonNegativeNumber),
      TextField(450, &B::sz450, IsNonNegativeNumber),
      StateField(832, &B::st832),
      StateField(449, &B::st449),
      StateField(622, &B::st622),
      TextField(616, &B::sz616, IsNonNegativeNumber),
      StateField(623, &B::st623),
      StateField(624, &B::st624),
      TextField(617, &B::sz617, IsNonNegativeNumber),
      TextField(619, &B::sz619, IsNonNegativeNumber),
      StateField(625, &B::st625),
      StateField(626, &B::st626),
      TextField(618, &B::sz618, IsNonNegativeNumber),
      TextField(627, &B::sz627, IsNumber),
      StateField(630, &B::st630),
      StateField(640, &B::st640),
      StateField(401, &B::st401),
      TextField(414, &B::sz414, IsNonNegativeNumber),
      TextField(413, &B::sz413, IsNonNegativeNumber),
      TextField(405, &B::sz405, IsNonNegativeNumber),
      TextField(412, &B::sz412, IsNonNegativeNumber),
      StateField(404, &B::st404),
      StateField(403, &B::st403),
      StateField(402, &B::st402),
      StateField(409, &B::st409),
  }};
  return table;
}

// The dialog works on b itself, so b must live until the dialog has closed.
platform::ParamDialog FloToolBox(FloToolsTransferBuffer& b) {
  platform::ParamDialog d;
  // Both tables are fixed data, checked by the tests: a mismatch cannot occur at run time.
  platform::BuildParamDialog(Dialog916(), FloToolsBindings(), b, &d);
  d.invalidCaption = "Input Error";
  d.invalidSound = [] { platform::dialogs().beep(); };
  return d;
}

void ApplyFloToolsTransfer(const ScanSetView& scans, const FloToolsTransferBuffer& b) {
  bJODepletion = Flag(b.st401);
  xJOs = Value(b.sz414);
  xJOD = Value(b.sz413) * 1e-7f;
  xJOAmplitude = Value(b.sz405);
  const float ks = Value(b.sz412);
  // log10 of 0 would be minus infinity. An entry of 0.001 gives -3, an entry of 0 gives -8.
  xJOLogKs = ks > 1e-8f ? std::log10(ks) : -8.0f;
  bFitJOs = Flag(b.st404);
  bFitJOD = Flag(b.st403);
  bFitJOAmplitude = Flag(b.st402);
  bFitJOks = Flag(b.st409);

  bFitRadialMagGradient = Flag(b.st613);
  xRadialMagFactor = Value(b.sz612);
  bRadialMagGradient = Flag(b.st615);

  bLinearDrift = Flag(b.st621);
  bFitLinearDrift = bLinearDrift ? Flag(b.st620) : 0;
  xLinearDriftRate = Value(b.sz614) * 0.01f;

  bPhotophysicsExp = Flag(b.st835);
  xPhotophysicsRate = Value(b.sz834);
  xPhotophysicsLimit = Value(b.sz450) * 0.01f;
  bFitPhotophysicsRate = bPhotophysicsExp ? Flag(b.st832) : 0;
  bFitPhotophysicsLimit = bPhotophysicsExp ? Flag(b.st449) : 0;
  // Derived from the two switches, so it has to follow both assignments.
  bTemporalSignalChange = bLinearDrift || bPhotophysicsExp;

  bFitShadowCone = Flag(b.st622);
  xShadowConeRadius = Value(b.sz616);
  bExcitationShadow = Flag(b.st623);

  bFitConvolutionWidth = Flag(b.st624);
  xConvolutionWidth = Value(b.sz617);
  xConvolutionStdRange = Value(b.sz619);
  bRadialConvolution = Flag(b.st625);

  const bool on = b.st626 != 0;
  if (on && !bNonlinearDetection) {
    bNonlinearDetection = 1;
  } else if (!on && bNonlinearDetection) {
    // The reset uses the power and baseline recorded as applied, since the globals or the dialog's
    // texts may differ from them by now.
    if (NonlinDetection().bShowingTransformed) {
      bShowTransformed = 0;
      SetNonlinearDetection(scans, NonlinDetection().xAppliedNonlinPower,
                            NonlinDetection().xAppliedNonlinBaseline, false);
    }
    bNonlinearDetection = 0;
    bShowTransformed = 0;
    bFitNonlinearPower = 0;
  } else {
    const float power = Value(b.sz618), baseline = Value(b.sz627);
    const std::uint8_t show = Flag(b.st640);
    // Compared before the globals are overwritten, or no change would ever be seen. The texts
    // carry four decimals, so a fitted power of 1.00004 comes back as 1 and counts as changed even
    // without an edit.
    const bool changed =
        power != xNonlinearPower || baseline != xNonlinearBaseline || show != bShowTransformed;
    bFitNonlinearPower = Flag(b.st630);
    bShowTransformed = show;
    xNonlinearBaseline = baseline;
    xNonlinearPower = power < 0 ? 0.01f : power;
    if (changed) SetNonlinearDetection(scans, xNonlinearPower, xNonlinearBaseline, bShowTransformed != 0);
  }
}
