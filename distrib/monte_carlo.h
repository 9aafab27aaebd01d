#pragma once
// Monte-Carlo statistics of a continuous distribution: how far the distribution, and the
// weight-average s integrated from it, vary with the noise of the data while the non-linear
// parameters of the model stay fixed.
//
// A run computes the unregularized best fit of the current model (one silent RunContiSed at
// P = 0: kernels and normal matrix), then N replicates, each the best fit on the common grid plus
// Gaussian noise of sigma xMCNoiseRmsd (the best fit's rmsd, CalculateRmsd) drawn by gasdev at
// every point of every scan and brought onto the grid as the data are (interpolated with them, or
// as they are on a shared grid), and
// solves each again at the model's P: one right-hand side (mc_rhs.h) and one regularization
// (maximum entropy when bRegMaxEnt or bRegShowBoth is on, else Tikhonov; Tikhonov for the 2-D
// models).  The replicates live in work arrays of the run; the loaded scans, the grid signals and
// the kernels are only read.  The stored distributions (densities, as displayed) go to the tables
// of distrib/globals.h ("Monte-Carlo statistics"): row k holds replicate k (row 1 holds the best fit
// until replicate 1 replaces it), for the 2-D models the 2-D values and their marginal c(s).
//
// Files, in the folder of the path the user chose (its file name is only a placeholder), base name
// + ".dat": with writeEach the best fit "0" and each replicate "1" ... "N" (1-D: the "%e %e"
// distribution curve; 2-D: the six-column file); for the 2-D models always "_sum" (the sum of the
// replicates' 2-D distributions); the band files "lim%3.0f" (upper limit, ((1 - c)/2 + c) 1000;
// lower limit, (1 - c)/2 1000: c = 0.95 gives "lim975.dat" and "lim 25.dat") and "mean".
//
// Called by the commands 296 and 546 of the window and by batch fitting (bSerialFitRunning: no
// message, no file but those of writeEach, no curve).  Thread: GUI thread; the right-hand sides run
// on nThreads workers while bMultiThreading is on, with results independent of the thread count.

#include <functional>
#include <string>

#include "distrib/tikhonov.h"

// Status of a run.
enum MonteCarloStatus : int {
  kMCDone = 0,           // every replicate made (or a stop after at least two)
  kMCNothing = 1,        // no scans, N <= 1, or a stop before two replicates: no statistics
  kMCRefused = 2,        // data or model without a replicate form (after the message)
  kMCBestFitFailed = 3,  // the grid set-up or the best-fit run failed or was refused (their messages)
  kMCNoMemory = 4,       // the tables could not be made
};

// The run.  N replicates, c the confidence level of the displayed band (0 <= c < 1), path the file
// chosen in the save dialog, writeEach the files of every replicate.  In order: "only calculating
// for maximum entropy regularization" when both regularizations are shown (caption "Monte Carlo for
// Distributions", not in batch fitting); nothing without scans or for N <= 1; the refusals
// (intensity data: "Monte-Carlo statistics of distributions are not available for intensity data";
// interference scans without one radial grid: "... need interference scans on one radial grid"; a
// model without a continuous distribution, a fixed buffer signal or the I(Rh,t) time course: "...
// are not available for this model"), each with the caption "Monte Carlo for Distributions" (none
// in batch fitting); the grid set-up; the tables; the limit curves (not in batch fitting); the best
// fit (a Run with the settings of a fit's evaluation at P = 0); the replicates. Sets
// bInContiSimplex, which stays set until the next Run or fit.  A key (or a stop request) during
// replicate k ends the loop: replicate k is dropped and the statistics use replicates 1..k-1 (none
// for fewer than two). Regularizations that failed inside replicates are told once after the loop
// ("the maximum-entropy regularization failed in %d of %d replicates"), not in batch fitting.
// Afterwards the right-hand side in the block is again that of the loaded data, the tables hold
// nMCRows replicates and, unless batch fitting runs, the band is computed
// (MonteCarloPercentiles(c); the 2-D models first write "_sum").
//
// The settings are one value the command builds once (MonteCarloSettingsFromGlobals: its own
// answers and the stored regularization); the run reads them, not the stored state, and writes
// back only its results (the tables, the band, the counts).  The form with N, c, path and
// writeEach builds them itself.
struct MonteCarloSettings {
  int replicates = 0;        // N
  float confidence = 0.68f;  // c of the band
  std::string path;          // the file chosen in the save dialog
  bool writeEach = false;    // the files of every replicate
  // P of every replicate's regularization (the model's, xRegConfidenceLevel), each regularized as
  // an evaluation of the run's best fit.
  RegularizationRequest regularization{0.68f, true};
  bool maximumEntropy = true;  // the replicates regularized by maximum entropy (bRegMaxEnt or
                               // bRegShowBoth), else by Tikhonov; the 2-D models always by Tikhonov
  bool bothShown = false;      // both regularizations shown (bRegShowBoth): the note that only one is made
};
MonteCarloSettings MonteCarloSettingsFromGlobals(int N, float c, const std::string& path, bool writeEach);
int MonteCarloDistributions(const MonteCarloSettings& settings);
int MonteCarloDistributions(int N, float c, const std::string& path, bool writeEach);

