/*
 * Fills all seven dialog buffers through their own initializers, so none is left with
 * indeterminate contents after construction.
 */
#include "app/dialog_transfers.h"

DialogTransfers::DialogTransfers() {
  InitParamsTransfer(ParamsTransfer);
  InitPriorParamsBoxBuffer(PriorParamsTransfer);
  InitLammPTransfer(LammPTransfer);
  InitSimAppEqParamsBuffer(SimAppEqTransfer);
  ClearFloToolsTransfer(FloToolsTransfer);
  InitDensgradTransfer(DensgradTransfer);
  InitBufferSedTransfer(BufferSedTransfer);
}
