// Command 552 "Corrections for &Buffer Sedimentation" (Options > Fitting Options, Ctrl+B): the
// buffer-mismatch correction switched on or off in the dialog "Buffer Mismatch" (resources 572 for D
// and s, 575 for Mb and s), its parameters, float flags and the check of the model
// (app/buffer_mismatch.h).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/buffer_mismatch.h"
#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/dialog_transfers.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "lammsystems/buffer_sed_transfer.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "platform/core/dialog_host.h"
#include "platform/core/param_dialog.h"
#include "platform/core/prompts.h"
#include "platform/core/sound_cues.h"
#include "resources/command_ids.h"
#include "resources/dialogs.h"
#include "scandata/globals.h"

namespace {

// D (1e-7 cm^2/s) of a buffer given by s and Mb; an Mb below the simulation's 10 g/mol is taken as
// 10, so that an Mb of 0 gives the D the simulation will use, not a division by 0.
double DFromBuoyantMass(double s, double Mb) {
  return std::fabs(s) * 1e-6 * RT / std::max(std::fabs(Mb), 10.0);
}

void ReadBufferSedTransfer(const BufferSedTransferBuffer& b) {
  const bool massAndS = bFitMAndS != 0;
  bBufferSedCorrection = b.st553 ? 1 : 0;
  if (massAndS)
    xBufMb = LeadingNumber(b.sz556);
  else
    xBufD = std::fabs(LeadingNumber(b.sz556));
  pbBufFit[0] = b.st557 ? 1 : 0;
  xBufS = LeadingNumber(b.sz558);
  pbBufFit[1] = b.st559 ? 1 : 0;
  const double signal = LeadingNumber(b.sz560);
  const bool sample = signal >= 0;
  bBufSignalPositive = sample ? 1 : 0;
  bBufSignalNegative = sample ? 0 : 1;
  xBufSignalSign = sample ? 1 : -1;
  xBufSignal = std::fabs(signal);
  pbBufFit[2] = b.st561 ? 1 : 0;
  bBufMeniscusDiff = b.st562 ? 1 : 0;
  xBufMeniscusDiff = LeadingNumber(b.sz563);
  pbBufFit[3] = b.st564 ? 1 : 0;
  xBufConcRatio = LeadingNumber(b.sz565);
  pbBufFit[4] = b.st566 ? 1 : 0;
  bBufRefDiffers = b.st567 ? 1 : 0;
  if (massAndS)
    xBufRefMb = LeadingNumber(b.sz568);
  else
    xBufRefD = std::fabs(LeadingNumber(b.sz568));
  pbBufFit[5] = b.st569 ? 1 : 0;
  xBufRefS = LeadingNumber(b.sz570);
  pbBufFit[6] = b.st571 ? 1 : 0;
  if (!bBufMeniscusDiff) pbBufFit[3] = pbBufFit[4] = 0;
  if (!bBufRefDiffers) pbBufFit[5] = pbBufFit[6] = 0;
  if (nScans == 0) {
    RT = RT_ASSUMED_20C;
    platform::MessageBox("", "assuming t = 20 'C", platform::Icon::None, platform::Buttons::OK, false);
  }
  if (massAndS) {
    xBufD = DFromBuoyantMass(xBufS, xBufMb);
    xBufRefD = DFromBuoyantMass(xBufRefS, xBufRefMb);
    if ((xBufS < 0) != (xBufMb < 0) && xBufS != 0 && xBufMb != 0) xBufS = -xBufS;
  } else {
    xBufMb = xBufD > 0 ? 1e-6 * xBufS * RT / xBufD : 0;
    xBufRefMb = xBufRefD > 0 ? 1e-6 * xBufRefS * RT / xBufRefD : 0;
  }
  if (bContinuousModel && !pbBufFit[2] && !(blocalFitTimeIndepNoise && blocalFitRINoise)) {
    platform::MessageBox(
        "Attention",
        "fixed buffer concentration in c(s) only implemented with TI and RI noise - floating c now",
        platform::Icon::None, platform::Buttons::OK, true);
    pbBufFit[2] = 1;
  }
}

// Fills, runs and on OK reads back the dialog.
void RunBufferSedDialog(CommandWindow& w) {
  BufferSedTransferBuffer& b = w.Transfers().BufferSedTransfer;
  FillBufferSedDialog(b);
  platform::ParamDialog d = BufferSedBox(b);
  if (platform::dialogs().paramDialog(d) != platform::IDOK) return;
  ReadBufferSedTransfer(b);
}

void CmBufferSedimentation(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  if (bCsff0 || bCsff0PlusDiscrete) {
    PlayInfoSound();
    platform::MessageBox("ERROR", "c(s,ff0) model does not work in buffer mismatch mode",
                         platform::Icon::None, platform::Buttons::OK, true);
    return;
  }
  const bool wasOn = bBufferSedCorrection != 0;
  const std::uint8_t signalFloated = pbBufFit[2], meniscusDiff = bBufMeniscusDiff;
  RunBufferSedDialog(w);
  const bool switchedOn = bBufferSedCorrection && !wasOn;
  if (switchedOn && !CheckBufferSedCompatibility(w)) bBufferSedCorrection = 0;
  if (pbBufFit[2] != signalFloated || (bBufferSedCorrection && !wasOn)) ApplyBufferFitFlags();
  if (!bBufferSedCorrection && wasOn) SwitchOffBufferSedimentation(w);
  w.CheckMenuItem(CM_BUFFER_SEDIMENTATION, bBufferSedCorrection != 0);
  if (bBufferSedCorrection && bBufMeniscusDiff != meniscusDiff) CmFullRange(w);
}

}  // namespace

void BindBufferMismatchCommand(CommandWindow& w) {
  w.BindHandler(CM_BUFFER_SEDIMENTATION, CmBufferSedimentation);
}
