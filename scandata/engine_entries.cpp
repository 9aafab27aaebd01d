#include "scandata/engine_entries.h"

#include "scandata/raw_data_tools.h"

// Filled when the experiment-file writer is built.
std::function<bool(const std::string&)> pfnWriteXpFile;
std::function<void(float, float)> pfnAlignInterferenceScans = [](float offset, float radius) {
  AlignInterferenceScans(offset, radius);
};
// Filled when the writer of aligned interference scans is built.
std::function<void(const std::string&)> pfnSaveAlignedInterferenceData;
