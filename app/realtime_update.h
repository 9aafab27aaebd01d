#pragma once
// The realtime update of files: while an experiment still runs, a timer looks once a minute for
// new numbered scan files, reloads the growing set and runs the model again; a key press ends it.
// The key handler hands a key press to the tick at once (TXLAWindow::EvKeyDown).
//
// The mode itself (commands 540 and 541, the file search, the reload and the run) joins here;
// until then a tick only records the id it came with.
//
// GUI thread only.

#include <vector>

class TXLAWindow;

// The id of the realtime update's timer; it ticks every 60000 ms.
inline constexpr unsigned kRealtimeTimerId = 13;

// One tick of the window's timer.
void RealtimeTimerTick(TXLAWindow& window, unsigned id);

// The ids of the ticks received so far, in order (tests empty it).
extern std::vector<unsigned> anRealtimeTicks;
