#include "fit/flotools_transfer.h"

#include <cstring>

void ClearFloToolsTransfer(FloToolsTransferBuffer& buffer) { std::memset(&buffer, 0, sizeof buffer); }
