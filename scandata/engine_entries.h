#pragma once
// The entries through which the main window reaches the writers of this library that are built
// later: the experiment (xp) file of the loaded data set and model, which Generate Series writes
// into each of its folders, and the alignment of interference scans with its writer.
//
// An entry is empty until its writer is built; the writer's own file then fills it (the
// definition in scandata/engine_entries.cpp names the routine).  Callers skip an empty entry.
// Tests install recording entries in their place.
//
// GUI thread.

#include <functional>
#include <string>

// Writes the experiment file of the current data set and model at path; while bGeneratingSeries
// is set it names the data files of the generated series and asks no questions.  True when the
// file was written.
extern std::function<bool(const std::string& path)> pfnWriteXpFile;

// Interference scans (AlignInterferenceScans, raw_data_tools.h): every later scan shifted by whole
// fringes to agree with the earliest scan at
// radius (cm), then offset added to every scan; and the aligned scans written under numbered
// names derived from path.
extern std::function<void(float offset, float radius)> pfnAlignInterferenceScans;
extern std::function<void(const std::string& path)> pfnSaveAlignedInterferenceData;