// Mean and band limits per grid point over rows 1..nMCRows (1-D: ppMCDistRows; 2-D:
// ppMCMarginalRows): pMCMean, pMCLower = the floor(N (1 - c)/2)-th and pMCUpper = the
// floor(N ((1 - c)/2 + c))-th smallest value (computed in double from c, indices clamped to
// 1..N).  Unless batch fitting runs: the upper, lower and mean files (in the folder of the run
// that made the tables; none for tables made otherwise), the distribution shown is the mean
// (pMCDValues), and the plot is redrawn.  Nothing without tables of at least two rows.
void MonteCarloPercentiles(float c);

// Statistics of the stored distributions integrated over [smin, smax] (IntegrateDistribution):
// per row the signal c_j and the weight-average s sw_j (kept only when c_j > 0).  For sw and c
// separately (all four 0 when none): mean, standard deviation (divisor n), and the 68% interval
// as the floor(n 0.16)-th and floor(n 0.84)-th smallest values (indices clamped to 1..n).  Stored
// in xMCSwMean ... xMCAreaHigh; unless batch fitting runs, shown in the box "average sw = ..."
// (caption "Monte Carlo for Distributions").  pMCDValues is as it was before.  Returns 0, or 1
// (nothing computed) without tables of at least two rows.
int MonteCarloSwStatistics(float smin, float smax);

// MonteCarloDistributions, then MonteCarloSwStatistics when the run made its statistics.
int MonteCarloDistributionsAndSw(int N, float c, float smin, float smax, const std::string& path,
                                 bool writeEach);

// The end of the window's commands: the tables and the limit curves go, and the distribution of the
// loaded data at the model's P is solved on the run's system (one regularization, whatever
// bInContiSimplex holds, with its boxes) and finished as a Run finishes (FinishContiRun: fitted
// curves, density, plot).  Without a completed run only the tables and curves go.
void EndMonteCarlo();

// The tables for N replicates (N + 1 rows; older tables are freed first).  False when memory is
// refused (nothing allocated).
bool AllocMCTables(int N);
void FreeMCTables();
// The limit curves of the band on the distribution plot (distribution_display.h).
void AddMCLimitCurves();
void RemoveMCLimitCurves();

// Tests: called after every replicate is made and before it is solved, with its number k, the
// replicate and the best fit on the common grid ([1..nScans][1..nGridPoints]) and the noise drawn
// at the scans' own points ([1..nScans][1..pnScanPoints]).  Empty: none.
using MCReplicateObserver =
    std::function<void(int k, float* const* replicate, float* const* bestFit, const float* const* noise)>;
void SetMCReplicateObserver(MCReplicateObserver observer);
