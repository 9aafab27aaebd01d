/*
 * Holds the shared state of the equilibrium tools and the rotor-speed planning, with the values it
 * has at program start. Larger tables sit in file-local objects reached through accessor
 * functions. A static initializer at the end registers two callbacks with the platform: one lists
 * the variables that belong to the start state, the other frees what the raw pointers own. A new
 * variable therefore needs a place in the list, and a new owning pointer one in the release.
 */
#include "equilibrium/globals.h"

#include "equilibrium/approach_to_eq_sim.h"
#include "equilibrium/eq_approach_test.h"
#include "equilibrium/eq_test_state.h"
#include "equilibrium/equilibrium_analysis.h"
#include "equilibrium/mstar_tables.h"
#include "equilibrium/mstar_transform.h"
#include "equilibrium/time_to_eq_optimizer.h"
#include "numerics/nrutil.h"
#include "platform/core/start_state.h"
#include "speedprofile/rotor_speed_profile.h"

std::uint8_t bApproachToEqTest = 0;
std::uint8_t bEqTestPlotsMade = 0;
// A reference, not a second flag: writing either name changes both, and only bEqTestPlotsMade
// appears in the start-state list.
std::uint8_t& bEqTestScreen = bEqTestPlotsMade;
std::uint8_t bEqTestSeriesSelection = 0;
std::uint8_t bEqTestKeepGoing = 0;
std::uint8_t& bEqTestAutoAccept = bEqTestKeepGoing;
std::uint8_t bEqTestAllCells = 0;
static EqTestState eqTestState;
EqTestState& EqTestTables() { return eqTestState; }

std::uint8_t bMStarScreen = 0;
std::uint8_t bMStarData = 0;
std::uint8_t bMStarEnteredBefore = 0;
std::uint8_t bMeniscusDragArmed = 0;
std::uint8_t bBottomDragArmed = 0;
std::uint8_t bMwappVersusSignal = 1;
std::uint8_t bAskCMRange = 1;

static MStarTables mstarTables;
MStarTables& MStar() { return mstarTables; }

int nSGHalfWidth = 20;
int nSGOrder = 1;
int nMwappBoxHalfWidth = 10;
int nMeniscusExtrapOrder = 2;
int nBottomExtrapOrder = 2;
float pMeniscusExtrapRange[2] = {0, 0};
float pBottomExtrapRange[2] = {0, 0};
std::uint8_t bMeniscusSignalFixed = 0;
std::uint8_t bMwappFromDcDr = 1;
std::uint8_t bCMSmoothing = 0;
std::uint8_t bMStarArraysResized = 0;

float xFinalRpm = 15000;
float xInitialRpm = 0;
float xAccelUp = 280;
float xAccelDown = 280;
float xStepInterval = 900;
float xOverspeedTime = 30000;
float xBottom = 7.2f;
// The default radii are nested: meniscus 6.75, left limit 6.77, right limit 7.15, bottom 7.2.
float xMeniscus = 6.75f;
float xRightLimit = 7.15f;
float xLeftLimit = 6.77f;
int nSimSpecies = 1;
float xVbar1 = 0;
float xSimTemperature = 20;
// Used both in the estimate of the time to equilibrium and as the threshold when a simulated
// approach is evaluated.
float xEpsilon = 0.001f;
// Also the length of pSpeedParams once that is allocated, so the two must change together, as
// ResizeSpeedParams does.
int nSpeedParams = 5;
float xMaxOverConc = 1.5f;
std::uint8_t bDistributionModel = 0;
std::uint8_t bUseLoadedScans = 0;
int nRepeats = 1;
std::uint8_t bSaveScans = 1;
std::uint8_t bSaveEqu = 1;
float xDensity = 0;
float xViscosity = 0;
float xS1 = 4.31f;
float xM1 = 65000;
float xFf01 = 1.4f;
std::uint8_t bUseFf01 = 1;
std::uint8_t bSecondSpecies = 0;
// At this default PlanSpecies still plans one species, even with bSecondSpecies set.
float xFraction2 = 0;
float xS2 = 6.5f;
float xM2 = 130000;
float xVbar2 = 0;
float xFf02 = 1.4f;
std::uint8_t bUseFf02 = 1;
// While this is 0, PlannedSpeciesHaveD refuses a run.
float xD1 = 0;
float xD2 = 0;
// During an optimization this carries the score of the latest passes; at its end it is overwritten
// with hours.
float xBestValue = 0;
float xRoundRpm = 1;
std::uint8_t bExponentialLaw = 1;
// PrepareFenkRun clears this when no usable history is loaded.
std::uint8_t bContinueHistory = 0;
float xInitialStep = 0;
float xHistoryDuration = 0;
CRotorSpeedProfile* pHistoryProfile = nullptr;
// RunFenkSpeedProfile leaves this set, and OptimizeFenkProfile clears it before scoring.
std::uint8_t bJustRunFile = 0;
std::uint8_t bLoadNewHistory = 0;
float* pSpeedParams = nullptr;
std::string szParamFileName;
// PrepareFenkRun makes a new folder only while this is empty, so later runs keep writing to the
// same one.
std::string szFenkResultPath;
std::string szRotorSpeedFile;

