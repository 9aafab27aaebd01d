#include "distrib/kernels.h"

#include <functional>
#include <vector>

#include "distrib/globals.h"
#include "distrib/kernel_reuse.h"
#include "distrib/neq_assembly.h"
#include "distrib/normal_equations.h"
#include "fit/detection_transforms.h"
#include "fit/evaluation_steps.h"
#include "fit/global_solver_entries.h"
#include "fit/globals.h"
#include "fit/solver_object_setup.h"
#include "lamm/globals.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_lanes.h"
#include "lamm/lamm_numerical_options.h"
#include "lamm/lamm_threads.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "numerics/interpolation.h"
#include "platform/core/debug_log.h"
#include "platform/core/interrupt.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"
#include "speedprofile/rotor_speed_profile.h"

namespace {

// The template of the list: the species' own values come from the list, the rest from the model
// state, in the calling order of the solver object.
void LoadTemplate(CLammIdeal& L, double s1, double D1, bool fitEvaluation, const LammOutputOptions& output) {
  L.SetModelIdeal();
  L.LoadSpeciesAndGeometry(s1, D1, Meniscus, Bottom, 1.0, FitLeftLim, FitRightLim);
  if (!bCheckRotorAcceleration) L.SkipAccelerationCheck();
  LoadSignalCorrections(L);
  LammOutputTargets targets = LammOutputTargetsFromGlobals();
  targets.CLbAbsorbanceOptics = output.absorbanceOptics;
  // The status lines show the list's progress; a live profile of every scan of every grid species
  // over the data would hold the Run up many times longer than the solutions take.
  targets.CLpLivePlot = nullptr;
  targets.CLppOutput = ppMCDKernel[1];
  targets.CLpCommonRadius = pGridRadius;
  targets.CLnCommonRadius = nGridPoints;
  targets.CLbInFit = FitRun().bFitInProgress != 0;
  targets.CLbInDistributionSimplex = fitEvaluation;
  L.LoadOutput(targets);
  LammNumericalOptions numerical = LammNumericalOptionsFromGlobals();
  numerical.CLbRampOmega = output.rampOmega;
  L.LoadDiscretization(numerical);
  if (bZoneCentrifugation) L.LoadBandLoading(true, xZoneParam, bZoneComplement != 0);
  if (bSedTimeOffset) L.LoadStartTime(xSimStartTime);
  if (bVariableSpeed && pRotorSpeedProfile) L.LoadRotorSpeedProfile(*pRotorSpeedProfile);
  LoadModelSolvent(L);
  LoadScanStartRadius(L, output);
}

// Kernel radii: the common grid, or the first scan's radii for synthetic data.
const float* KernelRadii(int* count) {
  const ScanSetView scans = LoadedScans();
  if (bSyntheticDistribution && nScans >= 1 && scans.HasRadius() && scans.HasPoints()) {
    *count = scans.Points(1);
    return scans.Radius(1);
  }
  *count = nGridPoints;
  return pGridRadius;
}

float* KernelRow(int scan) {
  if (!ppMCDKernel || nCurrentKernel < 1 || nCurrentKernel > nKernelBlockRows || scan < 1 ||
      scan > nKernelBlockScans)
    return nullptr;
  return ppMCDKernel[nCurrentKernel][scan];
}

}  // namespace

int RunSVContiSedList(int N, double* s, double* D, double* vbar, bool meansAhead) {
  KernelListOptions options;
  options.meansAhead = meansAhead;
  options.fitEvaluation = bInContiSimplex != 0;
  options.lammThreads = nLammThreads;
  options.output = StoredLammOutputOptions();
  return RunSVContiSedList(N, s, D, vbar, options);
}

