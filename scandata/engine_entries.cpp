#include "scandata/engine_entries.h"

// Filled when the experiment-file writer is built.
std::function<bool(const std::string&)> pfnWriteXpFile;
std::function<void(float, float)> pfnAlignInterferenceScans;
std::function<void(const std::string&)> pfnSaveAlignedInterferenceData;
