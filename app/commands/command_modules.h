#pragma once
// The main window's command handlers, grouped by the menu area that offers them: one module per
// area, each a file of app/commands with a Bind function that enters its handlers in the window's
// response table.  BindCommandModules (app/commands/command_modules.cpp) calls every Bind
// function.  A new command joins the module of its menu area (or a new module of a new area, with
// one line in BindCommandModules); the window's header does not change.
//
// Handlers are free functions named Cm plus the command, taking the window.  They run on the GUI
// thread inside the window's busy scope; a handler with the help test begins with
// window.HelpModeTest().  Those that other code runs directly are declared here.

#include <cstddef>
#include <string>
#include <vector>

#include "app/ask_yes.h"
#include "app/model_reset.h"
#include "platform/core/dialog_host.h"
#include "scandata/file_selection.h"

class CommandWindow;

// Enters the handlers of every command module below, and the M* screen's copy commands, in the
// window's response table (the application gives it to the window it makes: CommandWindow::Parts).
void BindCommandModules(CommandWindow& window);

// ---- Modules, in the order of the menus -----------------------------------------------------------
void BindDataMenu(CommandWindow& window);               // Data (data_menu.cpp)
void BindFurtherLoadCommands(CommandWindow& window);    // Data: the other loads (data_loads.cpp)
void BindDataSaves(CommandWindow& window);              // Data: saving fits, noise, raw data (data_saves.cpp)
void BindDravnikExport(CommandWindow& window);          // Data: Export Data to Dravnik (dravnik_export.cpp)
void BindOptionsMenu(CommandWindow& window);            // Options: its own items (options_menu.cpp)
void BindFittingOptions(CommandWindow& window);         // Options > Fitting Options (fitting_options.cpp)
void BindBufferMismatchCommand(CommandWindow& window);  // 552 (buffer_mismatch_command.cpp)
void BindInhomogeneousSolventCommand(CommandWindow& window);  // 542 (inhomogeneous_solvent_command.cpp)
// Options > Fitting Options and Fluorescence Tools: the serialized fits (serial_fits.cpp).
void BindSerialFits(CommandWindow& window);
void BindSizeDistributionOptions(CommandWindow& window);  // Options > Size-Distribution Options
void BindPriorCommands(CommandWindow& window);            // its two prior commands (prior_commands.cpp)
void BindLoadingOptions(CommandWindow& window);           // Options > Loading Options and Tools
void BindRawDataTools(CommandWindow& window);  // its tools that edit the scans (raw_data_commands.cpp)
// Its tools and the Equilibrium Tools' that write new scan files (derived_scan_commands.cpp).
void BindDerivedScanCommands(CommandWindow& window);
// Display and Data: taking the fitted noise out of the scans (noise_commands.cpp).
void BindNoiseCommands(CommandWindow& window);
void BindDlsTools(CommandWindow& window);          // Options > DLS Tools (dls_tools.cpp)
void BindDlsConverters(CommandWindow& window);     // DLS Tools > Convert DLS Data (dls_converters.cpp)
void BindEquilibriumTools(CommandWindow& window);  // Options > Equilibrium Tools
// Options > Equilibrium Tools: 874 Minimize Time to Equilibrium (minimize_eq_time.cpp).
void BindMinimizeEquilibriumTime(CommandWindow& window);
// The Fenk mode's menu: profiles, parameters, runs, optimization, results (fenk_commands.cpp).
void BindFenkCommands(CommandWindow& window);
// The test of approach to equilibrium (equilibrium_series.cpp).
void BindEquilibriumSeriesCommands(CommandWindow& window);
void BindFluorescenceTools(CommandWindow& window);        // Options > Fluorescence Tools, and FloTools
void BindBitmapsAndColors(CommandWindow& window);         // Options > Bitmaps + Colors
void BindHydrodynamicCalculators(CommandWindow& window);  // Options > Calculator: particles, F statistics
void BindCellCalculators(CommandWindow& window);          // Options > Calculator: boundaries and the cell
void BindSequenceCalculator(CommandWindow& window);       // Options > Calculator: protein sequence
void BindDisplayMenu(CommandWindow& window);              // Display: views of the scans and residuals
void BindCopyMenu(CommandWindow& window);                 // Copy (copy_menu.cpp)
void BindHelpMenu(CommandWindow& window);                 // Help, and printing (help_menu.cpp)
void BindParameters(CommandWindow& window);               // Parameters on the menu bar (parameters.cpp)
void BindRunAndFit(CommandWindow& window);                // Run and Fit on the menu bar (run_and_fit.cpp)
void BindGenerateMenu(CommandWindow& window);             // Generate (generate_menu.cpp)
void BindUnlistedCommands(CommandWindow& window);         // commands that no menu offers
// The model commands of every menu (model_menu.cpp and the family files it names).
void BindModelMenu(CommandWindow& window);
// Model > Special: the start time of the simulation and its fit, the time-dependent s and M
// (special_model_commands.cpp).
void BindSpecialModelCommands(CommandWindow& window);
// The error surfaces of the fit, on no menu (error_surfaces.cpp).
void BindErrorSurfaces(CommandWindow& window);
// The tools of the computed distribution from the File, Display and Size-Distribution Options
// menus: saving, zoom, peak labels, transforms and integration (distribution_tools.cpp).
void BindDistributionTools(CommandWindow& window);
// Statistics: the Monte-Carlo statistics of a distribution, 296 and 546 (monte_carlo_statistics.cpp).
void BindMonteCarloStatistics(CommandWindow& window);
// Options > Calculator: HYDROPRO and the BEST/BEMINE output (hydrodynamics_programs.cpp).
void BindHydrodynamicsPrograms(CommandWindow& window);
// Plot: the external viewers and Vimbo, and Ctrl+G's Vimbo plots (external_plots.cpp).
void BindExternalPlots(CommandWindow& window);

