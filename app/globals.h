#pragma once
// Globals of the main window and command layer that no engine reads (those that engines read are
// in platform/core: program_paths.h, sound_cues.h, debug_log.h, computation_state.h,
// preference_files.h).  Defined in app/globals.cpp.
//
// Thread: GUI thread only.

#include <cstdint>
#include <string>

// Appended to every wizard message: how to switch them off.
extern std::string szWizardHint;

// The address of the on-line help page: the build setting RAVLEN_HELP_PAGE, which the environment
// variable of the same name overrides; without either, the help page in the program folder.
// Set when the help prompt is shown.
extern std::string szHelpPage;
std::string HelpPageAddress();

// Set while the main window paints onto a printer page; Paint then takes its print branch.
extern std::uint8_t bPrinting;

// The window caption of the loaded data ("SEDIMENTATION ANALYSIS -> <first file>..."), set by
// the loaders.
extern std::string szStatusTitle;

// Flags of the window's paint (app/paint.cpp): a paint without erasing was turned into one full
// repaint with erasing; the last paint showed the approach-to-equilibrium plot in place of the
// panes (the side plot's flag is bSidePlotShown, plot/globals.h).
extern std::uint8_t bFullRepaintPending;
extern std::uint8_t bAdHocPlotShown;
