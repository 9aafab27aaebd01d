#include "app/buffer_mismatch.h"

#include "app/txla_window.h"
#include "distrib/buffer_signal_routing.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "models/model_catalog.h"
#include "platform/core/dialog_host.h"
#include "resources/command_ids.h"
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

bool CheckBufferSedCompatibility(TXLAWindow& w) {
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

void SwitchOffBufferSedimentation(TXLAWindow& w) {
  w.CheckMenuItem(CM_BUFFER_SEDIMENTATION, false);
  if (!bDiscreteSpecies) return;
  const int c = nComponents;
  pbComponentIncluded[c] = 0;
  pbFitConc[c] = pbFitMorD[c] = pbFitS[c] = 0;
  pbFitParams[12] = pbFitParams[4] = pbFitParams[8] = 0;
}

void ApplyBufferFitFlags() {
  if (bDiscreteSpecies) {
    if (bConcentrationsByNNLS)
      for (int i = 1; i < nComponents; ++i)
        if (pbComponentIncluded[i]) pbFitConc[i] = pbFitParams[2 * nComponents + i] = 1;
    pbFitConc[nComponents] = pbFitParams[12] = pbBufFit[2];
  }
  SetLinearFitOptions();
  CopyParamsToFitVector();
  AllocSystematicNoiseArrays();
}

void RunBufferGradient(TXLAWindow& w) {
  if (CheckBufferSedCompatibility(w)) SimulateBufferSignal();
}
