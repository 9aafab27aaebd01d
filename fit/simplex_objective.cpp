/*
 * Turns a packed vector of floating parameters into one rmsd, and supplies the start simplex and
 * coordinate limits for the searches that minimize it. A trial's coordinates pass through clamps
 * into pFitParams and the model globals; the Lamm grid is rebuilt if an end of the column moved,
 * the model is run and the rmsd taken. The clamps change the model and not the coordinate, so the
 * limits repeat some of them for the searches. The state is global: an evaluation leaves the model
 * at its trial point.
 */
#include "fit/simplex_objective.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "fit/discrete_evaluation.h"
#include "fit/engine_entries.h"
#include "fit/evaluation_steps.h"
#include "fit/floating_parameters.h"
#include "fit/globals.h"
#include "fit/nelder_mead.h"
#include "fit/rmsd.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/globals.h"
#include "numerics/random.h"
#include "platform/core/debug_log.h"
#include "platform/core/interrupt.h"
#include "platform/core/status_text.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

namespace {

bool SelfAssociation() { return SelfAssociationModel(); }

float NonNegative(float v) { return v < 0 ? 0.0f : v; }

// The value the model takes for fit-vector entry e from its coordinate c.
float EntryValue(int e, float c) {
  if (e <= 4) {
    if (bDiscreteSpecies) return bEquilibriumData ? c : NonNegative(c);
    if (SelfAssociation()) return e == 3 ? c : NonNegative(c);
    return c;
  }
  if (e <= 8) return c;
  if (e <= 12) return bNonidealSingle ? c : NonNegative(c);
  switch (e) {
    case 13:
      // std::clamp needs a lower limit that is not above the upper one, so the max covers reversed
      // bounds: with 6.0 and 5.9 every coordinate gives 6.0.
      return std::clamp(c, MINMENISCUS, std::max(MINMENISCUS, MAXMENISCUS));
    case 14:
      return bElectrophoresis ? c : std::clamp(c, MINBOTTOM, std::max(MINBOTTOM, MAXBOTTOM));
    case 16:
    case 17:
    case 18:
    case 19:
    case 23:
    case 25:
    case 27:
    case 29:
    case 31:
    case 33:
      return NonNegative(c);
    case 26:
    case 30:
    case 34:
      return std::clamp(c, 0.0f, 1.0f);
    default:
      return c;
  }
}

// Stores the clamped value and copies it to the global that belongs to the entry, if it has one.
// Entries must arrive in ascending order, because with electrophoresis entry 14 is measured from
// the Meniscus that entry 13 has just set: Meniscus 6.1 and a bottom of 7.2 give a length of 1.1.
void TakeEntry(int e, float c) {
  const float v = EntryValue(e, c);
  pFitParams[e] = v;
  switch (e) {
    case 13:
      Meniscus = v;
      if (bElectrophoresis) Bottom = Meniscus + xElectrophoresisLength;
      break;
    case 14:
      if (bElectrophoresis) {
        // The vector holds the bottom; in electrophoresis the column length is what varies.
        xElectrophoresisLength = v - Meniscus;
        Bottom = Meniscus + xElectrophoresisLength;
      } else {
        Bottom = v;
      }
      break;
    case 15:
      xBaseline = v;
      break;
    case 20:
      xLog10Ks = v;
      break;
    case 21:
      xLog10Kd = v;
      break;
    case 23:
      xZoneParam = v;
      break;
    case 24:
      xSimStartTime = v;
      break;
    default:
      if (e >= 25) ExtraParams[e].x = v;
      break;
  }
}

// Has to run after the coordinates are taken, since it reads the new entry 1: 0.5 gives 1 and 2
// for 1-2-4, and 2 and 4 for 1-4-8.
void DeriveOligomerEntries() {
  if (bMonomer124) {
    pFitParams[2] = 2 * pFitParams[1];
    pFitParams[12] = 4 * pFitParams[1];
  } else if (bMonomer148) {
    pFitParams[2] = 4 * pFitParams[1];
    pFitParams[12] = 8 * pFitParams[1];
  }
}

// A key or bStopRequest becomes bAbortFit: the next evaluations return 1e10 at once.
void TakeStopRequest() {
  if (KeyWasPressed()) bStopRequest = 1;
  if (bStopRequest) {
    bStopRequest = 0;
    FitRun().bAbortFit = 1;
  }
}

void ShowEvaluationStatus() {
  char text[96];
  if (bMarquardtLevenberg)
    std::snprintf(text, sizeof text, "sim #%d, ML step #%d, step #%d   ", FitRun().nSimCount,
                  FitRun().nFitStepCount, FitRun().nFitEvalCount);
  else if (bSimulatedAnnealing)
    std::snprintf(text, sizeof text, "sim #%d, SA step #%d, step#%d, T=%.3f     ", FitRun().nSimCount,
                  FitRun().nFitStepCount, FitRun().nFitEvalCount,
                  static_cast<double>(FitRun().xSATemperature));
  else
    std::snprintf(text, sizeof text, "s%d, step #%d    ", FitRun().nFitStepCount, FitRun().nFitEvalCount);
  platform::ShowStatusText(10, 30, text);
}

}  // namespace

