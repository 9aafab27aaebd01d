// Model: the model reset that the model commands begin with.

#include <cstdint>

#include "app/commands/command_modules.h"
#include "app/txla_window.h"
#include "distrib/globals.h"
#include "equilibrium/globals.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"

namespace {

// Every model family and variant flag that a model command replaces (bMCDinS stays: the c(M)
// commands clear it themselves; the non-ideal options and signs stay with their dialogs).
std::uint8_t* const kModelFlags[] = {
    &bDiscreteSpecies,
    &bNonidealComponent1,
    &bLinearLammEquation,
    &bExternalLoadingCell,
    &bSpecialGeometry282,
    &bZoneCentrifugation,
    &bZoneComplement,
    &bElectrophoresis,
    &bDlsStokesRadii,
    &bCumulantAnalysis,
    &bMonomerDimer,
    &bAssocNonideal,
    &bMonomerTrimer,
    &bMonomer148,
    &bMonomer124,
    &bNonidealSingle,
    &bNonidealMultiSpecies,
    &bABComplex,
    &bContinuousModel,
    &bCsPlusNonidealDiscrete,
    &bCsWithMsTable,
    &bCsPlusDiscrete,
    &bCsPlusDiscreteD,
    &bElectrophoresisCv,
    &bCsConformationalChange,
    &bCsBimodalFf0,
    &bCsBimodalFf0PlusDiscrete,
    &bCsFixFf0FloatVbar,
    &bCsScalingLaw,
    &bFMScalingLaw,
    &bCsWormlikeChain,
    &bCsff0,
    &bCsff0PlusDiscrete,
    &bCsInvariantD,
    &bCsLinearRods,
    &bCMInvariantD,
    &bCMWithVbarPrior,
    &bCMPowerLaw,
    &bDLSIRh,
    &bDLSID,
    &bDLSIRhTimeCourse,
    &bLsGStar,
    &bLsGStarPlusDiscrete,
    &bZoneCs,
    &bZoneLsGStar,
    &bElectrophoresisLsG,
    &bBoundaryAnalysis,
    &bVanHoldeWeischet,
    &bLsGExtrapolation,
    &bVhwFlotation,
    &bShowAnalysisPlot,
    &bEquilibriumAnalysis,
    &bEquilibriumABAnalysis,
};

// The menu items of the models, each checked while its model is selected.
const int kModelItems[] = {198, 280, 281, 282, 291, 501, 536, 197, 229, 520, 228, 227, 893, 235, 526, 275,
                           267, 277, 278, 279, 288, 539, 503, 522, 502, 292, 293, 284, 523, 246, 511, 510,
                           513, 514, 531, 521, 585, 587, 595, 598, 602, 603, 872, 887, 548, 870, 890};

}  // namespace

void ResetModelFlags(TXLAWindow& w) {
  bChangedSinceRun = 1;
  bAutoFEAlgorithm = 1;
  for (std::uint8_t* flag : kModelFlags) *flag = 0;
  bMStarScreen = 0;
  for (int id : kModelItems) w.CheckMenuItem(id, false);
}
