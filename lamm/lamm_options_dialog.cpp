#include "lamm/lamm_options_dialog.h"

#include <cstring>

void InitLammPTransfer(LammPTransferBuffer& buffer) { std::memset(&buffer, 0, sizeof buffer); }
