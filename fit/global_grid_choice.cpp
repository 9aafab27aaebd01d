// The engine and the grid size of the global solvers per species: the automatic choice between
// the static grid and the moving frame by the normalised s, and the automatic grid size from the
// diffusional spread of the boundary where the fitted data begin.

#include <cmath>

#include "fit/back_diffusion.h"
#include "fit/global_path.h"
#include "fit/globals.h"
#include "lamm/global_solver_grid.h"
#include "lamm/globals.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "numerics/hydrodynamics.h"
#include "numerics/physics.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

bool MovingFrameSelected() { return bMovingHatAlgorithm != 0; }

// Nothing happens when both flags already show the static engine, so a fixed time step stays on; a
// real change turns it off and makes the arrays anew.
void SelectStaticGrid() {
  if (!bMovingHatAlgorithm && bClaverieAlgorithm) return;
  bMovingHatAlgorithm = 0;
  bClaverieAlgorithm = 1;
  bFixedDt = 0;
  ResizeLammArrays(GlobalGrid().points);
}

void SelectMovingFrame() {
  if (bMovingHatAlgorithm && !bClaverieAlgorithm) return;
  bMovingHatAlgorithm = 1;
  bClaverieAlgorithm = 0;
  bAutoSGrid = 1;
  ResizeLammArrays(GlobalGrid().points);
}

// The limit falls with the square of the speed, so s is judged by its sedimentation rate: at 60000
// rpm it is a quarter of the level, at 30000 rpm the level itself.
double EngineThreshold(const ScanSetView& scans, bool optimizedVariant) {
  const double rpm = LastScanHeader(scans).fRpm;
  const double level = optimizedVariant ? xGridOptimizeLevel : xAutoAlgorithmThreshold;
  return level / ((rpm / 30000) * (rpm / 30000));
}

void ChooseEngineAutomatically(const ScanSetView& scans, double s) {
  const double threshold =
      EngineThreshold(scans, bOptimizeGridSpacing && bAutoGridSize && !bZoneCentrifugation);
  // The sign is dropped, so floating species choose like sedimenting ones; a value exactly at the
  // threshold keeps the present engine.
  const double a = std::fabs(s);
  if (a < threshold)
    SelectStaticGrid();
  else if (a > threshold)
    SelectMovingFrame();
}

void SizeGridForComponent(const ScanSetView& scans, int c, double s, double D) {
  if (bAutoGridSize && !bDLSData && !bZoneCentrifugation && !bEquilibriumData && pMorD[c] > 0)
    AutomaticGridSize(scans, s, D);
  else
    ResizeLammArrays(nGridSize);
}

void LimitAccelerationStep(const ScanSetView& scans, double s) {
  if (std::fabs(s) > EngineThreshold(scans, bOptimizeGridSpacing && bAutoGridSize)) LammRun().xAccelDt = 1;
}

int ClampGridSize(double x, int upper) {
  const double lower = nGridLowerLimit;
  // The negated test also sends NaN to the lower limit, and both limits are checked before the
  // cast, which therefore only sees values an int can hold.
  if (!(x >= lower)) return nGridLowerLimit;
  if (x > upper) return upper;
  return static_cast<int>(std::floor(x));
}

void AutomaticGridSize(const ScanSetView& scans, double s, double D) {
  AutomaticGridSize(scans, s, D, StoredLammEngineOptions());
}

void AutomaticGridSize(double s, double D, const LammEngineOptions& options) {
  AutomaticGridSize(LoadedScans(), s, D, options);
}

