/*
 * Runs the inhomogeneous-solvent dialog and moves the components' s and D between experimental and
 * standard conditions when the model is switched on or off. The command fills a transfer buffer
 * from the global settings, shows the dialog over it, and on OK writes the buffer back to the
 * globals. Only then does it compare the model flag before and after, and a change leads to
 * SwitchOn or SwitchOff. The settings must be written first, because the conversion factors are
 * computed from them. Nearly all state is global and shared with the solvers and the fit vector.
 */
#include "app/commands/inhomogeneous_solvent_command.h"

#include <cstdio>
#include <string>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/dialog_transfers.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lamm/solvent_laws.h"
#include "lammsystems/densgrad_transfer.h"
#include "lammsystems/globals.h"
#include "lammsystems/inhomogeneous_solvent.h"
#include "numerics/globals.h"
#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"
#include "platform/core/param_dialog.h"
#include "platform/core/program_paths.h"
#include "platform/core/prompts.h"
#include "resources/command_ids.h"
#include "resources/dialogs.h"
#include "scandata/globals.h"

float xSolvatedVbar = 0;
int nCosoluteGridChoice = 50;
std::uint8_t bAddH2OCompressibilityChoice = 0;
std::uint8_t bTruncateNoteShown = 0, bCosoluteNoteShown = 0, bCompressibleNoteShown = 0;
float xSavedCsVbar = 0, xSavedCsSmin = 0;

