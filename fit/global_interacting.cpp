// The global path's branches of the interacting systems: rapid self-association and non-ideal
// sedimentation of one species (concentration-dependent s and D), and the reacting system
// A + B <-> AB.  Each is one solution of component 1 with amplitude 1.

#include <cmath>

#include "fit/evaluation_steps.h"
#include "fit/global_path.h"
#include "fit/global_solver_entries.h"
#include "fit/globals.h"
#include "lamm/global_solver_grid.h"
#include "lamm/globals.h"
#include "lamm/model_properties.h"
#include "lammsystems/globals.h"
#include "lammsystems/model_grid.h"
#include "numerics/globals.h"
#include "platform/core/dialog_host.h"
#include "platform/core/interrupt.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

namespace {

void Warn(const char* text) { EvaluationMessage("", text, platform::Icon::Warning); }

bool ThreeSpeciesScheme() { return bMonomer148 || bMonomer124; }

// The solution has run: the moving grid brought to its time, a failure taken out and reported, and
// with bKeepFinalProfile the final profile shown in the last scan.
void FinishInteractingSolution(const ScanSetView& scans, bool ran, bool discretizationEveryTime) {
  if (SolutionFailed()) DiscardSolution(scans, 1);
  ReportSolutionErrors(discretizationEveryTime);
  if (ran && !SolutionFailed() && bKeepFinalProfile) FinalProfileToLastScan(scans);
  LammRun().pLammOwnerWindow = nullptr;
  if (bBufferSedCorrection)
    RunEntry(GetGlobalSolverEntries().simulateBufferGradient, DiscreteEval().output,
             "SimulateBufferGradient");
}

// The masses of the model turned into D (cm^2/s) in place, or its D entries into cm^2/s.
void ConvertAssociationDiffusion() {
  if (!bFitMAndS) {
    xNonidealD1 *= 1e-7f;
    xNonidealD2 *= 1e-7f;
    return;
  }
  xNonidealD1 = static_cast<float>(DiffusionFromMass(xNonidealS1, xNonidealD1));
  xNonidealD2 = static_cast<float>(DiffusionFromMass(xNonidealS2, xNonidealD2));
  if (!ThreeSpeciesScheme()) return;
  float* const masses[] = {&xM1mer, &xM4mer, &xM8mer};
  const float s[] = {xS1mer, xS4mer, xS8mer};
  for (int k = 0; k < 3; ++k) {
    DiscreteEval().bConstantSpecies = *masses[k] > 0 ? 0 : 1;
    *masses[k] = static_cast<float>(DiffusionFromMass(s[k], *masses[k]));
  }
}

}  // namespace

bool AssociationModel() { return SelectedModelHas(ModelProperty::AssociationSolver); }