void AutomaticGridSize(const ScanSetView& scans, double s, double D, const LammEngineOptions& options) {
  const double m = Meniscus, b = Bottom;
  const float mass = MFromSD(static_cast<float>(s), static_cast<float>(D), xTemperatureK - 273.15f);
  const float f0 = F0FromM(mass, VBAR);
  // An f0 that is not positive gives 0, which leads into the fallback with the set grid size
  // below.
  DiscreteEval().xCurrentFf0 =
      f0 > 0 ? FrictionFromMS(mass, static_cast<float>(s), VBAR, fBufferDensity) / f0 : 0.0f;
  if (DiscreteEval().xCurrentFf0 < 0.5f) {
    // A frictional ratio no particle has: the automatic size would rest on nonsense.
    bBackDiffusionNegligible = 0;
    LammRun().bSuppressTruncation = 1;
    nLammGrid = nGridSize;
    ResizeLammArrays(GlobalGrid().points, options);
    return;
  }
  LammRun().bSuppressTruncation = 0;
  bBackDiffusionNegligible = CanShutOffBackDiffusion(scans, s, D, options.shutOffBackDiffusion);

  const double omega = LastScanOmega(scans);
  const double sOmega2 = std::fabs(s) * 1e-13 * omega * omega;
  double r1 = scans.HasFitRange() && scans.HasRadius() ? scans.Radius(1)[scans.FitFirst(1)] : m;
  // At least 0.001 cm of travel keeps the time below from becoming zero when the fit starts at the
  // meniscus.
  if (r1 < m + 0.001) r1 = m + 0.001;
  const double a = FirstScanHeader(scans).dAccelRate * 2 * PI / 60;
  const double ta = FirstScanHeader(scans).dAccelTime;
  // During the ramp omega is a*t, so the integral of s*omega^2*m over time gives s*a^2*ta^3*m/3,
  // with the radius held at the meniscus.
  const double rampTravel = std::fabs(s) * 1e-13 * a * a * ta * ta * ta * m / 3;
  // The time at which the boundary reaches the first fitted radius, the ramp included.
  const double T =
      r1 - m > rampTravel ? (r1 - rampTravel - m) / (sOmega2 * r1) + ta : (r1 - m) / (sOmega2 * r1);
  double length = std::sqrt(D * T);
  // The floor also catches NaN and bounds the point count, which divides by this length.
  if (!(length >= 0.001)) length = 0.001;
  DiscreteEval().xDiffusionLength = static_cast<float>(length);
  const double h = length / xMaxDcPerC;
  // With 6.0 to 7.2 cm, a length of 0.05 cm and xMaxDcPerC 10, h is 0.005 cm and the static grid
  // gets about 240 points.
  const double staticPoints = std::floor((b - m) * xMaxDcPerC / length);
  DiscreteEval().xStaticGridPoints = static_cast<float>(staticPoints);
  DiscreteEval().xFirstFitRadius = static_cast<float>(r1);

  // The moving grid: the fewest points whose first interior step stays within the target spacing.
  double N = staticPoints;
  const double ratio = b / m;
  // The spacing grows with the radius and widens as points are removed, so the count falls from
  // the static size until the step exceeds h, then goes back by one. In the example above 219
  // points give 0.00502 cm, too wide, so 220 remain, if the lower limit allows.
  while (nGridLowerLimit < N && N > 1) {
    const double spacing = m * (std::pow(ratio, 1.5 / (N - 1)) - std::pow(ratio, 0.5 / (N - 1)));
    if (spacing > h) {
      N += 1;
      break;
    }
    N -= 1;
  }
  // Both sizes are stored whichever engine runs, because RetryFailedSolution changes to the other
  // engine and back.
  DiscreteEval().xMovingGridPoints = static_cast<float>(N);

  nLammGrid = ClampGridSize(options.movingFrame ? N : staticPoints, nGridUpperLimit);
  // Adapting the static spacing relies on the back-diffusion flag set above for this same species.
  if (!options.movingFrame && bOptimizeGridSpacing && bBackDiffusionNegligible && !bZoneCentrifugation)
    AdaptStaticGridSize(static_cast<float>(r1), options);
  else
    ResizeLammArrays(GlobalGrid().points, options);
}