namespace {

using B = DensgradTransferBuffer;

template <std::size_t N>
void Format(char (&field)[N], const char* format, double value) {
  // snprintf cuts the text to the field's size and terminates it, so a long value loses its tail
  // rather than overrunning the buffer.
  std::snprintf(field, N, format, value);
}
template <std::size_t N>
void Copy(char (&field)[N], const std::string& text) {
  std::snprintf(field, N, "%s", text.c_str());
}

std::uint32_t State(bool set) { return set ? 1u : 0u; }

const platform::BindingTable<B>& DensgradBindings() {
  using platform::StateField;
  using platform::TextField;
  // The numbers are tested by the whole-dialog check, silently, and only with the model on.
  static const platform::BindingTable<B> table{{
      StateField(857, &B::st857), TextField(838, &B::sz838),  StateField(839, &B::st839),
      StateField(840, &B::st840), TextField(841, &B::sz841),  TextField(842, &B::sz842),
      TextField(843, &B::sz843),  StateField(844, &B::st844), TextField(845, &B::sz845),
      TextField(846, &B::sz846),  StateField(863, &B::st863), TextField(864, &B::sz864),
      TextField(865, &B::sz865),  StateField(847, &B::st847), TextField(848, &B::sz848),
      TextField(849, &B::sz849),  StateField(850, &B::st850), TextField(851, &B::sz851),
      StateField(852, &B::st852), StateField(853, &B::st853), TextField(854, &B::sz854),
      TextField(855, &B::sz855),  StateField(856, &B::st856), StateField(858, &B::st858),
      StateField(859, &B::st859), StateField(860, &B::st860), StateField(861, &B::st861),
      TextField(862, &B::sz862),
  }};
  return table;
}

void FillDensgradTransfer(B& b) {
  // Zero means "not set yet". Once a value is there, later changes of VBAR no longer carry over to
  // this field.
  if (xSolvatedVbar == 0) xSolvatedVbar = VBAR;
  b.st857 = State(bInhomogeneousSolvent);
  Format(b.sz838, "%.4f", VBAR);
  b.st839 = State(bFloatVbar);
  b.st840 = State(bCompressibleSolvent);
  // Shown in units of 1e-4, and ReadDensgradTransfer scales it back: a stored 4.5e-5 appears as
  // 0.4500. The D field works the same way with 1e-7, so 6e-7 appears as 6.00.
  Format(b.sz841, "%.4f", xCompressibility * 1e4);
  Format(b.sz842, "%.6f", xSolventDensity1atm);
  // Six decimals: with four, water's 0.01002 poise would come back as 0.0100 from every OK.
  Format(b.sz843, "%.6f", xSolventViscosity1atm * 10.0);
  b.st844 = State(bApparentVbar);
  Format(b.sz845, "%.4f", xSolvatedVbar);
  Format(b.sz846, "%.3f", xCosoluteLoadingConc);
  // This state and st847 are complements of one flag; reading back looks at st863 alone.
  b.st863 = State(!bNonidealCosolute);
  Format(b.sz864, "%.3f", xCosoluteS);
  Format(b.sz865, "%.2f", xCosoluteD * 1e7);
  b.st847 = State(bNonidealCosolute);
  Copy(b.sz848, szDnonidFile);
  Copy(b.sz849, szSnonidFile);
  b.st850 = State(bCsClCosolute);
  Format(b.sz851, "%.0f", nCosoluteGridChoice);
  b.st852 = State(bPlotCosoluteData);
  b.st853 = State(bSaveCosoluteData);
  Copy(b.sz854, szDensityFile);
  Copy(b.sz855, szViscosityFile);
  b.st856 = State(bAddH2OCompressibilityChoice);
  // The four load requests are one-shot. Without this reset, a request from the previous opening
  // would bring up its file dialog again after the next OK.
  b.st858 = b.st859 = b.st860 = b.st861 = 0;
  Copy(b.sz862, szTempFolder);
}

// The buoyancy factor the conversions divide by: 1 - vbar rho1 of the case in the dialog.
double ConversionBuoyancy(const B& b) {
  const double vbar = b.st844 ? LeadingNumber(b.sz845) : LeadingNumber(b.sz838);
  // With the co-solute, the density follows from its loading concentration and the density field
  // is ignored. A vbar of 0.73 at density 1.0 gives 0.27 and passes; at density 1.4 it gives
  // -0.022 and OK is refused.
  const double rho1 = b.st844 ? CosoluteDensity(LeadingNumber(b.sz846)) : LeadingNumber(b.sz842);
  return 1 - vbar * rho1;
}

// With the model on, the numbers must be numbers >= 0, and the conversion must be possible
// (vbar rho1 < 1: the macromolecule sediments in the solvent at 1 atm).  Refuses without a message.
bool DensgradCanClose(const B& b) {
  if (!b.st857) return true;
  for (const char* text : {b.sz838, b.sz841, b.sz842, b.sz843, b.sz845, b.sz846, b.sz864, b.sz865, b.sz851})
    if (!IsNonNegativeNumber(text)) return false;
  // Zero is refused as well as negative values, because SFactor divides by this kind of term.
  return ConversionBuoyancy(b) > 0;
}

// A file chosen for a load request, or empty when the dialog is cancelled.
std::string ChooseFile(const char* title) {
  platform::FileDialogRequest open;
  open.title = title;
  open.filters = {{"dat files (*.dat*)", "*.dat*"}, {"All Files (*.*)", "*.*"}};
  open.defaultExt = "*";
  open.fileMustExist = true;
  open.pathMustExist = true;
  open.bufferChars = kPathChars;
  const platform::FileDialogResult chosen = platform::dialogs().fileDialog(open);
  return chosen.ok && !chosen.names.empty() ? chosen.path() : std::string();
}

void ReadCoefficients(const std::string& path, std::vector<double>* coef, int* count) {
  // Swapping with an empty vector also releases the old storage, which clear() would keep.
  std::vector<double>().swap(*coef);
  *count = ReadCoefficientFile(path.c_str(), coef);
}

void ReadDensgradTransfer(const B& b) {
  VBAR = static_cast<float>(LeadingNumber(b.sz838));
  // Uses the buffer density of the moment, which is the standard one while the model is already
  // on. A conversion that follows sets the product again.
  VBARRHO = VBAR * fBufferDensity;
  bFloatVbar = b.st839 ? 1 : 0;
  xCompressibility = LeadingNumber(b.sz841) * 1e-4;
  xSolventDensity1atm = static_cast<float>(LeadingNumber(b.sz842));
  xSolventViscosity1atm = static_cast<float>(LeadingNumber(b.sz843) * 0.1);
  xSolventRelViscosity = xSolventViscosity1atm / STANDARDVISCOSITY;
  const bool cosolute = b.st844 != 0;
  // The co-solute and the compressible solvent exclude each other, and st844 alone decides between
  // them. bApparentVbar stays set even if the model is off, so that SFactor can still pick the
  // right vbar when converting back.
  bApparentVbar = bSimulateCosolute = cosolute ? 1 : 0;
  bCompressibleSolvent = cosolute ? 0 : 1;
  xSolvatedVbar = static_cast<float>(LeadingNumber(b.sz845));
  xApparentVbar = cosolute ? xSolvatedVbar : VBAR;
  xCosoluteLoadingConc = LeadingNumber(b.sz846);
  bNonidealCosolute = b.st863 ? 0 : 1;
  xCosoluteS = LeadingNumber(b.sz864);
  xCosoluteD = LeadingNumber(b.sz865) * 1e-7;
  bCsClCosolute = b.st850 ? 1 : 0;
  const struct {
    std::uint32_t requested;
    const char* title;
    std::string* path;
    const char* failure;
  } polynomials[] = {
      {b.st858, "Select NONIDEAL D(c) Data File", &szDnonidFile,
       "Could Not Open New NONIDEAL D(c) Data File"},
      {b.st859, "Select NONIDEAL s(c) Data File", &szSnonidFile,
       "Could Not Open New NONIDEAL s(c) Data File"},
  };
  // Runs after bNonidealCosolute has been set from the dialog, because a cancelled choice may
  // clear it again. The earlier path is kept in that case.
  for (const auto& p : polynomials) {
    if (!p.requested) continue;
    const std::string path = ChooseFile(p.title);
    if (!path.empty()) {
      *p.path = path;
      continue;
    }
    ErrorBox(p.failure, 0);
    // With the CsCl option set, the non-ideal flag survives a cancelled file choice.
    if (!bCsClCosolute) bNonidealCosolute = 0;
  }
  // The grid in use and the choice remembered for the next opening are set together; a fraction is
  // dropped, so 50.7 becomes 50.
  nCosoluteGrid = nCosoluteGridChoice = static_cast<int>(LeadingNumber(b.sz851));
  bPlotCosoluteData = b.st852 ? 1 : 0;
  bSaveCosoluteData = b.st853 ? 1 : 0;
  const struct {
    std::uint32_t requested;
    const char* title;
    std::string* path;
    std::vector<double>* coef;
    int* count;
    const char* failure;
  } solvent[] = {
      {b.st860, "Select DENSITY(c) Data File", &szDensityFile, &pDensityCoeffs, &nDensityCoeffs,
       "Could Not Open New DENSITY(c) Data File"},
      {b.st861, "Select VISCOSITY(c) Data File", &szViscosityFile, &pViscosityCoeffs, &nViscosityCoeffs,
       "Could Not Open New VISCOSITY(c) Data File"},
  };
  for (const auto& f : solvent) {
    if (!f.requested) continue;
    const std::string path = ChooseFile(f.title);
    // Cancelling keeps the previous path together with its coefficients, so the two still belong
    // to each other.
    if (path.empty()) {
      ErrorBox(f.failure, 0);
      continue;
    }
    *f.path = path;
    ReadCoefficients(path, f.coef, f.count);
  }
  bAddH2OCompressibilityChoice = b.st856 ? 1 : 0;
  if (cosolute) {
    // A count of 0 means the coefficients are not loaded, as after SwitchOff has released them.
    // They are then read from the remembered path before the density and viscosity are evaluated
    // below.
    if (nDensityCoeffs == 0) ReadCoefficients(szDensityFile, &pDensityCoeffs, &nDensityCoeffs);
    if (nViscosityCoeffs == 0) ReadCoefficients(szViscosityFile, &pViscosityCoeffs, &nViscosityCoeffs);
    bAddH2OCompressibility = bAddH2OCompressibilityChoice ? 1 : 0;
    // Replaces the compressibility just taken from the dialog.
    if (bAddH2OCompressibility) xCompressibility = 0.0004591;
    // From here on, the viscosity and density typed into the dialog are replaced by the values at
    // the co-solute's loading concentration. SFactor and both conversions use these.
    xSolventRelViscosity = static_cast<float>(CosoluteViscosity(xCosoluteLoadingConc) / STANDARDVISCOSITY);
    xSolventViscosity1atm = xSolventRelViscosity * STANDARDVISCOSITY;
    xSolventDensity1atm = static_cast<float>(CosoluteDensity(xCosoluteLoadingConc));
  }
}

bool ContinuousSolventSlots() { return bContinuousModel && !bLsGExtrapolation; }

void SetContinuousSolventSlots() {
  if (!ContinuousSolventSlots() || !pFitParams) return;
  // The slots lie behind the per-component entries and move with their number: for 100 components
  // they are 103 and 204.
  pFitParams[nComponents + 3] = fBufferDensity;
  // The vector holds the viscosity itself, not the ratio, so a RELVISCOSITY of 1 is stored as
  // 0.01002.
  pFitParams[2 * nComponents + 4] = RELVISCOSITY * 0.01002f;
}

// s multiplies by nu (1 - VBAR rho_standard) / (1 - vbar rho1), D by nu.
double SFactor() {
  const double vbar = bApparentVbar ? xApparentVbar : VBAR;
  // With a relative viscosity of 1.1, VBAR times standard density 0.73 and vbar times solvent
  // density 0.78, the factor is 1.1 * 0.27 / 0.22 = 1.35.
  return xSolventRelViscosity * (1 - VBAR * STANDARDDENSITY) / (1 - vbar * xSolventDensity1atm);
}

void Note(std::uint8_t& shown, const char* caption, const char* text) {
  if (shown) return;
  // Set before the box opens, so each flag lets its note through once.
  shown = 1;
  platform::MessageBox(caption, text, platform::Icon::None, platform::Buttons::OK, true);
}

void SwitchOn(CommandWindow& w) {
  bInhomogeneousSolvent = 1;
  // Entries 3 and 1 are kept here because SwitchOff puts them back; the conversion changes s, and
  // the lower s limit with it may no longer fit.
  if (bMCDinS && pFitParams) {
    pFitParams[3] = VBAR;
    xSavedCsVbar = VBAR;
    xSavedCsSmin = pFitParams[1];
  }
  if (bTruncateGrid)
    Note(bTruncateNoteShown, "",
         "make sure Lamm equation option 'dyanmically trucate grid' \nis not used when macromolecular "
         "flotation near meniscus can occur");
  w.CheckMenuItem(CM_INHOMOGENEOUS_SOLVENT, true);
  if (bApparentVbar)
    Note(bCosoluteNoteShown, "Attention",
         "this is only implemented for regular Lamm equation models\nlike discrete noninteracting species "
         "(boundary and analytical zone centrifugation)\nc(s) and c(M) distributions");
  else
    Note(bCompressibleNoteShown, "Attention",
         "this is only implemented for regular Lamm equation models and ls-g*(s)\nlike discrete "
         "noninteracting species (boundary and analytical zone centrifugation)\nc(s) and c(M) distributions");
  if (ContinuousSolventSlots() && pFitParams) pFitParams[3] = VBAR;
  platform::MessageBox("", "changing s and D (and M) to standard conditions!", platform::Icon::None,
                       platform::Buttons::OK, true);
  // Comes last, after the saved values have been taken and the user has been told.
  ConvertToStandardConditions(w);
}

void SwitchOff(CommandWindow& w) {
  bInhomogeneousSolvent = 0;
  w.CheckMenuItem(CM_INHOMOGENEOUS_SOLVENT, false);
  // Without an active conversion there is nothing to undo, and dividing by the factors would
  // distort s and D.
  if (bSolventGradientActive) {
    platform::MessageBox("", "changing s and D (and M) back to experimental conditions!",
                         platform::Icon::None, platform::Buttons::OK, true);
    ConvertToExperimentalConditions(w);
  }
  std::vector<double>().swap(pViscosityCoeffs);
  std::vector<double>().swap(pDensityCoeffs);
  // The counts must go to 0 with the vectors, since ReadDensgradTransfer takes a nonzero count to
  // mean that coefficients are loaded.
  nViscosityCoeffs = nDensityCoeffs = 0;
  bFloatVbar = 0;
  if (bMCDinS && pFitParams) {
    pFitParams[3] = xSavedCsVbar;
    MCDsmin = pFitParams[1] = xSavedCsSmin;
  }
}

void RunDensgradDialog(CommandWindow& w) {
  // Taken before the dialog, because both handlers change the flag. If the model stays on, neither
  // runs: s and D are already at standard conditions and must not be multiplied a second time.
  const bool wasOn = bInhomogeneousSolvent != 0;
  B& b = w.Transfers().DensgradTransfer;
  FillDensgradTransfer(b);
  platform::ParamDialog d = DensgradBox(b);
  // Any other button leaves before the buffer is written to the settings.
  if (platform::dialogs().paramDialog(d) != platform::IDOK) return;
  ReadDensgradTransfer(b);
  const bool on = b.st857 != 0;
  // The co-solute runs only within the model: switched off, the solvers simulate none.
  if (!on) bSimulateCosolute = 0;
  if (on && !wasOn) SwitchOn(w);
  if (!on && wasOn) SwitchOff(w);
}

void CmInhomogeneousSolvent(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  RunDensgradDialog(w);
}

}  // namespace

