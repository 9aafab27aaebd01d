// The per-point kernels of the c(s) model with a non-ideal discrete component: the preparation of
// each solution and the solution by the concentration-dependent solver of the chosen engine.

#include "distrib/nonideal_cs_kernels.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "distrib/globals.h"
#include "distrib/iso_concentration_table.h"
#include "distrib/kernels.h"
#include "fit/back_diffusion.h"
#include "fit/evaluation_steps.h"
#include "fit/global_path.h"
#include "fit/global_solver_entries.h"
#include "fit/globals.h"
#include "lamm/global_solver_grid.h"
#include "lamm/globals.h"
#include "lamm/lamm_live_view.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/conc_dep_moving_solver.h"
#include "lammsystems/conc_dep_rules.h"
#include "lammsystems/conc_dep_static_solver.h"
#include "lammsystems/ctot_table.h"
#include "lammsystems/global_output.h"
#include "lammsystems/globals.h"
#include "lammsystems/moving_frame_solver.h"
#include "numerics/globals.h"
#include "numerics/physics.h"
#include "platform/core/dialog_host.h"
#include "platform/core/interrupt.h"
#include "platform/core/sound_cues.h"
#include "platform/core/status_text.h"
#include "scandata/globals.h"
#include "scandata/scan_header.h"
#include "scandata/scan_set_view.h"

namespace {

void Tell(const char* caption, const char* text, platform::Icon icon = platform::Icon::None,
          bool owned = true) {
  if (SerialFitRun().bSerialFitRunning) return;
  platform::MessageBox(caption, text, icon, platform::Buttons::OK, owned);
}

void Status(double s, double D, int n) {
  if (FitRun().bFitInProgress) return;
  char text[200];
  std::snprintf(text, sizeof text,
                "solving Lamm equation for s = %.3f S (D=%1.3e cm^2/sec, M=%.0f), n=%d    ", s, D, xCurrentM,
                n);
  platform::ShowStatusText(10, 30, text);
}

// The engine by the normalised s at the first scan's speed.
void ChooseEngine(double s) {
  const bool optimized = bOptimizeGridSpacing && !bZoneCentrifugation && bAutoGridSize;
  double threshold = optimized ? xGridOptimizeLevel : xAutoAlgorithmThreshold;
  const double rpm = FirstScanHeader().fRpm * 3.3333333e-5;
  threshold /= rpm * rpm;
  if (std::fabs(s) < threshold)
    SelectStaticGrid();
  else
    SelectMovingFrame();
}

void SizeGrid(const GlobalSolverOptions& options, double s, double D) {
  // The concentration-dependent static solver has no grid truncation: it solves the whole cell,
  // the pile-up at the bottom included, however fast the species.  A grid made for a solution that
  // leaves the bottom out (back-diffusion shut off: the coarse optimized spacing) lets the last
  // points swing, the swing goes below zero and the solution ends in a discretization error.  So
  // back-diffusion is never shut off for its grid, and the grid is refined toward the bottom.
  LammEngineOptions grid = options;
  if (!options.movingFrame) grid.shutOffBackDiffusion = false;
  if (bAutoGridSize && !bDLSData && !bZoneCentrifugation && !bEquilibriumData)
    AutomaticGridSize(s, D, grid);
  else
    ResizeLammArrays(GlobalGrid().points, grid);
  bBackDiffusionNegligible = CanShutOffBackDiffusion(s, D, grid.shutOffBackDiffusion);
  if (!bBackDiffusionNegligible && !bZoneCentrifugation && s > 0 && !options.movingFrame) {
    // The equilibrium profile exp(sigma r^2) the species approaches: the grid resolves it at the
    // bottom.
    const double T = LastScanHeader().fTemperature + 273.15;
    const double omega = LastScanOmega();
    const double buoyantMass = s * 1e-13 * T * RGAS / D;
    RefineStaticGridTowardBottom(buoyantMass * omega * omega / ((2 * RGAS_EQUILIBRIUM) * T));
  }
}

void StartSolution(const LammOutputOptions& output) {
  for (int i = 1; i <= GlobalGrid().points; ++i) pLammConc[i] = 1.0;
  LammRun().bAccelerating = 0;
  LammRun().xPlateauRpm = LastScanHeader().fRpm;
  if (output.rampOmega && !bDLSData) {
    LammRun().bAccelerating = 1;
    LammRun().xAccelEndTime = FirstScanHeader().dAccelTime;
    LammRun().xAccelRate = FirstScanHeader().dAccelRate;
    LammRun().xAccelDt = 10;
    if (LammRun().xAccelEndTime < 10) {
      LammRun().xAccelEndTime = 0;
      LammRun().bAccelerating = 0;
    }
  }
  LammRun().xCurrentRpm = LoadedScans().Header(nScans).fRpm;
  LammRun().nLammIterations = 0;
  LammRun().xLammTime = 0;
  LammRun().iLammOutputScan = 1;
  LammRun().xLammOutputTime = ScanOutputTime(1, output);
  LammRun().xLammTargetTime = LammRun().xLammOutputTime;
  LammRun().bLammTargetTime = 1;
  bStopRequest = 0;
  LammRun().pLammOwnerWindow = GetLammLiveView();
  LammRun().xLammDt = LammRun().xInitialDt;
  xDtMaxRelIncrease = xFixedDt;
  xDtMinRelIncrease = 0.05 * xFixedDt;
  xDtTargetRelIncrease = 0.2 * xFixedDt;
  LammRun().nLammError = LammRun().nLammError2 = 0;
  LammRun().bLammRunning = 1;
}

void Solve(const GlobalSolverOptions& options) {
  if (options.movingFrame) {
    SolveLammConcDepMovingHat(options);
    UpdateMovingGridRadii();
  } else {
    SolveLammConcDepClaverie(options);
  }
}

void ReportErrors() {
  if (LammRun().nLammError2) {
    PlayErrorSound();
    Tell("ERROR in simulation", "discretization error");
  }
  if (LammRun().nLammError) {
    PlayErrorSound();
    Tell("ERROR in simulation", "singular tridiagonal matrix!");
  }
}

// The solver's per-step output stores each scan's profile as the current point's kernel, with the
// data kind of the kernels; the rule of the solvers reads the model from the query.  Both are put
// back afterwards.
class KernelRouting {
 public:
  explicit KernelRouting(const LammOutputOptions& output) {
    LammGlobalOutputTargets targets;
    targets.route = LammProfileRoute::kKernel;
    targets.storeKernel = [output](int scan, const double* r, const double* c, int n) {
      StoreKernelFromProfile(scan, r, c, n, output);
    };
    targets.updateMovingGridRadii = UpdateMovingGridRadii;
    previous_ = SetLammGlobalOutputTargets(std::move(targets));
    query_ = SetCsNonidealDiscreteQuery([] { return true; });
  }
  ~KernelRouting() {
    SetLammGlobalOutputTargets(std::move(previous_));
    SetCsNonidealDiscreteQuery(std::move(query_));
  }
  KernelRouting(const KernelRouting&) = delete;
  KernelRouting& operator=(const KernelRouting&) = delete;

