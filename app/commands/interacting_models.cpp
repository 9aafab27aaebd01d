// Model: the discrete models whose species interact or sediment non-ideally: 197 monomer-dimer,
// 229 monomer-trimer, 520 monomer-tetramer-octamer, 228 monomer-dimer-tetramer (no menu), 227
// "Single Species" and 893 "Multiple Species" (Nonideal Sedimentation), 267 A + B <-> AB (no
// menu), and the equilibrium analyses 284 and 523 (no menu).

#include <cstdint>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/commands/model_commands.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "lammsystems/reacting_equilibrium.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"

using namespace model_commands;

namespace {

// The standard start of these commands after their help test and refusals: a continuous model is
// left, a selected model ends the command (false), otherwise the reset, the model's flag and its
// check mark.
bool StandardStart(CommandWindow& w, const std::uint8_t& flag, int item) {
  LeaveContinuousModel();
  if (flag) return false;
  ResetModelFlags(w);
  SelectModelRow(w, item);
  return true;
}

void SelectTwoSpeciesAssociation(CommandWindow& w, const std::uint8_t& flag, int item) {
  if (w.HelpModeTest() || RefuseForDlsData() || !StandardStart(w, flag, item)) return;
  ClearAllFitFlags();
  ReallocateSolverArrays();
}

void CmMonomerDimer(CommandWindow& w) { SelectTwoSpeciesAssociation(w, bMonomerDimer, CM_MONOMER_DIMER); }
void CmMonomerTrimer(CommandWindow& w) { SelectTwoSpeciesAssociation(w, bMonomerTrimer, CM_MONOMER_TRIMER); }

// The two-step schemes 1-4-8 (factors 4 and 8) and 1-2-4 (2 and 4): the larger species' molar
// masses follow the monomer's.
void SelectThreeSpeciesAssociation(CommandWindow& w, const std::uint8_t& flag, int item, float middle,
                                   float largest) {
  if (w.HelpModeTest() || RefuseForDlsData() || !StandardStart(w, flag, item)) return;
  // The mode switch maps the vector, which does not hold this model yet, onto the block.
  const float m1 = xM1mer, s1 = xS1mer, s4 = xS4mer, s8 = xS8mer, k1 = xAssocLog10K1, k2 = xAssocLog10K2;
  const float total = xAssocLoadingConc;
  const int fitM1 = bFitM1mer, fitS1 = bFitS1mer, fitS4 = bFitS4mer, fitS8 = bFitS8mer;
  const int fitK1 = bFitAssocLog10KFirst, fitK2 = bFitAssocLog10KSecond, fitTotal = bFitAssocLoadingConc;
  RequireMAndSMode(w, true);
  xM1mer = m1;
  xM4mer = middle * xM1mer;
  xM8mer = largest * xM1mer;
  SetEntry(1, m1, fitM1);
  SetEntry(2, xM4mer, 0);
  SetEntry(12, xM8mer, 0);
  SetEntry(3, k1, fitK1);
  SetEntry(7, k2, fitK2);
  SetEntry(5, s1, fitS1);
  SetEntry(6, s4, fitS4);
  SetEntry(8, s8, fitS8);
  SetEntry(11, total, fitTotal);
  ApplyEntries();
  bClaverieAlgorithm = 1;
  bFixedDt = 0;
  bMovingHatAlgorithm = 0;
  ReallocateSolverArrays();
}

void CmMonomerTetramerOctamer(CommandWindow& w) {
  SelectThreeSpeciesAssociation(w, bMonomer148, CM_MONOMER_TETRAMER_OCTAMER, 4, 8);
}
void CmMonomerDimerTetramer(CommandWindow& w) {
  SelectThreeSpeciesAssociation(w, bMonomer124, CM_MONOMER_DIMER_TETRAMER, 2, 4);
}

// Species 1 of the non-ideal models: its s and D in entries 5 and 1.
void NonidealSpecies1() {
  xNonidealS1 = pS[1];
  SetEntry(5, xNonidealS1);
  xNonidealD1 = pMorD[1];
  SetEntry(1, xNonidealD1);
  ApplyEntries();
}

// log10 ks and kD in entries 10 and 11 (concentrations of components 2 and 3).
void NonidealConstants() {
  pConc[2] = xLog10Ks;
  SetEntry(10, xLog10Ks);
  pConc[3] = xLog10Kd;
  SetEntry(11, xLog10Kd);
}

void SelectNonidealSingle(CommandWindow& w) {
  if (!StandardStart(w, bNonidealSingle, CM_NONIDEAL_SINGLE_SPECIES)) return;
  NonidealConstants();
  RequireMAndSMode(w, false);
  ClearAllFitFlags();
  NonidealSpecies1();
  ReallocateSolverArrays();
}

void CmNonidealSingleSpecies(CommandWindow& w) {
  if (w.HelpModeTest() || RefuseForDlsData() || RefuseForEquilibriumData()) return;
  SelectNonidealSingle(w);
}

void CmNonidealMultipleSpecies(CommandWindow& w) {
  if (RefuseForDlsData() || RefuseForEquilibriumData()) return;
  if (!StandardStart(w, bNonidealMultiSpecies, CM_NONIDEAL_MULTIPLE_SPECIES)) return;
  bNonidealTables = 0;
  bNonidealCsClLaws = 0;
  NonidealConstants();
  // Species 2 and 3 (entries 25-34) start fixed like every other parameter.
  for (int k = 25; k <= 34; ++k) {
    SetEntry(k, ExtraParams[k].x);
    ExtraParams[k].bFit = 0;
  }
  bNonidealCoeffSign = 1;
  bNonidealKdSign = 1;
  RequireMAndSMode(w, false);
  ClearAllFitFlags();
  NonidealSpecies1();
  ReallocateSolverArrays();
}

// The reacting system's block into the components: A and B are components 1 and 2, the complex
// component 3, and component 4 carries the two signal factors and log10 K.
void CopyReactingSystem() {
  const auto both = [](int k, float& holder, float value) {
    holder = value;
    SetEntry(k, value);
  };
  both(9, pConc[1], xReactSignalA);
  both(10, pConc[2], xReactSignalB);
  both(4, pMorD[4], xReactExtA);
  both(12, pConc[4], xReactExtB);
  both(1, pMorD[1], xReactMA);
  both(2, pMorD[2], xReactMB);
  xReactMAB = xReactMA + xReactMB;
  both(3, pMorD[3], xReactMAB);
  both(8, pS[4], xReactLogK);
}

void CmABComplexModel(CommandWindow& w) {
  if (w.HelpModeTest() || RefuseForDlsData()) return;
  LeaveContinuousModel();
  if (bABComplex) return;
  ResetModelFlags(w);
  RequireMAndSMode(w, true);
  bConstantInitialDistribution = 1;
  bExperimentalInitialDistribution = 0;
  bMovingHatAlgorithm = 1;
  ClearAllFitFlags();
  SelectModelRow(w, CM_AB_COMPLEX_MODEL);
  bConcentrationsByNNLS = 0;
  blocalAutoVaryBaseline = 0;
  CopyReactingSystem();
  pS[1] = xReactSA;
  SetEntry(5, xReactSA);
  pS[2] = xReactSB;
  SetEntry(6, xReactSB);
  pS[3] = xReactSAB;
  SetEntry(7, xReactSAB);
  EquilibrateReactingAB();
  pConc[3] = xReactComplex0;
  SetEntry(11, xReactComplex0);
  ApplyEntries();
  ReallocateSolverArrays();
}

// The equilibrium analyses take any data; without equilibrium data they only warn.
bool SelectEquilibriumAnalysis(CommandWindow& w, const std::uint8_t& flag, int item) {
  if (flag) return false;
  if (!bEquilibriumData) Note("Equilibrium Analysis", "please load equilibrium data");
  ResetModelFlags(w);
  SelectModelRow(w, item);
  blocalFitTimeIndepNoise = 1;
  blocalFitRINoise = 1;
  return true;
}

void CmEquilibriumAnalysis(CommandWindow& w) {
  SelectEquilibriumAnalysis(w, bEquilibriumAnalysis, CM_EQUILIBRIUM_ANALYSIS);
}

// The preset variant holds A and B at equilibrium: their s are 1 and fixed, and the complex at
// loading follows from mass action, which needs both signal factors (a = signal / factor).
void CmEquilibriumAnalysisPreset(CommandWindow& w) {
  if (bEquilibriumABAnalysis) return;
  if ((xReactExtA == 0 || xReactExtB == 0) &&
      Refuse("the signal factors of A and B must not be 0:\nthe complex at equilibrium cannot be computed"))
    return;
  if (!SelectEquilibriumAnalysis(w, bEquilibriumABAnalysis, CM_EQUILIBRIUM_ANALYSIS_PRESET)) return;
  CopyReactingSystem();
  for (int c = 1; c <= 3; ++c) {
    pS[c] = 1.0f;
    pbFitS[c] = 0;
    SetEntry(4 + c, 1.0f, 0);
  }
  EquilibrateReactingAB();
  pConc[3] = xReactComplex0;
  SetEntry(11, xReactComplex0);
  ApplyEntries();
}

}  // namespace

