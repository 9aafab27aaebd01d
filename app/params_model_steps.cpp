// The steps of the parameter dialog that belong to one model: what its layout fills in its own
// way before the dialog, and what it reads back after OK before the common reading-back.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/ask_yes.h"
#include "app/command_window.h"
#include "app/params_box.h"
#include "app/params_text.h"
#include "app/power_law_calibration.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "lammsystems/globals.h"
#include "models/model_catalog.h"
#include "platform/core/dialog_host.h"
#include "platform/core/prompts.h"
#include "scandata/globals.h"

namespace {

using params_text::Format;
using params_text::Number;
using params_text::State;

// ---- Discrete family in the D-and-s mode: a non-ideal component 1 ---------------------------

void AskNonidealComponent1(CommandWindow&) {
  // Each prompt offers the stored value as its default and writes straight into the holder. The
  // entries are copied to slots 20 and 21 of the fit vector only at the end, after the last
  // answer.
  const char* title = "NONIDEAL COMPONENT 1";
  InputFloat(&xLog10Ks, xLog10Ks, true, "log10(ks/(mg/ml)):", title);
  bFitLog10Ks = AskYes(title, "fit ks?") ? 1 : 0;
  InputFloat(&xLog10Kd, xLog10Kd, true, "log10(kd/(mg/ml)):", title);
  bFitLog10Kd = AskYes(title, "fit kd?") ? 1 : 0;
  // InputFloat works on a float, so the signal goes through a local copy and is stored back only
  // when the prompt reports success. Otherwise the holder keeps its full value.
  float signal = static_cast<float>(xSignalPerMgMl);
  if (InputFloat(&signal, signal, true, "Signal per mg/ml:", title)) xSignalPerMgMl = signal;
  bNonidealCoeffSign = bNonidealKdSign = 1;
  pFitParams[20] = xLog10Ks;
  pbFitParams[20] = bFitLog10Ks;
  pFitParams[21] = xLog10Kd;
  pbFitParams[21] = bFitLog10Kd;
}

// ---- Non-ideal sedimentation of several species (892): the extra terms 25-34 ----------------

// The check and the edit that carry each extra term, entry 25 first.
struct ExtraTermControls {
  // Pointers to members let one loop reach differently named controls by index; the buffer itself
  // is supplied at the time of use.
  std::uint32_t ParamsTransferBuffer::*check;
  char (ParamsTransferBuffer::*edit)[kParamsEditSize];
};
// The row number is the link to the term: row j belongs to ExtraParams[25 + j], so row 3 is entry
// 28. Moving a row would silently exchange values between terms.
constexpr ExtraTermControls kExtraTerms[10] = {
    {&ParamsTransferBuffer::st401, &ParamsTransferBuffer::sz439},  // 25 boundary position
    {&ParamsTransferBuffer::st423, &ParamsTransferBuffer::sz420},  // 26 overlay fraction 1
    {&ParamsTransferBuffer::st442, &ParamsTransferBuffer::sz443},  // 27 loading of species 2
    {&ParamsTransferBuffer::st411, &ParamsTransferBuffer::sz414},  // 28 s2
    {&ParamsTransferBuffer::st418, &ParamsTransferBuffer::sz413},  // 29 D2
    {&ParamsTransferBuffer::st446, &ParamsTransferBuffer::sz428},  // 30 overlay fraction 2
    {&ParamsTransferBuffer::st422, &ParamsTransferBuffer::sz426},  // 31 loading of species 3
    {&ParamsTransferBuffer::st445, &ParamsTransferBuffer::sz421},  // 32 s3
    {&ParamsTransferBuffer::st415, &ParamsTransferBuffer::sz427},  // 33 D3
    {&ParamsTransferBuffer::st408, &ParamsTransferBuffer::sz438},  // 34 overlay fraction 3
};
// The checks the terms borrow whose own values the common reading-back still needs.
constexpr std::uint32_t ParamsTransferBuffer::*kBorrowedChecks[9] = {
    &ParamsTransferBuffer::st424, &ParamsTransferBuffer::st401, &ParamsTransferBuffer::st423,
    &ParamsTransferBuffer::st411, &ParamsTransferBuffer::st418, &ParamsTransferBuffer::st422,
    &ParamsTransferBuffer::st445, &ParamsTransferBuffer::st415, &ParamsTransferBuffer::st408,
};

// The borrowed states must be saved before the first overwrite, because st424 and eight of the
// term checks are reused below. ReadExtraTerms puts them back from the same memory.
void FillExtraTerms(ParamsTransferBuffer& b, ParamsDialogMemory& m) {
  for (int k = 0; k < 9; ++k) m.borrowed[k] = b.*kBorrowedChecks[k];
  b.st424 = State(bSyntheticBoundary);
  for (int j = 0; j < 10; ++j) {
    const ExtraFitParam& term = ExtraParams[25 + j];
    b.*kExtraTerms[j].check = State(term.bFit);
    // The text holds five decimals and is what gets read back, so 0.123456 returns as 0.12346 even
    // if the user leaves the field alone.
    Format(b.*kExtraTerms[j].edit, "%.5f", static_cast<double>(term.x));
  }
}

// The species number is used directly as the index, with 1 to 3 asked for here. The stored
// extinction is both the default and the target.
void AskExtinction(int species, const char* title) {
  char prompt[32];
  std::snprintf(prompt, sizeof prompt, "extinction species %d:", species);
  float& value = xMultiSpeciesExtinction[species];
  InputFloat(&value, value, true, prompt, title);
}

// Reads the terms, asks for the extinctions that the entered loadings call for, then restores the
// borrowed checks and copies the terms into the fit vector.
void ReadExtraTerms(ParamsTransferBuffer& b, const ParamsDialogMemory& m) {
  bSyntheticBoundary = b.st424 != 0;
  for (int j = 0; j < 10; ++j) {
    const int k = 25 + j;
    ExtraParams[k].bFit = b.*kExtraTerms[j].check != 0;
    ExtraParams[k].x = Number(b.*kExtraTerms[j].edit);
    // A loading above 0 means that species takes part. With 0.5 in entry 27 and 0 in entry 31,
    // species 1 and 2 are asked for and species 3 is not.
    if (k == 27 && ExtraParams[k].x > 0) {
      AskExtinction(1, "NONIDEAL COMPONENT 1");
      AskExtinction(2, "NONIDEAL COMPONENT 2");
    }
    if (k == 31 && ExtraParams[k].x > 0) AskExtinction(3, "NONIDEAL COMPONENT 3");
  }
  // This has to follow the loop above, which would otherwise read the saved states in place of the
  // user's choices.
  for (int k = 0; k < 9; ++k) b.*kBorrowedChecks[k] = m.borrowed[k];
  for (int k = 25; k <= 34; ++k) {
    pFitParams[k] = ExtraParams[k].x;
    pbFitParams[k] = ExtraParams[k].bFit ? 1 : 0;
  }
}

// ---- c(s,ff0): "2d reg" in the place of the frictional ratio --------------------------------

void FillRegularization2D(ParamsTransferBuffer& b, ParamsDialogMemory& m) {
  // The ratio's text is kept before the weight takes over its field. The copy length is that of
  // the destination, so it must not exceed the size of the edit field.
  std::memcpy(m.frictionalRatio, b.sz419, sizeof m.frictionalRatio);
  Format(b.sz419, "%.5f", static_cast<double>(xReg2DWeight));
}

void ReadRegularization2D(ParamsTransferBuffer& b, const ParamsDialogMemory& m) {
  // The weight must be read first, since the next line overwrites the same field. The ratio
  // returns reformatted: a saved "1.2" becomes "1.20000".
  xReg2DWeight = Number(b.sz419);
  Format(b.sz419, "%.5f", LeadingNumber(m.frictionalRatio));
}

// ---- Bimodal f/f0 with a discrete species (871) ---------------------------------------------

void FillBimodalDiscrete(ParamsTransferBuffer& b) {
  b.st418 = State(bFitDiscreteS);
  b.st445 = State(bFitDiscreteM);
  Format(b.sz443, "%.1f", static_cast<double>(xDiscreteM));
  Format(b.sz438, "%.3f", static_cast<double>(xDiscreteS));
}

// Each value goes to three places that must agree: the holder, the pCompExtra entry and the fit
// vector entry 15 places higher, so 1 pairs with 16 and 2 with 17.
void ReadBimodalDiscrete(const ParamsTransferBuffer& b) {
  bFitDiscreteS = pbFitCompExtra[2] = pbFitParams[17] = b.st418 != 0;
  bFitDiscreteM = pbFitCompExtra[1] = pbFitParams[16] = b.st445 != 0;
  xDiscreteM = pCompExtra[1] = pFitParams[16] = Number(b.sz443);
  xDiscreteS = pCompExtra[2] = pFitParams[17] = Number(b.sz438);
}

// ---- The scaling-law models (873, 888) ------------------------------------------------------

void FillScalingLaw(ParamsTransferBuffer& b, bool fOfM) {
  b.st416 = State(bFitScalingKs);
  Format(b.sz428, "%.3f", static_cast<double>(xScalingBs));
  b.st425 = State(bFitScalingBs);
  Format(b.sz419, "%.3e", static_cast<double>(xScalingKs));
  if (fOfM) b.st409 = State(bFMNoDiffusion);
}

// Ks and bs fixed: the holders, the checks the common reading-back takes them from, the vector.
void FixScalingLaw(ParamsTransferBuffer& b) {
  // Only the fit flags are cleared; the values of ks and bs stay. The checks must go to 0 as well,
  // or the common reading-back would switch the fits on again.
  bFitScalingKs = bFitScalingBs = 0;
  b.st416 = b.st425 = 0;
  pbFitConc[3] = pbFitParams[11] = 0;
  pbFitCompExtra[3] = pbFitParams[18] = 0;
}

// Both models take ks, bs and their fit flags from the dialog. Only the f(M) variant goes on to
// the diffusion check, the calibration and the warnings.
void ReadScalingLaw(CommandWindow& w, ParamsTransferBuffer& b, ParamsDialogMemory& m, bool fOfM) {
  xScalingBs = pCompExtra[3] = pFitParams[18] = Number(b.sz428);
  bFitScalingBs = pbFitCompExtra[3] = pbFitParams[18] = b.st425 != 0;
  xScalingKs = pFitParams[11] = Number(b.sz419);
  bFitScalingKs = pbFitConc[3] = pbFitParams[11] = b.st416 != 0;
  if (!fOfM) return;
  bFMNoDiffusion = pbFitConc[2] = pbFitParams[10] = b.st409 != 0;
  // The check for fitting bs is what starts the calibration. On success the new ks and bs are
  // already in the holders and the fit vector, and both are then held fixed.
  if (b.st425) {
    if (CalibrateCMPowerLaw(w)) {
      FixScalingLaw(b);
      // The calibrated values replace the texts, which the common reading-back takes next.
      Format(b.sz419, "%.6e", static_cast<double>(xScalingKs));
      // Six decimals rather than the three used at filling, so a calibrated 0.65432 is not read
      // back as 0.654.
      Format(b.sz428, "%.6f", static_cast<double>(xScalingBs));
    } else {
      // A result of 0 also covers a declined prompt, a cancelled file choice, no usable pair and
      // equal masses. The values and flags read from the dialog then stay in force.
      platform::MessageBox("Parameter Error", "calibration of scaling law failed", platform::Icon::None,
                           platform::Buttons::OK, true);
      m.calibrationFailed = true;
    }
  }
  // After a successful calibration both flags are 0 and this is skipped. It applies when only ks
  // was to be fitted, or when the calibration gave no result.
  if (bFMNoDiffusion && (bFitScalingKs || bFitScalingBs)) {
    platform::MessageBox(
        "ATTENTION", "fitting for ks and bs impossible without diffusion deconvolution, switching this off.",
        platform::Icon::None, platform::Buttons::OK, true);
    FixScalingLaw(b);
  }
  if (bFitScalingKs)
    platform::MessageBox("ATTENTION", "note: fitting ks will make prior calibration invalid",
                         platform::Icon::None, platform::Buttons::OK, true);
}

// ---- Light-scattering distributions (333, 334, 335) -----------------------------------------

void FillDlsGrid(ParamsTransferBuffer& b) {
  b.st447 = State(bDLSIntegrateLinear);
  // The opposite of st447, so that exactly one of the two is set; ReadDlsGrid looks at st447
  // alone.
  b.st448 = State(!bDLSIntegrateLinear);
  b.st451 = State(bDLSGridLogInvTau);
  b.st449 = State(bDLSGridLogInvTau);
  b.st450 = State(bDLSGridInvTau);
}

void ReadDlsGrid(const ParamsTransferBuffer& b) {
  bDLSIntegrateLinear = b.st447 != 0;
  bDLSGridLogInvTau = b.st451 != 0;
  bDLSGridInvTau = b.st450 != 0;
  // The grid is equidistant in log Rh unless one of the other two spacings is chosen.
  bDLSGridLogRh = !bDLSGridLogInvTau && !bDLSGridInvTau;
}

}  // namespace

