// The response table's entries: every command module's Bind function, in the order of the menus.

#include "app/commands/command_modules.h"

#include "app/mstar_screen.h"
#include "app/realtime_update.h"

void BindCommandModules(CommandWindow& window) {
  // The realtime update receives these three as functions to call, so it can run a computation,
  // switch the scan identification and subtract the noise as the menu commands do.
  SetRealtimeUpdateCommands({CmRun, SetScanIdentification, SubtractAllSystematicNoise});
  // One command module per menu area (app/commands/command_modules.h).
  BindDataMenu(window);
  BindFurtherLoadCommands(window);
  // This one is declared with the M* screen and not in command_modules.h.
  BindMStarCopyCommands(window);
  BindDataSaves(window);
  BindDravnikExport(window);
  BindOptionsMenu(window);
  BindFittingOptions(window);
  BindBufferMismatchCommand(window);
  BindInhomogeneousSolventCommand(window);
  BindSerialFits(window);
  BindSizeDistributionOptions(window);
  BindPriorCommands(window);
  BindLoadingOptions(window);
  BindRawDataTools(window);
  BindDerivedScanCommands(window);
  BindNoiseCommands(window);
  BindDlsTools(window);
  BindDlsConverters(window);
  BindEquilibriumTools(window);
  BindMinimizeEquilibriumTime(window);
  BindFenkCommands(window);
  BindEquilibriumSeriesCommands(window);
  BindFluorescenceTools(window);
  BindBitmapsAndColors(window);
  BindHydrodynamicCalculators(window);
  // Each Bind function enters its own module's handlers, so a module dropped from this list would
  // leave its commands without the handlers it supplies.
  BindCellCalculators(window);
  BindSequenceCalculator(window);
  BindHydrodynamicsPrograms(window);
  BindDisplayMenu(window);
  BindExternalPlots(window);
  BindCopyMenu(window);
  BindHelpMenu(window);
  BindParameters(window);
  BindRunAndFit(window);
  BindGenerateMenu(window);
  BindUnlistedCommands(window);
  // The model families, such as the continuous distributions with BindContinuousModels, have no
  // line of their own here; they belong to the model menu's module.
  BindModelMenu(window);
  BindSpecialModelCommands(window);
  BindErrorSurfaces(window);
  BindDistributionTools(window);
  BindMonteCarloStatistics(window);
}
