/*
 * Keeps the buffer-mismatch correction consistent with the current model and fills its dialog.
 * CheckBufferSedCompatibility either refuses and switches the correction off or, in the discrete
 * family, hands the component slot at index nComponents to the buffer. ApplyBufferFitFlags copies
 * the signal's float flag pbBufFit[2] into that slot and refreshes the fit vector, so it belongs
 * after the check, which may change that flag. The state lives in shared globals; the transfer
 * buffer carries their text and check states for the dialog.
 */
#include "app/buffer_mismatch.h"

#include <cstdint>
#include <cstdio>

#include "app/command_window.h"
#include "distrib/buffer_signal_routing.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lammsystems/buffer_sed_transfer.h"
#include "lammsystems/globals.h"
#include "models/model_catalog.h"
#include "platform/core/dialog_host.h"
#include "platform/core/param_dialog.h"
#include "platform/core/prompts.h"
#include "platform/core/sound_cues.h"
#include "resources/command_ids.h"
#include "resources/dialogs.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"

namespace {

bool RefusesBufferMismatch() {
  return ModelHas(ModelProperty::NoBufferMismatch) || bEquilibriumData || bDLSData || bInhomogeneousSolvent ||
         bExperimentalInitialDistribution;
}

void Attention(const char* text) {
  platform::MessageBox("Attention", text, platform::Icon::None, platform::Buttons::OK, true);
}

// A continuous model fixes the buffer's amount only with both systematic noises fitted.
void FloatSignalOfContinuousModel() {
  if (bContinuousModel && !pbBufFit[2] && !(blocalFitTimeIndepNoise && blocalFitRINoise)) pbBufFit[2] = 1;
}

}  // namespace

// Not a pure test: it shows notes and changes fit flags. The refusal comes first, so a refused
// model gets neither the notes nor the slot reassignment.
bool CheckBufferSedCompatibility(CommandWindow& w) {
  if (RefusesBufferMismatch()) {
    Attention(
        "buffer sedimentation model is incompatible with this model\nswitching buffer sedimentation off");
    SwitchOffBufferSedimentation(w);
    bBufferSedCorrection = 0;
    return false;
  }
  if (!bInterferenceData && !bBufDataNoteShown) {
    Attention("Note: buffer sedimentation model is intended only for interference data");
    bBufDataNoteShown = 1;
  }
  if (bDiscreteSpecies) {
    const int c = nComponents;
    if (pMorD[c] != 0 || pS[c] != 0) {
      Attention(
          "Note: Component 4 of non-interacting model cannot be used with buffer sedimentation model.\n"
          "Switching off Component 4.");
      // Zeroed so that the next check finds no component 4 here and does not repeat the note.
      pMorD[c] = pS[c] = 0;
    }
    pbComponentIncluded[c] = 1;
    pbFitConc[c] = pbBufFit[2];
    pbFitMorD[c] = pbFitS[c] = 0;
    pbFitParams[4] = pbFitParams[8] = 0;
  }
  FloatSignalOfContinuousModel();
  return true;
}

// Leaves bBufferSedCorrection to the caller; CheckBufferSedCompatibility clears it right after the
// call. Outside the discrete family only the menu mark changes, as no component slot was taken.
void SwitchOffBufferSedimentation(CommandWindow& w) {
  w.CheckMenuItem(CM_BUFFER_SEDIMENTATION, false);
  if (!bDiscreteSpecies) return;
  const int c = nComponents;
  pbComponentIncluded[c] = 0;
  pbFitConc[c] = pbFitMorD[c] = pbFitS[c] = 0;
  pbFitParams[12] = pbFitParams[4] = pbFitParams[8] = 0;
}

void ApplyBufferFitFlags() {
  if (bDiscreteSpecies) {
    // With nComponents 4, i runs from 1 to 3 and sets pbFitParams[9] to [11]; the buffer's own
    // flag is the next one, [12], set below from pbBufFit[2].
    if (bConcentrationsByNNLS)
      for (int i = 1; i < nComponents; ++i)
        if (pbComponentIncluded[i]) pbFitConc[i] = pbFitParams[2 * nComponents + i] = 1;
    pbFitConc[nComponents] = pbFitParams[12] = pbBufFit[2];
  }
  // These three run for every model family, so a changed signal flag reaches the fit vector of a
  // continuous model too.
  SetLinearFitOptions();
  CopyParamsToFitVector();
  AllocSystematicNoiseArrays();
}