CApproachToEqSim* pFenkSim = nullptr;
std::string szFenkTeqConstText;
std::string szFenkTeqText;
std::string szFenkInitialText;
std::uint8_t bProfileLoaded = 0;
// Tells whether pFenkSim holds a result; a non-null pointer alone does not, since the object
// exists before any run.
std::uint8_t bProfileResult = 0;
std::uint8_t bConstResult = 0;
std::uint8_t bShowDifferences = 0;
std::string szHistoryFile;
float xPlotDiffMax = 0.1f;
float xPlotRpmMax = 35000.0f;

std::string szResultPath;
// Carries the planned species and duration from PrepareFenkRun to the simulations that follow.
static EqOptimizerState eqOptimizerState;
EqOptimizerState& EqOptimizer() { return eqOptimizerState; }
std::uint8_t bFenkParamsRead = 0;

// The start state of these globals and the release of what they own (platform/core/start_state.h).
[[maybe_unused]] static const bool kStartStateKept = platform::AddStartState(
    platform::Layer::Equilibrium,
    [](platform::StartState& s) {
      // The owning pointers are left out because the second callback releases them.
      s.keep(bApproachToEqTest, bEqTestPlotsMade, bEqTestSeriesSelection, bEqTestKeepGoing, bEqTestAllCells,
             bMStarScreen, bMStarData, bMStarEnteredBefore, bMeniscusDragArmed, bBottomDragArmed,
             bMwappVersusSignal, bAskCMRange, nSGHalfWidth, nSGOrder, nMwappBoxHalfWidth,
             nMeniscusExtrapOrder, nBottomExtrapOrder, pMeniscusExtrapRange, pBottomExtrapRange,
             bMeniscusSignalFixed, bMwappFromDcDr, bCMSmoothing, bMStarArraysResized, xFinalRpm, xInitialRpm,
             xAccelUp, xAccelDown, xStepInterval, xOverspeedTime, xBottom, xMeniscus, xRightLimit, xLeftLimit,
             nSimSpecies, xVbar1, xSimTemperature, xEpsilon, nSpeedParams, xMaxOverConc, bDistributionModel,
             bUseLoadedScans, nRepeats, bSaveScans, bSaveEqu, xDensity, xViscosity, xS1, xM1, xFf01, bUseFf01,
             bSecondSpecies, xFraction2, xS2, xM2, xVbar2, xFf02, bUseFf02, xD1, xD2, xBestValue, xRoundRpm,
             bExponentialLaw, bContinueHistory, xInitialStep, xHistoryDuration, bJustRunFile, bLoadNewHistory,
             szParamFileName, szFenkResultPath, szRotorSpeedFile, szFenkTeqConstText, szFenkTeqText,
             szFenkInitialText, bProfileLoaded, bProfileResult, bConstResult, bShowDifferences, szHistoryFile,
             xPlotDiffMax, xPlotRpmMax, szResultPath, bFenkParamsRead, mstarTables, eqTestState,
             eqOptimizerState);
    },
    [] {
      FreeEqTestResults();
      FreeEquilibriumAnalysis();
      FreeMStarSets();
      // The Fenk mode's simulations and speed law, made at its start and by its runs.
      delete pFenkSim;
      delete pConstSpeedSim;
      delete pHistoryProfile;
      // Cleared so that later null tests see no stale address and a repeated release does nothing.
      pFenkSim = pConstSpeedSim = nullptr;
      pHistoryProfile = nullptr;
      // nSpeedParams must still be the length used at allocation, because free_vector is given the
      // same bounds.
      if (pSpeedParams) free_vector(pSpeedParams, 1, nSpeedParams);
      pSpeedParams = nullptr;
    });