 private:
  LammGlobalOutputTargets previous_;
  ModelQuery query_;
};

}  // namespace

int NonidealCsKernels(int N, const double* s, const double* D) {
  return NonidealCsKernels(N, s, D, StoredLammOutputOptions());
}

int NonidealCsKernels(int N, const double* s, const double* D, const LammOutputOptions& output) {
  if (bInhomogeneousSolvent && !bCompressibleSolvent) {
    Tell("", "nonideal c(s) model not implemented yet for inhomogeneous solvent", platform::Icon::Warning,
         false);
    FitRun().bAbortFit = 1;
    return kNonidealKernelsRefused;
  }
  // A scan set that came without a grid set-up (synthetic data) has its table built here.
  if (!IsoConcTable().bCtotTableAllocated) BuildIsoConcentrationTable();
  if (!IsoConcTable().bCtotTableAllocated) {
    Tell("ERROR",
         "the total concentration table of the non-ideal discrete component could not be made, increase "
         "memory or take fewer scans");
    return kNonidealKernelsRefused;
  }
  KernelRouting routing(output);
  int status = kNonidealKernelsDone;
  for (int i = 1; i <= N; ++i) {
    nCurrentKernel = i;
    if (i == 1 && bBufferSedCorrection) {
      // With the buffer mismatch the first point is the buffer: its kernel is the buffer's signal.
      if (bFitBufferSignal) xBufSignal = 1.0;
      RunEntry(GetGlobalSolverEntries().simulateBufferGradient, output, "SimulateBufferGradient");
      if (bStopRequest) {
        status = kNonidealKernelsStopped;
        break;
      }
      continue;
    }
    LammRun().xCurrentS = s[i];
    LammRun().xCurrentD = D[i];
    Status(s[i], D[i], GlobalGrid().points);
    ChooseEngine(s[i]);
    // One solution of this point on the engine chosen; false (with the status) when its arrays
    // could not be made or a stop came.  The solvers take the point as the non-ideal discrete
    // component (the query of KernelRouting), not as the non-ideal single-species model.
    const auto solvePoint = [&]() {
      GlobalSolverOptions options = StoredGlobalSolverOptions();
      options.output = output;
      options.species.single = false;
      options.species.s1 = static_cast<float>(s[i]);
      options.species.D1 = static_cast<float>(D[i]);
      SizeGrid(options, s[i], D[i]);
      Status(s[i], D[i], GlobalGrid().points);
      if (!nLammArraysAllocated) {
        status = kNonidealKernelsRefused;
        return false;
      }
      StartSolution(output);
      Solve(options);
      LammRun().bLammRunning = 0;
      if (bStopRequest) {
        status = kNonidealKernelsStopped;
        return false;
      }
      return true;
    };
    if (!solvePoint()) break;
    if ((LammRun().nLammError || LammRun().nLammError2) && !MovingFrameSelected()) {
      // The static grid could not carry this point through (a species that has long left the
      // meniscus and piles up at the bottom swings below zero there): the moving frame, whose
      // grid follows the sedimentation, solves it again and overwrites every scan's kernel row.
      SelectMovingFrame();
      if (!solvePoint()) break;
    }
    ReportErrors();
    LammRun().pLammOwnerWindow = nullptr;
  }
  LammRun().pLammOwnerWindow = nullptr;
  return status;
}