// ---- Handlers that other code runs ------------------------------------------------------------------
// The prior dialog "Generate Prior Probability From Peaks" on the window's transfer buffer, its
// choices applied to the prior's state (prior_commands.cpp); command 529 runs it.
void RunPriorParamsDialog(CommandWindow& window);
// Command 836 "transform s-distribution to s20w-distribution" (distribution_tools.cpp); also run by
// the s20,w calculator.
void CmTransformSToS20w(CommandWindow& window);
// Vimbo (external_plots.cpp), also run by batch fitting: command 899 "Vimbo c(s) plot" (the
// distribution written to "dist.txt", the command line kept in "lastcommand.txt") and command 900
// "Vimbo data-fit-residuals plot" (the data-fit-residual matrix "svdfrdata.dat"; light-scattering
// data go to VimboPlotDlsData, equilibrium data to VimboPlotSEData).  Each does nothing without
// loaded scans or when its file could not be written.
void CmVimboCsPlot(CommandWindow& window);
void CmVimboDataPlot(CommandWindow& window);
void VimboPlotDlsData(CommandWindow& window);
void VimboPlotSEData(CommandWindow& window);
// Starts Vimbo (its executable in the program folder's "Vimbo" folder) with option and file, not
// waited for; a missing executable: "Can't seem to find Vimbo <missing> at <path> - Sorry!"
// (caption "Vimbo").  With record the command line is first written to "lastcommand.txt" of the
// temp folder, and Vimbo is not started when that fails.
void StartVimbo(const char* option, const std::string& file, const char* missing, bool record);
// The help prompt: also shown by help mode (CommandWindow::HelpModeTest) and the dialogs' Help buttons.
void CmHowToGetHelp(CommandWindow& window);
// Whether the model is one whose saved fit parameters commands 827 and 203 rewrite: c(s), c(s) with
// one discrete component, c(s,ff0) and c(s,ff0) with one discrete component, but not with the
// special variants, light-scattering, electrophoresis or equilibrium data (data_loads.cpp).
bool ModelKeepsSavedFitParameters();
// The load dialogs' shared steps (data_menu.cpp): the picked files as a selection; the path of its
// first file; the text of the list file of a load from picked files (the selection as picked with
// the factor nLoadEveryNth, so that reading it back loads the same scans); writing that text
// (false when the file could not be written).
FileSelection PickedSelection(const platform::FileDialogResult& result);
std::string FirstSelectedFile(const FileSelection& selection);
std::string ComposedListText(const FileSelection& selection);
bool WriteListText(const std::string& path, const std::string& text);
// Files dropped on the main window (data_menu.cpp): several scan files of the absorbance or
// interference optics load (asking to erase a loaded set and for the every-n-th step), one
// experiment file loads its experiment, one parameter file ("~...") is offered.
void DropFiles(CommandWindow& window, const std::vector<std::string>& files);
// Command 217 "Fit M and s" (fitting_options.cpp): the help test, then ToggleFitMAndS.
void CmFitMAndS(CommandWindow& window);
// Switches the components between M and s and D and s (bFitMAndS, check mark 217), converting
// their M or D; without scans it assumes 20 C.  The model commands that need the other description
// call it (help mode stays pending for the next command).  With vbar rho = 1 it refuses with a
// message and changes nothing.
void ToggleFitMAndS(CommandWindow& window);

