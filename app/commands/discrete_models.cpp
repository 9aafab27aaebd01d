// Model: the non-interacting discrete species and the special geometries: 198 "Non-Interacting
// Discrete Species", 280 "linear Lamm Equation", 281 "external loading cell", 282 (constant-area
// geometry, no menu), 291 "Electrophoresis: Lamm equation for discrete species", 290 (load
// electrophoresis data, no menu), 246 "Analytical Zone Centrifugation indep. species" and 530
// "simulate non-interacting species with Faxen approximation" (Options/Calculator).

#include <cstdint>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/commands/model_commands.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "numerics/hydrodynamics.h"
#include "platform/core/prompts.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"

using namespace model_commands;

namespace {

// The static-grid engine that the special geometries need.
void StaticGridEngine() {
  bAutoFEAlgorithm = 0;
  bMovingHatAlgorithm = 0;
  bClaverieAlgorithm = 1;
}

// Every fit flag 0, the concentrations (entries 9-12) 0.
void FixedParametersWithoutConcentrations() {
  ClearAllFitFlags();
  for (int k = 9; k <= 12; ++k) SetEntry(k, 0);
  ApplyEntries();
}

// The light-scattering models keep Stokes radii (nm) or cumulants in the components; the
// discrete species take diffusion coefficients again.
void ComponentsFromLightScatteringModels() {
  if (bDlsStokesRadii) {
    const float celsius = xTemperatureK - 273.15f;
    for (int c = 1; c <= nComponents; ++c) {
      if (pMorD[c] <= 0) continue;
      pMorD[c] = DFromStokesRadius(pMorD[c] * 1e-9f, celsius) * 1e7f;
      pFitParams[c] = pMorD[c];
    }
  }
  if (bCumulantAnalysis) {
    for (int c = 2; c <= nComponents; ++c) pMorD[c] = pFitParams[c] = 0;
  }
}

void CmNonInteractingDiscreteSpecies(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  LeaveContinuousModel();
  if (bDiscreteSpecies && !bZoneCentrifugation && !bDlsStokesRadii && !bCumulantAnalysis &&
      !bLinearLammEquation && !bExternalLoadingCell && !bElectrophoresis && !bSpecialGeometry282)
    return;
  ComponentsFromLightScatteringModels();
  ResetModelFlags(w);
  for (int c = 1; c <= nComponents; ++c) pbComponentIncluded[c] = 0;
  SelectModelRow(w, CM_NON_INTERACTING_DISCRETE_SPECIES);
  bAutoFEAlgorithm = 1;
  FixedParametersWithoutConcentrations();
  // The buffer-mismatch correction's check of the model joins with the correction's own command.
  ReallocateSolverArrays();
}

// 281 asks for the volume of oil; Cancel sets it to 0.
void AskOilVolume() {
  if (!InputFloat(&xOilVolume, xOilVolume, true, "enter volume of oil used in run [ml]",
                  "EXTERNAL LOADING GEOMETRY"))
    xOilVolume = 0;
}

// Discrete species in a cell of another shape (the special geometries, electrophoresis) on the
// static-grid engine, every parameter fixed: false when the geometry is already selected.
bool SelectStaticGridSpecies(CommandWindow& w, const std::uint8_t& geometry, int item) {
  LeaveContinuousModel();
  if (geometry) return false;
  ResetModelFlags(w);
  SelectModelRow(w, item);
  StaticGridEngine();
  FixedParametersWithoutConcentrations();
  return true;
}

// The special geometries 280, 281, 282 (281 asks for the oil also when selected again).
void SelectSpecialGeometry(CommandWindow& w, const std::uint8_t& geometry, int item, bool askOil) {
  const bool selected = SelectStaticGridSpecies(w, geometry, item);
  if (askOil) AskOilVolume();
  if (selected) ReallocateSolverArrays();
}

void CmLinearLammEquation(CommandWindow& w) {
  if (w.HelpModeTest() || RefuseForDlsData()) return;
  SelectSpecialGeometry(w, bLinearLammEquation, CM_LINEAR_LAMM_EQUATION, false);
}

void CmExternalLoadingCell(CommandWindow& w) {
  if (w.HelpModeTest() || RefuseForDlsData()) return;
  SelectSpecialGeometry(w, bExternalLoadingCell, CM_EXTERNAL_LOADING_CELL, true);
}

void CmConstantAreaGeometry(CommandWindow& w) {
  SelectSpecialGeometry(w, bSpecialGeometry282, CM_CONSTANT_AREA_GEOMETRY, false);
}

void CmElectrophoresisDiscreteSpecies(CommandWindow& w) {
  if (w.HelpModeTest() || RefuseForDlsData()) return;
  SelectElectrophoresisDiscreteSpecies(w);
}

// The data are read as electrophoresis data, and the electrophoresis model is selected at once.
void CmLoadElectrophoresisData(CommandWindow& w) {
  bElectrophoresisData = 1;
  bLoadAsElectrophoresis = 1;
  w.SendCommand(CM_LOAD_NEW_FILES);
  bLoadAsElectrophoresis = 0;
  if (!RefuseForDlsData()) SelectElectrophoresisDiscreteSpecies(w);
  nLammGrid = 200;
  w.UpdateDataMenuItems();
}

void CmZoneCentrifugationSpecies(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  LeaveContinuousModel();
  if (bZoneCentrifugation && bDiscreteSpecies) return;
  ResetModelFlags(w);
  SelectModelRow(w, CM_ZONE_CENTRIFUGATION_SPECIES);
  bConstantInitialDistribution = 1;
  bExperimentalInitialDistribution = 0;
  pbComponentIncluded[4] = 0;
  ClearAllFitFlags();
  FloatLamellaOnMovingFrame();
}

// One Run of the discrete species with the Faxen approximation in place of the Lamm solutions.
void CmFaxenSimulation(CommandWindow& w) {
  bFaxenMode = 1;
  w.SendCommand(CM_RUN);
  bFaxenMode = 0;
}

}  // namespace

namespace model_commands {

void SelectElectrophoresisDiscreteSpecies(CommandWindow& w) {
  if (!SelectStaticGridSpecies(w, bElectrophoresis, CM_ELECTROPHORESIS_DISCRETE_SPECIES)) return;
  Bottom = Meniscus + xElectrophoresisLength;
  SetEntry(14, Bottom);
  ApplyEntries();
  RequireMAndSMode(w, false);
  ReallocateSolverArrays();
}

void BindDiscreteModels(CommandWindow& w) {
  w.BindHandler(CM_NON_INTERACTING_DISCRETE_SPECIES, WithPromptsOpen<CmNonInteractingDiscreteSpecies>);
  w.BindHandler(CM_LINEAR_LAMM_EQUATION, WithPromptsOpen<CmLinearLammEquation>);
  w.BindHandler(CM_EXTERNAL_LOADING_CELL, WithPromptsOpen<CmExternalLoadingCell>);
  w.BindHandler(CM_CONSTANT_AREA_GEOMETRY, WithPromptsOpen<CmConstantAreaGeometry>);
  w.BindHandler(CM_ELECTROPHORESIS_DISCRETE_SPECIES, WithPromptsOpen<CmElectrophoresisDiscreteSpecies>);
  w.BindHandler(CM_LOAD_ELECTROPHORESIS_DATA, CmLoadElectrophoresisData);
  w.BindHandler(CM_ZONE_CENTRIFUGATION_SPECIES, WithPromptsOpen<CmZoneCentrifugationSpecies>);
  w.BindHandler(CM_FAXEN_SIMULATION, CmFaxenSimulation);
}

}  // namespace model_commands
