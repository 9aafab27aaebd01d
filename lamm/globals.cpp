/*
 * Defines the settings, work-array pointers and cell-geometry flags that the Lamm solvers share,
 * and registers them with the program's start state. The option variables come from one table that
 * is expanded twice here, once to define each variable and once to keep it, so a new row reaches
 * both places. Settings outside the table are kept by a hand-written list. The array pointers are
 * not in that list; the second callback releases what they own.
 */
#include "lamm/globals.h"

#include "lamm/solver_arrays.h"
#include "platform/core/start_state.h"

// ===== Numerical options of every Lamm solution (lamm_options.cpp) ==========================
#define LAMM_DEFINE_OPTION(name, type, start, entry, form, change) type name = start;
// Only the type, name and start value of a row are used here; entry, form and change are dropped.
LAMM_OPTION_FIELDS(LAMM_DEFINE_OPTION)
#undef LAMM_DEFINE_OPTION

int nLammThreads = 2;
std::uint8_t bDebugLammSolver = 0;
std::uint8_t bDebugLammThreads = 0;
std::uint8_t bContiGridActive = 0;
std::uint8_t bW2tTimesByLsgs = 0;

// ===== Work arrays and radial grid of the global solvers (solver_arrays.cpp) ================
int nLammGrid = 1000;
// The zero size, the zero flag and the null pointers below agree that no arrays exist yet.
int nLammArraysSize = 0;
int nLammArraysAllocated = 0;

std::uint8_t bTwoZoneStaticGrid = 0;
double xUniformZoneEnd = 0.0;
double xUniformZoneStep = 0.0;
std::uint8_t bNonUniformStaticGrid = 0;
std::uint8_t bBackDiffusionNegligible = 0;

double* pLammConcSaved = nullptr;
double* pLammConc = nullptr;
double* pLammRadius = nullptr;
double* pLammConcOld = nullptr;
double* pLammRhs = nullptr;
double* pLammLeftDiag = nullptr;
double* pLammTridagWork = nullptr;
double* pLammRightSub = nullptr;
double* pLammRightDiag = nullptr;
double* pLammRightSuper = nullptr;
double* pLammLeftSuper = nullptr;
double* pLammLeftSub = nullptr;
double* pLammTransportSuper = nullptr;
double* pLammTransportDiag = nullptr;
double* pLammTransportSub = nullptr;
double* pLammMassSuper = nullptr;
double* pLammMassDiag = nullptr;
double* pLammMassSub = nullptr;
double* pLammTridagWork2 = nullptr;

// The extra element lets the set be indexed from 1: 21 slots for entries 1 to 20.
double* ppMovingFrameSet[kMovingFrameSet + 1] = {};
double* pLammFEWork = nullptr;
double* ppReactingSystemSet[kReactingSystemArrays + 1] = {};
double* pReactQLower = nullptr;
double* pReactQDiag = nullptr;
double* pReactQUpper = nullptr;
double* ppAssociationSet[kAssociationArrays + 1] = {};
double* pLammConcDepWork = nullptr;

int bCosoluteArraysAllocated = 0;
int nCosoluteArraysSize = 0;
double* ppCosoluteSet[kCosoluteArrays + 1] = {};
double* ppCosoluteNonidealSet[kCosoluteNonidealArrays + 1] = {};
double* pCosoluteRadius = nullptr;

// ===== Solver object CLammIdeal and its worker threads (lamm_ideal*.cpp, lamm_threads.cpp) ===
std::uint8_t bLinearLammEquation = 0;
std::uint8_t bExternalLoadingCell = 0;
std::uint8_t bSpecialGeometry282 = 0;
std::uint8_t bElectrophoresis = 0;

// The start state of these globals and the release of what they own (platform/core/start_state.h).
[[maybe_unused]] static const bool kStartStateKept = platform::AddStartState(
    platform::Layer::Lamm,
    [](platform::StartState& s) {
#define LAMM_KEEP_OPTION(name, type, start, entry, form, change) s.keep(name);
      // The registration is the last definition in the file, so the variables above already hold
      // their start values when it runs.
      LAMM_OPTION_FIELDS(LAMM_KEEP_OPTION)
#undef LAMM_KEEP_OPTION
      s.keep(nLammThreads);
      s.keep(bDebugLammSolver, bDebugLammThreads, bContiGridActive, bW2tTimesByLsgs, nLammGrid,
             nLammArraysSize, nLammArraysAllocated, bTwoZoneStaticGrid, xUniformZoneEnd, xUniformZoneStep,
             bNonUniformStaticGrid, bBackDiffusionNegligible, bCosoluteArraysAllocated, nCosoluteArraysSize,
             bLinearLammEquation, bExternalLoadingCell, bSpecialGeometry282, bElectrophoresis);
    },
    [] {
      // The co-solute arrays have a size and an allocated flag of their own, so they are released
      // by a separate call.
      FreeLammArrays();
      FreeCosoluteArrays();
    });
