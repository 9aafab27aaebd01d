#pragma once
// Globals of the main window and command layer that no engine reads (those that engines read are
// in platform/core: program_paths.h, sound_cues.h, debug_log.h, computation_state.h,
// preference_files.h).  Defined in app/globals.cpp.
//
// Thread: GUI thread only.

#include <string>

// Appended to every wizard message: how to switch them off.
extern std::string szWizardHint;