platform::ParamDialog DensgradBox(DensgradTransferBuffer& b) {
  platform::ParamDialog d;
  platform::BuildParamDialog(Dialog866(), DensgradBindings(), b, &d);
  // The check holds the buffer by reference, so the buffer must outlive the returned dialog.
  d.canClose = [&b](platform::ParamDialog&) { return DensgradCanClose(b); };
  return d;
}

void FillDensgradDialog(DensgradTransferBuffer& b) { FillDensgradTransfer(b); }

void ConvertToStandardConditions(CommandWindow& w) {
  const bool massMode = !bContinuousModel && bFitMAndS;
  // CmFitMAndS acts as a toggle: this call leaves M-and-s mode so that pMorD holds D, and the one
  // at the end restores the mode.
  if (massMode) CmFitMAndS(w);
  const double sFactor = SFactor(), nu = xSolventRelViscosity;
  for (int i = 1; i <= nComponents; ++i) {
    // A D that is zero or negative becomes 0 instead of being scaled.
    pMorD[i] = pMorD[i] > 0 ? static_cast<float>(pMorD[i] * nu) : 0.0f;
    pS[i] = static_cast<float>(pS[i] * sFactor);
  }
  if (!bContinuousModel) CopyParamsToFitVector();
  // Density and viscosity must be standard before SetContinuousSolventSlots copies them into the
  // fit vector.
  fBufferDensity = STANDARDDENSITY;
  VBARRHO = VBAR * STANDARDDENSITY;
  RELVISCOSITY = 1;
  SetContinuousSolventSlots();
  if (massMode) CmFitMAndS(w);
  bSolventGradientActive = 1;
}

