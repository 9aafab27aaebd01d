/*
 * Clears the dialog buffer bytewise, which suits its plain integer and character fields.
 */
#include "lammsystems/densgrad_transfer.h"

#include <cstring>

void InitDensgradTransfer(DensgradTransferBuffer& buffer) { std::memset(&buffer, 0, sizeof buffer); }
