#include "app/realtime_update.h"

std::vector<unsigned> anRealtimeTicks;

void RealtimeTimerTick(TXLAWindow&, unsigned id) { anRealtimeTicks.push_back(id); }
