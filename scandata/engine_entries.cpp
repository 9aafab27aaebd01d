/*
 * Lets callers reach writers through replaceable function objects: both interference entries
 * forward straight to their routines, while the experiment-file entry starts empty and must be
 * tested before it is called.
 */
#include "scandata/engine_entries.h"

#include "scandata/raw_data_tools.h"
#include "scandata/scan_saves.h"

// Filled when the experiment-file writer is built.
std::function<bool(const std::string&)> pfnWriteXpFile;
std::function<void(float, float)> pfnAlignInterferenceScans = [](float offset, float radius) {
  AlignInterferenceScans(offset, radius);
};
std::function<void(const std::string&)> pfnSaveAlignedInterferenceData = [](const std::string& path) {
  SaveAlignedInterferenceData(path);
};