float SimplexSim(float* v) {
  WriteDebugLog("\nEnter SimplexSim");
  if (FitRun().bAbortFit) return 1e10f;
  // A memo of 0 means that no grid has been built for this fit yet. Filling it before the trial is
  // taken lets the comparison further down notice a meniscus or bottom that this very trial moves.
  if (FitRun().xGridMemoMeniscus == 0) {
    BuildLammGrid();
    FitRun().xGridMemoMeniscus = pFitParams[13];
  }
  if (FitRun().xGridMemoBottom == 0) {
    BuildLammGrid();
    FitRun().xGridMemoBottom = pFitParams[14];
  }
  const int n = PackFloatingParameters(0, nullptr);
  // The extra parameters occupy the first k coordinates and the floating entries follow in
  // ascending order, so k must advance once for each floating entry and for no other.
  int k = TakeExtraParametersForEvaluation(v, n);
  for (int e = 1; e <= nFitParams && k < n; ++e)
    if (pbFitParams[e]) TakeEntry(e, v[++k]);
  DeriveOligomerEntries();
  if (Meniscus != FitRun().xGridMemoMeniscus || Bottom != FitRun().xGridMemoBottom) {
    BuildLammGrid();
    FitRun().xGridMemoMeniscus = Meniscus;
    FitRun().xGridMemoBottom = Bottom;
  }
  FitRun().nFitEvalCount += 1;
  FitRun().nSimCount += 1;
  // Refused before any solution starts: the simplex and the annealing turn away from it.  A key
  // or a stop request still ends the fit, however many trials in a row are refused.
  if (TrialOutsideDomain()) {
    WriteDebugLog(" --> SimplexSim outside the model's domain");
    TakeStopRequest();
    return kOutsideDomainObjective;
  }
  ShowEvaluationStatus();
  if (pfnRunDiscreteSed)
    pfnRunDiscreteSed();
  else
    RunDiscreteSed();
  TakeStopRequest();
  const float r = CalculateRmsd();
  WriteDebugLog(" --> SimplexSim DONE");
  return r;
}

namespace {

// A coordinate drawn again around vertex 1 with a relative and an absolute spread.
float Redrawn(float v1, float absolute) { return v1 + gasdev(xSimplexRandomization * v1) + gasdev(absolute); }

// The tests are not exclusive, and a later one replaces what an earlier one set. Redraws start
// from v1, the value in vertex 1, and discard the deviate that c already carries.
void ApplyStartRules(int e, float v1, float& c) {
  if (e <= 2 && SelfAssociation()) {
    c = NonNegative(c);
  } else if (e <= 4 && !SelfAssociation()) {
    if (!bEquilibriumData) c = NonNegative(c);
  } else if (e >= 9 && e <= 12) {
    c = bNonidealSingle ? Redrawn(v1, 0.3f * xSimplexRandomization) : NonNegative(c);
  }
  if ((e == 3 || e == 7) && (bMonomer124 || bMonomer148)) c = Redrawn(v1, 0.3f * xSimplexRandomization);
  if (e >= 16 && e <= 19) c = NonNegative(c);
  if (e == 13)
    c = FoldIntoBounds(v1 + gasdev((MAXMENISCUS - MINMENISCUS) / 3), MINMENISCUS,
                       std::max(MINMENISCUS, MAXMENISCUS));
  if (e == 14)
    c = FoldIntoBounds(v1 + gasdev((MAXBOTTOM - MINBOTTOM) / 3), MINBOTTOM, std::max(MINBOTTOM, MAXBOTTOM));
  // The absolute part matters for a value at or near 0, where the relative spread vanishes and the
  // vertices would all coincide in this coordinate.
  if (e == 15 || e == 22) c = Redrawn(v1, 0.3f * xSimplexRandomization);
  if (e == 23) c = NonNegative(c);
  if (e == 24) c = v1 + gasdev(v1) + gasdev(100);
  if (e == 25 || e == 27 || e == 29 || e == 31 || e == 33) c = NonNegative(c);
  if (e == 26 || e == 30 || e == 34) c = std::clamp(c, 0.0f, 1.0f);
}

}  // namespace

