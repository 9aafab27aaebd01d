// Options > Calculator, 895: vbar, dn/dc and the extinction at 280 nm of a protein from its
// sequence.  The user types or pastes the one-letter sequence into the text window of the dialog
// host (at most 9999 characters are read), the residues are counted (numerics/sequence_calculator.h)
// with a note for each ambiguous or unknown code, and after the disulfide fraction (with two
// cysteines or more), temperature, buffer refractive index and wavelength the properties are
// reported.  No global changes.

#include "numerics/sequence_calculator.h"

#include "app/command_window.h"
#include "app/commands/calculator_dialogue.h"
#include "app/commands/command_modules.h"
#include "numerics/globals.h"
#include "platform/core/dialog_host.h"
#include "resources/command_ids.h"

using calculator::Ask;
using calculator::Format;
using calculator::ResultDefined;
using calculator::ShowResult;

namespace {

constexpr const char* kCaption = "CALCULATE VBAR, EXT280 AND DNDC FROM SEQUENCE";
constexpr std::size_t kSequenceChars = 9999;

void CmCalcVbarFromSequence(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  platform::TextWindowRequest request;
  request.title = kCaption;
  request.initial = "delete this text, write (or paste) single letter aa sequence, and close this window";
  request.maxChars = kSequenceChars;
  const SequenceComposition composition = CountResidues(platform::dialogs().textWindow(request));
  for (char code : composition.notes) ShowResult(kCaption, SequenceNoteText(code));
  if (composition.residuesRead == 0) {
    ShowResult(kCaption, "no amino acids found in the sequence");
    return;
  }

  SequenceConditions k;
  if (composition.count['C' - 'A'] >= 2) {
    float percent = 0;
    if (!Ask(&percent, 50, "percent cysteines in disulfide bond", kCaption)) return;
    k.disulfideFraction = percent / 100.0;
  }
  float temperature = 0, refractiveIndex = 0, wavelength = 0;
  if (!Ask(&temperature, xTemperatureK - 273.15f, "enter temperature (C)", kCaption) ||
      !Ask(&refractiveIndex, 1.334f, "enter refractive index of buffer at 25 C", kCaption) ||
      !Ask(&wavelength, 580, "enter wavelength (nm)", kCaption))
    return;
  if (!(wavelength > 0)) {
    ShowResult(kCaption, "wavelength must be positive");
    return;
  }
  k.temperatureC = temperature;
  k.bufferRefractiveIndex = refractiveIndex;
  k.wavelengthNm = wavelength;

  const SequenceProperties p = ComputeSequenceProperties(composition, k);
  if (!ResultDefined(kCaption,
                     {p.mass, p.extinction280, p.vbarCohnEdsall, p.vbarConsensus, p.dndc25At590,
                      p.dndc25AtWavelength, p.dndcAtWavelength, p.fringesPerMgMl, p.fringeCoefficient}))
    return;
  const double t = temperature, lambda = wavelength;
  ShowResult(
      kCaption,
      Format("%d amino acids read:\nmass = %.1f Da\nmolar extinction coefficient: %.0f OD280/Mcm\nvbar "
             "(%.1fC, Cohn-Edsall, standard temp coefficient) = %.4f ml/g, vbar (%.1fC, Perkins consensus, "
             "per residue temp coefficient) = %.4f ml/g\ndndc (25C, 590 nm) = %.4f ml/g\ndndc (25C, %.1f "
             "nm) = %.4f ml/g\nestimated dndc (%.1fC, %.1f nm) = %.4f ml/g\nfringes per mg/ml (12 mm "
             "pathlength, 655 nm laser, %.1fC) = %.3f\nfringe coefficient (fringe/[M cm]) = %.1f",
             composition.residuesRead, p.mass, p.extinction280, t, p.vbarCohnEdsall, t, p.vbarConsensus,
             p.dndc25At590, lambda, p.dndc25AtWavelength, t, lambda, p.dndcAtWavelength, t, p.fringesPerMgMl,
             p.fringeCoefficient));
}

}  // namespace

void BindSequenceCalculator(CommandWindow& w) {
  w.BindHandler(CM_CALC_VBAR_FROM_SEQUENCE, CmCalcVbarFromSequence);
}