int RunSVContiSedList(int N, double* s, double* D, double* vbar, const KernelListOptions& options) {
  const bool meansAhead = options.meansAhead;
  WriteDebugLog("\nEnter RunSVContiSedList");
  if (N < 1 || !ppMCDKernel || N > nKernelBlockRows || nScans < 1 || nScans > nKernelBlockScans ||
      nGridPoints < 1 || nGridPoints > nKernelBlockRadii || !pGridRadius || !s || !D)
    return -1;
  std::vector<double> uniformVbar;
  if (!vbar) {
    uniformVbar.assign(static_cast<std::size_t>(N) + 1, VBAR);
    vbar = uniformVbar.data();
  }
  std::vector<int> failed(static_cast<std::size_t>(N) + 1, 0);
  int code = 0;
  DisarmKernelMeansAhead();
  // A continuous fit that returns to a point it has evaluated finds its kernels kept.
  if (!ReuseKernels(N, s, D, vbar)) {
    {
      CLammIdeal tmpl;
      LoadTemplate(tmpl, s[1], D[1], options.fitEvaluation, options.output);
      // The buffer's kernel changes after the list, and the time course sums a range of scans.
      const bool ahead = meansAhead && !bBufferSedCorrection && !bDLSIRhTimeCourse &&
                         ArmKernelMeansAhead(SelectedNoiseModel());
      const std::function<void(int)> taken = KernelMeansAhead;
      LammJobList list = LammJobListOf(N, s, D, vbar, ppMCDKernel, pGridRadius, nGridPoints);
      list.threads = options.lammThreads;
      list.failedSpecies = failed.data();
      list.speciesDone = ahead ? &taken : nullptr;
      // Neighbouring grid species solved side by side where the options allow it.
      code = LammLanesServe(tmpl) ? CLRunLanesList(&tmpl, list) : CLRunMTList(&tmpl, list);
      if (code != 0 || bStopRequest) DisarmKernelMeansAhead();
      WriteDebugLog(" --> done with sims");
    }
    NoteKernelsSolved(code == 0 && !bStopRequest);
  }
  WriteDebugLog(" --> pLammSolutions deleted");
  // A failed solution may have left part of a profile: its kernel is no kernel at all.
  for (int i = 1; i <= N; ++i) {
    if (!failed[i]) continue;
    for (int j = 1; j <= nScans; ++j)
      for (int r = 0; r <= nGridPoints; ++r) ppMCDKernel[i][j][r] = 0;
  }
  // The buffer mismatch: grid point 1 is the buffer, its kernel the buffer's signal.
  if (bBufferSedCorrection && code == 0) {
    nCurrentKernel = 1;
    if (bFitBufferSignal) xBufSignal = 1.0;
    RunEntry(GetGlobalSolverEntries().simulateBufferGradient, options.output, "SimulateBufferGradient");
  }
  WriteDebugLog(" --> OUT");
  return code;
}

namespace {

// The kernel row of scan `scan` of grid point nCurrentKernel and its radii, or false when there is
// none (no block, indices outside it, radii the block cannot hold).
bool TargetRow(int scan, float** row, const float** radii, int* m) {
  *row = KernelRow(scan);
  *radii = KernelRadii(m);
  return *row && *radii && *m >= 1 && *m <= nKernelBlockRadii;
}

}  // namespace

void StoreKernelFromProfile(int scan, const double* r, const double* c, int count) {
  StoreKernelFromProfile(scan, r, c, count, StoredLammOutputOptions());
}

void StoreKernelFromProfile(int scan, const double* r, const double* c, int count,
                            const LammOutputOptions& output) {
  float* row;
  const float* radii;
  int m = 0;
  if (!TargetRow(scan, &row, &radii, &m)) return;
  InterpolateCurveFD(m, radii, row, count, r, c);
  if (output.absorbanceOptics && !bIntensityData && bSimulateRadialResolution)
    AverageOverRadialResolution(m, xRadialConvolutionRange, radii, row);
}

void AddProfileToKernel(int scan, const double* r, const double* c, int count) {
  float* row;
  const float* radii;
  int m = 0;
  if (TargetRow(scan, &row, &radii, &m)) AddInterpolatedCurveFD(m, radii, row, count, r, c);
}