void MakeInitialSimplex(int n, float** p, const float* spread) {
  for (int i = 1; i <= n; ++i) {
    float sd = xSimplexRandomization * p[1][i];
    // A value of 5 with a randomization of 0.01 gives 0.05; a spread of 0.4 from the run before
    // replaces it.
    if (spread && spread[i] > std::fabs(sd)) sd = spread[i];
    for (int j = 2; j <= n + 1; ++j) p[j][i] = p[1][i] + gasdev(sd);
  }
  if (!pbFitParams) return;
  for (int e = 1; e <= nFitParams; ++e) {
    const int pos = PackedPositionOfEntry(e);
    if (pos < 1 || pos > n) continue;
    for (int j = 2; j <= n + 1; ++j) ApplyStartRules(e, p[1][pos], p[j][pos]);
  }
}

SimplexCoordinateBounds FloatingCoordinateBounds(int n) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  SimplexCoordinateBounds b;
  b.low.assign(n + 1, -kInf);
  b.high.assign(n + 1, kInf);
  if (!pbFitParams) return b;
  auto bound = [&](int e, float low, float high) {
    const int pos = PackedPositionOfEntry(e);
    if (pos < 1 || pos > n) return;
    b.low[pos] = low;
    b.high[pos] = std::max(low, high);
  };
  bound(13, MINMENISCUS, MAXMENISCUS);
  if (!bElectrophoresis) bound(14, MINBOTTOM, MAXBOTTOM);
  for (int e : {26, 30, 34}) bound(e, 0.0f, 1.0f);
  return b;
}

// A shift of 0.002 is only about 0.03 percent of a meniscus near 6, but 1 percent of bounds that
// are 0.2 wide.
float RestartTestScale(int e) {
  if (e == 13 && MAXMENISCUS > MINMENISCUS) return MAXMENISCUS - MINMENISCUS;
  if (e == 14 && !bElectrophoresis && MAXBOTTOM > MINBOTTOM) return MAXBOTTOM - MINBOTTOM;
  return 0;
}

SimplexCoordinateBounds AnnealingCoordinateBounds(int n) {
  const ScanSetView scans = LoadedScans();
  SimplexCoordinateBounds b = FloatingCoordinateBounds(n);
  if (!pbFitParams || !bDiscreteSpecies || bEquilibriumData) return b;
  double sMax = std::numeric_limits<float>::infinity();
  if (nScans > 0 && scans.HasHeaders() && scans.HasOrder() && Meniscus > 0 && Bottom > Meniscus) {
    const double w2t = scans.W2t(scans.ByTime(1));
    // ln(7.2 / 6.0) is 0.182; divided by an omega^2 t of 1e10 it gives 1.82e-11 s, which 1e13
    // turns into 182 S. Without a usable scan or column sMax stays infinite, and s is limited only
    // from below.
    if (w2t > 0) sMax = std::log(static_cast<double>(Bottom) / Meniscus) / w2t * 1e13;
  }
  for (int e = 1; e <= 8; ++e) {
    const int pos = PackedPositionOfEntry(e);
    if (pos < 1 || pos > n) continue;
    b.low[pos] = 0;
    b.high[pos] = e >= 5 ? static_cast<float>(sMax) : (bFitMAndS ? 1e9f : 1000.0f);
  }
  return b;
}
