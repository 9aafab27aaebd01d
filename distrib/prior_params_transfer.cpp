#include "distrib/prior_params_transfer.h"

#include <cstring>

void InitPriorParamsBoxBuffer(PriorParamsTransferBuffer& buffer) { std::memset(&buffer, 0, sizeof buffer); }
