#pragma once
// The transfer buffers of the main window's parameter dialogs: each dialog opens with the texts of
// its last use.  The window owns them (CommandWindow::Transfers) and clears them when it is built;
// the command modules of the dialogs include this header, the window's own header does not.
//
// GUI thread only.

#include "distrib/prior_params_transfer.h"
#include "equilibrium/sim_app_eq_transfer.h"
#include "fit/flotools_transfer.h"
#include "fit/params_transfer.h"
#include "lamm/lamm_options_dialog.h"
#include "lammsystems/buffer_sed_transfer.h"
#include "lammsystems/densgrad_transfer.h"

struct DialogTransfers {
  DialogTransfers();  // every buffer cleared as its dialog expects

  ParamsTransferBuffer ParamsTransfer;            // TParamsBox (command 212)
  PriorParamsTransferBuffer PriorParamsTransfer;  // TMCDPriorParamsBox
  LammPTransferBuffer LammPTransfer;              // LammPBox (command 611)
  SimAppEqTransferBuffer SimAppEqTransfer;        // TimeToEQPBox
  FloToolsTransferBuffer FloToolsTransfer;        // FloToolBox (command 915)
  DensgradTransferBuffer DensgradTransfer;        // TMCDDensgradParamsBox (command 542)
  BufferSedTransferBuffer BufferSedTransfer;      // TBufferSedBox (command 552)
};