// Command 212 "Parameters" (parameters.cpp): the parameter dialog of the current model, its values
// read back into the model and the fit vector.  Also run by dropped parameter files and the
// synthetic-data commands, which test bParamsDialogAccepted afterwards.
void CmParameters(CommandWindow& window);
// Command 240 "Set fit limits for meniscus & bottom" (fitting_options.cpp): the bounds of a floated
// meniscus and bottom entered by the user, or 0 for the automatic ones.  The parameter dialog runs
// it the first time the meniscus or bottom is floated.
void CmSetFitLimitsForMeniscusBottom(CommandWindow& window);

// Command 213 "Run" and 215 "Fit" (run_and_fit.cpp): also run by the realtime update, by Fit in the
// boundary analyses and after changes that need a new computation.
void CmRun(CommandWindow& window);
void CmFit(CommandWindow& window);
// True when no scan rises faster than xMaxGradient per cm over four consecutive points inside the
// fit limits; otherwise shows where it does ("max gradient exceeded ...", caption "ERROR") and
// returns false.  Fluorescence data, unset or disordered limits pass.
bool CheckMaxGradient(CommandWindow& window);
// The Help Wizard after Run and Fit: advice boxes on large residuals, residuals at the meniscus or
// bottom, a fitted meniscus or bottom at its bound and a c(s) distribution rising at its ends;
// silent in the approach test, realtime mode, with light-scattering data, during Monte-Carlo
// statistics and batch fits.
void HelpWizard(CommandWindow& window);

// Command 210's switch: bScanIdentification, check mark 210 and a repaint (the realtime update
// switches it too).
void SetScanIdentification(CommandWindow& window, bool on);
// The work of command 519 "Subtract All Systematic Noise From Raw Data" (noise_commands.cpp), without
// its help test: the realtime update does it after each new run.
void SubtractAllSystematicNoise(CommandWindow& window);

// Command 208 "Full Range": the data plot's full autoscaled range, zoom level 0; also run by the
// buffer-mismatch dialog (display_menu.cpp).
void CmFullRange(CommandWindow& window);
// Command 257 "Update": the whole window painted anew with erasing; also run by the parameter
// dialog (display_menu.cpp).
void CmUpdate(CommandWindow& window);
// Command 518 "Data Range": also run at the end of the commands that change the data (533, 576,
// 581) (display_menu.cpp).
void CmDataRange(CommandWindow& window);
// The data pane after fitted noise was taken out of the scans (scandata's pfnShowNoiseSubtraction):
// a new display range around the gridded signals inside the fit limits (x +- 0.01 cm, y +- 0.1),
// pushed on the zoom stack, and the residuals and their histogram made again (noise_commands.cpp).
void ShowDataAfterNoiseSubtraction();
// Command 611: also offered after the simulation errors that suggest other numerical options
// (lamm_equation_parameters.cpp).
void CmLammEquationParameters(CommandWindow& window);

// ---- Shared dialogue of the option commands ---------------------------------------------------------
// "save as default setting?" with the caption "SET PREFERENCE".
bool AskSaveAsDefault();
// The save dialog on the loaders' description (CommandWindow::ofnOpen, in its folder with the filters
// of AUC files), proposing name, with an overwrite prompt and no default extension; the
// description gets its load settings back afterwards.  The chosen path, or "" on Cancel (or a path longer
// than bufferChars).  Without overwritePrompt the dialog accepts an existing file without asking (the
// writers that ask themselves).
std::string AskSavePath(CommandWindow& window, const char* title, const char* name, std::size_t bufferChars,
                        bool overwritePrompt = true);
// The whole part of a number typed into a prompt (2.7 gives 2, -2.7 gives -2), kept inside the
// range of an int (a not-a-number gives 0).
int WholePart(float value);