void ConvertToExperimentalConditions(CommandWindow& w) {
  const bool massMode = bFitMAndS != 0;
  if (massMode) CmFitMAndS(w);
  // Both factors are fixed before anything changes: SFactor reads VBAR, which the co-solute branch
  // below overwrites.
  const double sFactor = SFactor(), nu = xSolventRelViscosity;
  for (int i = 1; i <= nComponents; ++i) {
    pMorD[i] = pMorD[i] > 0 ? static_cast<float>(pMorD[i] / nu) : 0.0f;
    pS[i] = static_cast<float>(pS[i] / sFactor);
  }
  fBufferDensity = xSolventDensity1atm;
  if (bApparentVbar) {
    VBARRHO = xApparentVbar * xSolventDensity1atm;
    // From here the solvated vbar serves as the ordinary one, matching the product set just above.
    VBAR = xApparentVbar;
  } else {
    VBARRHO = VBAR * xSolventDensity1atm;
  }
  RELVISCOSITY = xSolventRelViscosity;
  SetContinuousSolventSlots();
  bSolventGradientActive = 0;
  // Copies the converted s and D to the fit vector, which would otherwise still hold the standard
  // values.
  CopyParamsToFitVector();
  if (massMode) CmFitMAndS(w);
}

void BindInhomogeneousSolventCommand(CommandWindow& w) {
  w.BindHandler(CM_INHOMOGENEOUS_SOLVENT, CmInhomogeneousSolvent);
}
