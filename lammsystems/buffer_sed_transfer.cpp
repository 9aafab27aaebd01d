/*
 * Clears the dialog's transfer struct with one memset, padding bytes included.
 */
#include "lammsystems/buffer_sed_transfer.h"

#include <cstring>

void InitBufferSedTransfer(BufferSedTransferBuffer& buffer) { std::memset(&buffer, 0, sizeof buffer); }