void SimulateAssociationSystem(const ScanSetView& scans) {
  if (bInhomogeneousSolvent) Warn("this model is not implemented yet for inhomogeneous solvent");
  if (bEquilibriumData) Warn("not implemented yet for sed eq data");
  LammRun().nCurrentComponent = 1;
  DiscreteEval().pComponentAmplitude[1] = 1;
  if (bAutoFEAlgorithm) {
    double s = xNonidealS1;
    // Non-ideality slows the species at the loading concentration.
    if (bNonidealSingle) s /= 1 + 0.5 * xAssocLoadingConc * std::pow(10.0, xLog10Ks);
    if (s < EngineThreshold(scans, false))
      SelectStaticGrid();
    else
      SelectMovingFrame();
  }
  // After the engine choice, which may make the arrays anew.
  BuildLoadingProfile(xAssocLoadingConc, 1);
  DiscreteEval().bConstantSpecies = 0;
  LammRun().xCurrentRpm = LastScanHeader(scans).fRpm;
  ConvertAssociationDiffusion();
  if (ComponentGridRows()) EnsureComponentGridRows();
  if (!PrepareGridRows(1)) return;

  if (DiscreteEval().bConstantSpecies) {
    for (int pos = DiscreteEval().nFirstSimulatedScan; pos <= scans.Count(); ++pos) {
      const int s = scans.ByTime(pos);
      for (int p = 1; p <= scans.Points(s); ++p) ppScanFit[s][p] = xAssocLoadingConc;
    }
    if (ComponentGridRows()) LoadingProfileToGridRows(scans, 1);
    LammRun().pLammOwnerWindow = nullptr;
    if (bBufferSedCorrection)
      RunEntry(GetGlobalSolverEntries().simulateBufferGradient, DiscreteEval().output,
               "SimulateBufferGradient");
    return;
  }

  PrepareSolution(scans, false, false);
  PrepareSolutionRows(scans, 1);
  // The options of the solution: the engine chosen above and the model with its D in cm^2/s.
  const GlobalSolverOptions options = EvaluationSolverOptions();
  const GlobalSolverEntries& e = GetGlobalSolverEntries();
  bool ran;
  const int setSize = GlobalGrid().points;
  if (ThreeSpeciesScheme() || !options.movingFrame) {
    // The three-species schemes keep the moving frame's grid at its set size.
    if (!options.movingFrame) SizeConcDepGrid(options);
    ran = RunEntry(e.solveLammConcDepClaverie, options, "SolveLammConcDepClaverie");
  } else {
    SizeConcDepGrid(options);
    ran = RunEntry(e.solveLammConcDepMovingHat, options, "SolveLammConcDepMovingHat");
    if (ran) RunEntry(e.updateMovingGridRadii, "UpdateMovingGridRadii");
  }
  FinishInteractingSolution(scans, ran, false);
  ReleaseModelGrid(setSize);
}

bool ReactingSystemRefusesData() {
  if (!bABComplex || bDiscreteSpecies || AssociationModel() || !bEquilibriumData) return false;
  Warn("not implemented yet for sed eq data");
  return true;
}

bool InteractingModelOnDlsData() {
  return bDLSData && !bDiscreteSpecies && (AssociationModel() || bABComplex);
}

bool InteractingModelRefusesDlsData() {
  if (!InteractingModelOnDlsData()) return false;
  EvaluationMessage("ERROR", "this model is not implemented for DLS data");
  // A search or series evaluating the model ends here, as at the user's stop key.
  bStopRequest = 1;
  return true;
}

void SimulateReactingSystem(const ScanSetView& scans) {
  LammRun().nCurrentComponent = 1;
  DiscreteEval().pComponentAmplitude[1] = 1;
  // The reacting system starts from its loading equilibrium everywhere.
  bExperimentalInitialDistribution = 0;
  bConstantInitialDistribution = 1;
  const GlobalSolverEntries& e = GetGlobalSolverEntries();
  RunEntry(e.equilibrateReactingAB, "EquilibrateReactingAB");
  LammRun().xCurrentRpm = LastScanHeader(scans).fRpm;
  float* const values[] = {&xReactMA, &xReactMB, &xReactMAB};
  const float s[] = {xReactSA, xReactSB, xReactSAB};
  for (int k = 0; k < 3; ++k)
    *values[k] = bFitMAndS ? static_cast<float>(DiffusionFromMass(s[k], *values[k])) : *values[k] * 1e-7f;
  if (ComponentGridRows()) EnsureComponentGridRows();
  if (!PrepareGridRows(1)) return;

  PrepareSolution(scans, false, false);
  PrepareSolutionRows(scans, 1);
  const int setSize = GlobalGrid().points;
  SizeReactingGrid(DiscreteEval().output);
  const bool ran = RunEntry(e.solveLammReactingAB, EvaluationSolverOptions(), "SolveLammReactingAB");
  if (ran) RunEntry(e.updateMovingGridRadii, "UpdateMovingGridRadii");
  FinishInteractingSolution(scans, ran, true);
  ReleaseModelGrid(setSize);
}
