#pragma once
// The transfer buffer of the fluorescence tools dialog FloToolBox ("FloTools", command 915).  The
// main window keeps it as a member; ClearFloToolsTransfer empties it at start-up.  Fields follow
// the dialog's controls in creation order, named after their ids: a check state is a 32-bit 0/1,
// an edit text holds at most 14 characters and the terminator.
//
// GUI thread only.

#include <cstdint>

#include "platform/core/param_dialog.h"

class ScanSetView;

constexpr int kFloToolsEditSize = 15;

struct FloToolsTransferBuffer {
  std::uint32_t st613;            // radial gradient: fit
  char sz612[kFloToolsEditSize];  // 1 + da/dr
  std::uint32_t st615;            // with radial magnification gradient
  std::uint32_t st621;            // with temporal linear drift
  std::uint32_t st620;            // drift: fit
  char sz614[kFloToolsEditSize];  // % per h
  std::uint32_t st835;            // exponential photophysical change
  char sz834[kFloToolsEditSize];  // rate per h
  char sz450[kFloToolsEditSize];  // limiting level %
  std::uint32_t st832;            // rate: fit
  std::uint32_t st449;            // limiting level: fit
  std::uint32_t st622;            // shadow: fit
  char sz616[kFloToolsEditSize];  // shadow cone radius, cm
  std::uint32_t st623;            // with excitation shadow
  std::uint32_t st624;            // convolution: fit
  char sz617[kFloToolsEditSize];  // convolution width, cm
  char sz619[kFloToolsEditSize];  // Gaussian range, standard deviations
  std::uint32_t st625;            // with radial convolution
  std::uint32_t st626;            // with nonlinear detection
  char sz618[kFloToolsEditSize];  // power coefficient
  char sz627[kFloToolsEditSize];  // baseline of the transform
  std::uint32_t st630;            // power coefficient: fit
  std::uint32_t st640;            // show transformed
  std::uint32_t st401;            // with Johnston-Ogston depletion
  char sz414[kFloToolsEditSize];  // JO s
  char sz413[kFloToolsEditSize];  // JO D
  char sz405[kFloToolsEditSize];  // JO amplitude
  char sz412[kFloToolsEditSize];  // JO ks
  std::uint32_t st404;            // JO s: fit
  std::uint32_t st403;            // JO D: fit
  std::uint32_t st402;            // JO amplitude: fit
  std::uint32_t st409;            // JO ks: fit
};

// Zero states and empty texts.
void ClearFloToolsTransfer(FloToolsTransferBuffer& buffer);

// Fills the buffer from the fluorescence signal model (fit/globals.h): each check box from its
// flag, each edit in its format ("%.4f"; "%.3f" for the rate 834 and the limiting level 450;
// "%.5f" for ks 412), the drift rate and limiting level in percent, the Johnston-Ogston D in 1e-7
// cm^2/s and its ks as 10 to the power xJOLogKs.
void FillFloToolsTransfer(FloToolsTransferBuffer& buffer);

// The buffer's fields by control id with the number tests of the edits: 612, 614 and 627 any
// number, every other edit a number >= 0 (the layout is resource 916, resources/dialogs.h).
const platform::BindingTable<FloToolsTransferBuffer>& FloToolsBindings();

// The dialog over the buffer: the host writes the values into it only on OK, after every edit,
// the hidden Johnston-Ogston ones included, passed its test (else a beep and "Invalid Entry" with
// the caption "Input Error", and the dialog stays open).
platform::ParamDialog FloToolBox(FloToolsTransferBuffer& buffer);

// Takes the settings of a buffer confirmed with OK into the signal model, each value through its
// text: the Johnston-Ogston depletion (ks entries of 1e-8 and below stored as log10 ks = -8), the
// radial gradient, the linear drift and the exponential change (a fit flag of a term that is off
// is cleared; bTemporalSignalChange follows the two), the shadow, the convolution.  Nonlinear
// detection: switched on, only the switch is taken (power, baseline, fit and display keep their
// values until the next OK); switched off, the measured data are shown again and its flags
// cleared; on before and after, power (a negative one taken as 0.01), baseline, fit and display
// are taken, and a changed power, baseline or display is applied (SetNonlinearDetection).
void ApplyFloToolsTransfer(const ScanSetView& scans, const FloToolsTransferBuffer& buffer);
