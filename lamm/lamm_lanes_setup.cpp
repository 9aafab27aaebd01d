#include "lamm/lamm_lanes_setup.h"

#include "lamm/globals.h"
#include "lamm/lamm_ideal.h"
#include "lamm/radial_grids.h"
#include "numerics/physical_constants.h"
#include "scandata/scan_header.h"

namespace {

// As the resolved grid of the solver object: at most this many passes of stretching bring the
// count within the grid size limits.
constexpr int kStretchPasses = 8;

// The part of CLammIdeal::SetupGrid that a species of a batch reaches (an ideal, diffusing,
// sedimenting species with the automatic grid size, no band loading and no speed schedule): the
// flags it sets and the scales of its resolved grid with their stretch, in the same order.  The
// grid counts of the retries are not set: a batch never retries on the species' object.
bool ResolvedGridScalesOnly(CLammIdeal& L) {
  const double s = L.CLxS, D = L.CLxD;
  L.CLbAdaptedGridWanted = false;
  L.CLbAdaptedGrid = false;
  if (L.CLbConcDepModel || L.CLbSpeedSchedule || !L.CLbAutoGridSize || L.CLbBandLoading || !(D > 0))
    return false;
  // Particles this elongated keep the meniscus in the system: the batch does not take them.
  if (L.CLxFrictionalRatio < 0.5f) return false;
  L.CLbNoMeniscusTruncation = false;
  L.CLbShutOffBackDiffusion = L.BackDiffusionNegligible(s, D);
  // The scales take the shut-off as found here; the test of extreme buoyancy below comes after.
  L.FillGridScales();
  L.CLbAdaptedGridWanted = L.CLbClaverie && L.CLbOptimizeGridSpacing && s != 0;
  const double mb = s * 1e-13 * (L.CLxTemperature + 273.15) * RGAS / D;
  if (mb < -1e7 && D < 1e-8 && s < -10) L.CLbShutOffBackDiffusion = true;
  if (!L.CLbAdaptedGridWanted) return false;
  ResolvedGridScales& g = L.CLxGridScales;
  g.stretch = 1;
  int n = BuildResolvedGrid(g, nullptr);
  for (int pass = 0; pass < kStretchPasses && (n > L.CLnMaxGrid || n < L.CLnMinGrid); ++pass) {
    g.stretch *= static_cast<double>(n) / (n > L.CLnMaxGrid ? L.CLnMaxGrid : L.CLnMinGrid);
    n = BuildResolvedGrid(g, nullptr);
  }
  // A grid of fewer than two points is no grid the engine would solve on.
  return n >= 2;
}

}  // namespace

bool PrepareLammLane(CLammIdeal& L) {
  if (SpecialGeometrySelected() || !L.CLbGeometryValid || !L.CLbOutputLoaded || !L.CLbModelSet ||
      !L.CLbDiscretizationLoaded || !L.CLbNonIdealityOK)
    return false;
  if (!(L.CLxS > 0) || !(L.CLxD > 0) || !(L.CLxC0 > 0)) return false;
  if (L.CLbRampOmega && L.CLbCheckAcceleration) {
    const double rate = L.CLpScanHeaders[L.CLpScanOrder[1]].dAccelRate;
    if (rate > 1e-4 && rate < 150) return false;
  }
  L.SetupAcceleration();
  L.ChooseEngine();
  L.LimitAccelStep();
  if (!L.CLbClaverie || L.CLbMovingHat) return false;
  return ResolvedGridScalesOnly(L);
}