void RunBufferGradient(CommandWindow& w, const LammOutputOptions& output) {
  if (CheckBufferSedCompatibility(w)) SimulateBufferSignal(output);
}

namespace {

// Taking the array by reference keeps its size known, so sizeof bounds the write; a longer text is
// cut but still terminated.
void Format(char (&field)[kBufferSedEditSize], const char* format, double value) {
  std::snprintf(field, sizeof field, format, value);
}

std::uint32_t State(bool set) { return set ? 1u : 0u; }

const platform::BindingTable<BufferSedTransferBuffer>& BufferSedBindings() {
  using B = BufferSedTransferBuffer;
  using platform::StateField;
  using platform::TextField;
  // One table serves both dialog resources, so their control ids must agree. 556 and 568 hold D or
  // Mb depending on the mode, hence the check for a number not below 0; s, signal, offset and
  // ratio may be negative.
  static const platform::BindingTable<B> table{{
      StateField(553, &B::st553),          StateField(554, &B::st554),
      StateField(555, &B::st555),          TextField(556, &B::sz556, IsNonNegativeNumber),
      StateField(557, &B::st557),          TextField(558, &B::sz558, IsNumber),
      StateField(559, &B::st559),          TextField(560, &B::sz560, IsNumber),
      StateField(561, &B::st561),          StateField(562, &B::st562),
      TextField(563, &B::sz563, IsNumber), StateField(564, &B::st564),
      TextField(565, &B::sz565, IsNumber), StateField(566, &B::st566),
      StateField(567, &B::st567),          TextField(568, &B::sz568, IsNonNegativeNumber),
      StateField(569, &B::st569),          TextField(570, &B::sz570, IsNumber),
      StateField(571, &B::st571),
  }};
  return table;
}

void FillBufferSedTransfer(BufferSedTransferBuffer& b) {
  // BufferSedBox picks the resource by the same flag, so it must not change between filling and
  // building, or a D would appear in the Mb field.
  const bool massAndS = bFitMAndS != 0;
  b.st553 = State(bBufferSedCorrection);
  Format(b.sz556, "%.3f ", massAndS ? xBufMb : xBufD);
  b.st557 = State(pbBufFit[0]);
  Format(b.sz558, "%.4f ", xBufS);
  b.st559 = State(pbBufFit[1]);
  // The global holds the magnitude and the flag its sign: 0.25 with the flag clear is shown as
  // -0.250, which the command splits again when it reads the entry.
  Format(b.sz560, "%.3f ", bBufSignalPositive ? xBufSignal : -xBufSignal);
  b.st561 = State(pbBufFit[2]);
  b.st562 = State(bBufMeniscusDiff);
  Format(b.sz563, "%.4f ", xBufMeniscusDiff);
  b.st564 = State(pbBufFit[3]);
  Format(b.sz565, "%.3f ", xBufConcRatio);
  b.st566 = State(pbBufFit[4]);
  b.st567 = State(bBufRefDiffers);
  Format(b.sz568, "%.3f ", massAndS ? xBufRefMb : xBufRefD);
  b.st569 = State(pbBufFit[5]);
  Format(b.sz570, "%.4f ", xBufRefS);
  b.st571 = State(pbBufFit[6]);
}

}  // namespace

void FillBufferSedDialog(BufferSedTransferBuffer& b) { FillBufferSedTransfer(b); }

// The dialog is bound to b, and the command reads the entries from b after OK, so b must outlive
// the dialog.
platform::ParamDialog BufferSedBox(BufferSedTransferBuffer& b) {
  platform::ParamDialog d;
  platform::BuildParamDialog(bFitMAndS ? Dialog575() : Dialog572(), BufferSedBindings(), b, &d);
  d.invalidCaption = "Input Error";
  d.invalidSound = [] { PlayInfoSound(); };
  return d;
}
