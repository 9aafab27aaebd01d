#include "equilibrium/time_to_eq_dialog.h"

#include <cstring>

#include "equilibrium/fenk_params.h"
#include "equilibrium/globals.h"
#include "numerics/globals.h"
#include "numerics/hydrodynamics.h"
#include "numerics/physics.h"
#include "platform/core/build_mode.h"
#include "platform/core/program_paths.h"
#include "resources/time_to_eq_dialogs.h"
#include "scandata/globals.h"

namespace {

void RefuseEntry() {
  platform::dialogs().beep();
  platform::MessageBox("Input Error", "Invalid Entry", platform::Icon::Warning, platform::Buttons::OK, true);
}

// f/f0 from s, or s from f/f0, and D from s, for one species in the dialog's solvent.
void DeriveSpecies(float mass, float vbar, std::uint8_t useFf0, float& s, float& ff0, float& d) {
  const float sphere = SFromMSphere(mass, vbar, xSimTemperature, xDensity, xViscosity / STANDARDVISCOSITY);
  if (useFf0)
    s = sphere / ff0;
  else
    ff0 = sphere / s;
  // DFromMS divides by the buoyancy 1 - VBARRHO of the loaded data; the mass is scaled so that the
  // species' own buoyancy 1 - vbar density takes its place.
  d = DFromMS((1 - vbar * xDensity) * mass / (1 - VBARRHO), s, xSimTemperature);
}

}  // namespace

platform::ParamDialog TimeToEQPBox(SimAppEqTransferBuffer& buffer) {
  platform::ParamDialog d;
  // The tables are fixed data, checked by the tests: a mismatch cannot occur at run time.
  platform::BuildParamDialog(bFenkMode ? Dialog942() : Dialog926(), SimAppEqBindings(), buffer, &d);
  d.invalidCaption = "Input Error";
  d.invalidSound = [] { platform::dialogs().beep(); };
  d.canClose = [&buffer](platform::ParamDialog&) {
    if (*SimAppEqEntryFault(buffer) == '\0') return true;
    RefuseEntry();
    return false;
  };
  return d;
}

bool RunSimAppEqParamsDialog(SimAppEqTransferBuffer& buffer) {
  // Values not set yet are shown with the defaults of the loaded data; only OK stores what is shown.
  SimAppEqShownSolvent shown{xDensity, xViscosity, xVbar1, xVbar2};
  if (shown.density == 0) shown.density = fBufferDensity;
  if (shown.viscosity == 0) shown.viscosity = RELVISCOSITY * STANDARDVISCOSITY;
  if (shown.vbar1 == 0) shown.vbar1 = VBAR;
  shown.vbar2 = shown.vbar1;

  FillSimAppEqTransfer(buffer, shown);
  platform::ParamDialog dialog = TimeToEQPBox(buffer);
  if (platform::dialogs().paramDialog(dialog) != platform::IDOK) return false;

  if (nScans == 0) bUseLoadedScans = 0;
  TakeSimAppEqTransfer(buffer);
  xLeftLimit = xMeniscus + 0.02f;
  if (!bDistributionModel) {
    DeriveSpecies(xM1, xVbar1, bUseFf01, xS1, xFf01, xD1);
    DeriveSpecies(xM2, xVbar2, bUseFf02, xS2, xFf02, xD2);
  }
  BackupOptimizedSpeedSteps();
  SaveSimAppEqParams(szFenkParamsFile);
  return true;
}