// The same control means different things by resource: st425 is the nonideality option for 308 but
// the fit of bs for 873 and 888. Each case must therefore match its counterpart in
// ReadBackParamsModel.
void PrepareParamsModel(int resource, ParamsTransferBuffer& b, ParamsDialogMemory& m) {
  switch (resource) {
    case 400:
    case 573:
      b.st450 = State(bNonidealComponent1);
      break;
    case 316:
      b.st446 = State(bZoneComplement);
      break;
    case 308:
      b.st425 = State(bAssocNonideal);
      Format(b.sz428, "%.5f", static_cast<double>(xLog10Ks));
      break;
    case 325:
      b.st411 = State(bNonidealTables);
      b.st424 = State(bNonidealCsClLaws);
      break;
    case 892:
      FillExtraTerms(b, m);
      break;
    case 596:
    case 599:
      FillRegularization2D(b, m);
      break;
    case 871:
      FillBimodalDiscrete(b);
      break;
    case 873:
    case 888:
      FillScalingLaw(b, resource == 888);
      break;
    case 333:
    case 334:
    case 335:
      FillDlsGrid(b);
      break;
    default:
      break;
  }
}

void ReadBackParamsModel(CommandWindow& w, int resource, ParamsTransferBuffer& b, ParamsDialogMemory& m) {
  switch (resource) {
    case 400:
    case 573:
      SetModelOption(bNonidealComponent1, b.st450 != 0);
      // Tested after the option has been set, so the prompts follow the user's new choice and not
      // the state before the dialog.
      if (bNonidealComponent1) AskNonidealComponent1(w);
      break;
    case 316:
      SetModelOption(bZoneComplement, b.st446 != 0);
      break;
    case 308:
      SetModelOption(bAssocNonideal, b.st425 != 0);
      // With the option off the text is ignored and the earlier log10 ks is kept.
      if (bAssocNonideal) xLog10Ks = Number(b.sz428);
      break;
    case 325:
      bNonidealTables = b.st411 != 0;
      bNonidealCsClLaws = b.st424 != 0;
      break;
    case 892:
      ReadExtraTerms(b, m);
      break;
    case 596:
    case 599:
      ReadRegularization2D(b, m);
      break;
    case 871:
      ReadBimodalDiscrete(b);
      break;
    case 873:
    case 888:
      ReadScalingLaw(w, b, m, resource == 888);
      break;
    case 333:
    case 334:
    case 335:
      ReadDlsGrid(b);
      break;
    default:
      break;
  }
}