namespace model_commands {

void BindInteractingModels(CommandWindow& w) {
  w.BindHandler(CM_MONOMER_DIMER, WithPromptsOpen<CmMonomerDimer>);
  w.BindHandler(CM_MONOMER_TRIMER, WithPromptsOpen<CmMonomerTrimer>);
  w.BindHandler(CM_MONOMER_TETRAMER_OCTAMER, WithPromptsOpen<CmMonomerTetramerOctamer>);
  w.BindHandler(CM_MONOMER_DIMER_TETRAMER, WithPromptsOpen<CmMonomerDimerTetramer>);
  w.BindHandler(CM_NONIDEAL_SINGLE_SPECIES, WithPromptsOpen<CmNonidealSingleSpecies>);
  w.BindHandler(CM_NONIDEAL_MULTIPLE_SPECIES, WithPromptsOpen<CmNonidealMultipleSpecies>);
  w.BindHandler(CM_AB_COMPLEX_MODEL, WithPromptsOpen<CmABComplexModel>);
  w.BindHandler(CM_EQUILIBRIUM_ANALYSIS, WithPromptsOpen<CmEquilibriumAnalysis>);
  w.BindHandler(CM_EQUILIBRIUM_ANALYSIS_PRESET, WithPromptsOpen<CmEquilibriumAnalysisPreset>);
}

}  // namespace model_commands
