#include "equilibrium/sim_app_eq_transfer.h"

#include <cstring>

void InitSimAppEqParamsBuffer(SimAppEqTransferBuffer& buffer) { std::memset(&buffer, 0, sizeof buffer); }
