/*
 * Defines the shared solvent, particle and shape values with their start values, and sends
 * numerics failures to a batch hook or, if that does not take them, to an error box. During static
 * initialisation it registers two callbacks for the numerics layer: one lists the values of the
 * start state, the other calls FreeMofSTable. The table's two pointers are not in that list.
 */
#include "numerics/globals.h"

#include "numerics/mofs_table.h"
#include "platform/core/error_box.h"
#include "platform/core/start_state.h"

// Solvent and particle state.
float VBAR = 0.73f;
float VBAR20 = 0.73f;
float fBufferDensity = 1.0f;
float RELVISCOSITY = 1.0f;
float VBARRHO = 0.73f;
float HYDRATION = 0.3f;
float xTemperatureK = 293.15f;
float RT = static_cast<float>(RTOfKelvin(293.15));
float xFrictionalRatio = 1.2f;
int bFitFrictionalRatio = 0;

// Fixed mass relations.
double xSofMCoeffA = 0.0159;
double xSofMCoeffB = 0.47;
double xVbarMOffset = 1.04248;
double xVbarMIncrement = 0.01909;
int nVbarMScale = 8;

// Rigid rods.
double xRodMassPerLength = 0.0;
double xRodTargetS = 0.0;

// Worm-like chains.
float xWlcCrossSection = 23.0f;
float xWlcPersistenceLength = 36.0f;
float xWlcMonomerMw = 9000.0f;
float xWlcHydration = 0.4f;
float xWlcTargetS = 0.0f;
std::uint8_t bWlcBracketWarning = 0;

// Table path.
std::string szWormChainMofsFile;

// Failure hooks.
NumericsBatchFailureHook pfnNumericsBatchFailure = nullptr;
NumericsModelQuery pfnWormChainModelActive = nullptr;

void ReportNumericsFailure(int code, const char* message) {
  // The null test comes first because no hook is installed at start; a hook that returns false has
  // seen the failure, and the box still follows.
  if (pfnNumericsBatchFailure && pfnNumericsBatchFailure(code, message)) return;
  ErrorBox(message, 0);
}

std::uint8_t bMofSTableLoaded = 0;
int nMofSTable = 0;
double* pMofSTableS = nullptr;
double* pMofSTableM = nullptr;

// The start state of these globals and the release of what they own (platform/core/start_state.h).
[[maybe_unused]] static const bool kStartStateKept = platform::AddStartState(
    platform::Layer::Numerics,
    [](platform::StartState& s) {
      s.keep(VBAR, VBAR20, fBufferDensity, RELVISCOSITY, VBARRHO, HYDRATION, xTemperatureK, RT,
             xFrictionalRatio, bFitFrictionalRatio, xSofMCoeffA, xSofMCoeffB, xVbarMOffset, xVbarMIncrement,
             nVbarMScale, xRodMassPerLength, xRodTargetS, xWlcCrossSection, xWlcPersistenceLength,
             xWlcMonomerMw, xWlcHydration, xWlcTargetS, bWlcBracketWarning, szWormChainMofsFile,
             bMofSTableLoaded, nMofSTable);
    },
    [] { FreeMofSTable(); });
