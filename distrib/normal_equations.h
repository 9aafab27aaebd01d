#pragma once
// Normal equations of a continuous distribution with the systematic noise eliminated.
//
// The data y(j, r) (ppGridSignal, scans j = 1..S, common-grid radii r in the fit range F =
// nGridFitFirst..nGridFitLast, M radii) are fitted by sum_i x_i K_i(j, r) (ppMCDKernel) plus the
// noise of the chosen model: a fixed baseline (none), one common baseline, a time-invariant
// profile t(r) (TI), a radially invariant offset per scan u(j) (RI), or both.  The noise is
// eliminated by centring the data and the kernels with their means over the scans and/or radii;
// the centred system
//   A[i][l] = sum_j sum_r K~_i K~_l,   b[i] = sum_j sum_r K~_i y~,   yy = sum_j sum_r y~^2
// then holds everything the solvers need: chi^2(x) = yy - 2 x.b + x'Ax.  The means stay in the
// normal-equation block for the noise and fitted curves (fitted_curves.h).
//
// The centred values are formed in double as they are used: the loaded data and the kernels are
// only read (a shared grid is the loaded scans themselves).  The assembly works on tiles of A
// (neq_assembly.h): each element is summed scan by scan in the same order whatever the number of
// threads, so the threaded and single-thread builders give bit-identical systems.
//
// Outputs (kernel_storage.h): A (ppNeqMatrix, both triangles), b (pNeqRhs), yy (xSumSqData), the
// means, xSumData, xNDataValues, xDataMean; the fixed-component form also bMCDFirstFixed and
// xMCDFirstFixedValue.  n = ContiKernelCount().  A stop request (bStopRequest, or a key seen by
// the GUI thread) ends the assembly early: the system is then incomplete and the run ends.
//
// Thread: GUI thread (the builders start and join their workers).

// The noise models of the assembly.
enum class NoiseModel { None, Baseline, TI, RI, TIRI, TIRIFixedFirst, BaselineScanRange };

// Single-thread builders (the work runs on the GUI thread, which keeps processing its events).
void BuildNormalEquations();          // none: y - xBaseline against K
void BuildNormalEquationsBaseline();  // one common baseline
void BuildNormalEquationsTI();        // time-invariant noise
void BuildNormalEquationsRI();        // radially invariant noise
void BuildNormalEquationsTIRI();      // both
// Both, with grid point 1 a component of fixed signal v whose kernel already carries that signal:
// the data y - K_1 are fitted by grid points 2..n, variable i being grid point i + 1 (an
// (n - 1) x (n - 1) system; row and column n and b_n stay 0).  Sets bMCDFirstFixed = 1 and
// xMCDFirstFixedValue = v.
void BuildNormalEquationsTIRIFixedConc(double v);
// One common baseline over the scans nContiFirstScan..nContiLastScan (light-scattering time course).
void BuildNormalEquationsBaselineScanRange();
// The model of the noise options (TI and RI before the baseline option) on nThreads workers.
void BuildNormalEquationsMT();

// The noise options and workers of an assembly: a value its caller fills once (NeqSettingsFromGlobals,
// or a Run's ContiRunSettings::noise) and the selection reads instead of the stored state.
struct NeqSettings {
  bool timeInvariantNoise = false;    // blocalFitTimeIndepNoise
  bool radialInvariantNoise = false;  // blocalFitRINoise
  bool baseline = false;              // blocalAutoVaryBaseline
  int threads = 0;  // workers of the assembly; 0: on the calling thread (bMultiThreading off)
};
NeqSettings NeqSettingsFromGlobals();

// The noise model the options select: TI and RI -> TIRI; TI; RI; baseline -> Baseline; otherwise
// None.  The form without settings reads the stored options.
NoiseModel SelectedNoiseModel(const NeqSettings& settings);
NoiseModel SelectedNoiseModel();

// The selection of the distribution run: the time course's scan-range builder; the buffer
// mismatch with a fixed buffer signal (TI+RI form, or the message "buffer mismatch with fixed
// concentration not implemented in c(s) for this noise model\n(need RI+TI noise)", caption "ERROR",
// and no system); otherwise bMCDFirstFixed = 0 and the threaded builder (settings.threads > 0) or
// the single-thread builder of the options.  With bExportMatrices (not for the time course) the system
// is then exported.  False when no system was built (the run ends).
bool BuildSelectedNormalEquations(const NeqSettings& settings);
bool BuildSelectedNormalEquations();  // of NeqSettingsFromGlobals()

// Progress of an assembly (fraction 0..1): nothing while a fit runs; otherwise the run's progress
// line when one is placed (SetNeqProgressLine), else the text "calculating normal equations
// (%2.0f percent done - hit any key to interrupt...)" at (10, 50).  GUI thread.
void ShowNeqProgress(double fraction);
// The run's progress line (null: none): the distribution run installs it around the assembly.
using NeqProgressLine = void (*)(double fraction);
void SetNeqProgressLine(NeqProgressLine line);
