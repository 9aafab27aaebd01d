#pragma once
// Synthetic data: the current model simulated at a rotor speed and scan schedule of the user's
// choice, with Gaussian noise, made the loaded scan set and written as scan files, so that every
// analysis can be tried where the answer is known.  Generate Single and Generate Series call it
// (pfnGenerateSyntheticData, fit/engine_entries.h).
//
// The scans: an equidistant radial grid from Meniscus to Bottom (the count n found by stepping r
// by dr in single precision while r <= Bottom; the radii Meniscus + (k - 1) dr by
// multiplication), the same for every scan; scan i (1..N) named "%05d.ra0", absorbance ('R'),
// cell 1, 20.0 deg C, the rotor speed, wavelength 100, count 1, the meniscus, the comment
// "synthetic" with the time-stamp mark.  Times (omega = rpm 2 pi / 60): base_i = first +
// (i - 1) interval when the first time is not 0, else i interval; without acceleration t_i =
// base_i and omega^2 t_i = base_i omega^2; with an acceleration a > 0 (rpm/s) the rotor needs
// T = rpm / a s: t_i = base_i + T, omega^2 t_i = base_i omega^2 + omega^2 T / 3, and the header
// holds a and T.  The files carry the scheduled times; with "times from omega^2 t" the loaded
// scans take omega^2 t / omega^2.
//
// The model: a continuous model is simulated for the distribution of "distrib.dat" in the temp
// folder (synthetic_distribution.h), after the box "put synthetic distribution in %s" and the
// question "is synthetic distribution normalized?" (caption "ATTENTION"); any other model by the
// discrete evaluation (RunDiscreteSed, with its baseline).  Fit = model; residual = the noise
// drawn by gasdev(noise) for each point (0 when noise is 0; SeedGasdev before the call makes the
// data reproducible); signal = fit + residual.  In zone centrifugation "invert band initial
// distribution?" sets the inverted band (bZoneComplement).  The initial-data scan is the
// constant loading of the first included component (self-association: the total loading).
//
// Options it sets and leaves set: bChangedSinceRun, bConstantInitialDistribution (and not the
// experimental one), no NNLS amplitudes, no TI or RI noise, no baseline fit; the chosen file's
// folder becomes the data folder.  Unless bGeneratingSeries: FitLeftLim = Meniscus + 0.01 and
// FitRightLim = Bottom - 0.01, the panes redrawn, a repaint, and with positive noise the status
// text "mean dev = %f  " (the rms of signal - fit inside the fit limits) at (10, 50).  The data
// panes are made and the fit is not shown (bFitAvailable = 0).  bComputing stays set for the
// caller to clear.
//
// Every check comes before anything changes (scans, options, folder): a spacing dr that is not
// positive, a meniscus not inside the bottom, more scans than kMaxScans, more points than
// kMaxScanPoints, a folder too long for the path buffers, a two-dimensional distribution model,
// and for a continuous model a "distrib.dat" that cannot be read or is not a distribution
// ("could not load synthetic distribution from %s").  A scan file that cannot be written is
// reported by WriteScanFile; the others are written.
//
// Thread: GUI thread (the model evaluation runs its own workers and waits for them).

struct SyntheticDataRequest;

enum SyntheticDataStatus : int {
  kSyntheticDone = 0,
  kSyntheticNothing = 1,         // no scans asked for: nothing changed
  kSyntheticRefused = 2,         // a check failed (its message shown): nothing changed
  kSyntheticNoDistribution = 3,  // the distribution file failed (its message shown): nothing changed
  kSyntheticWriteFailed = 4,     // the set is loaded, but a scan file could not be written
};

// The most points of one generated scan.
inline constexpr int kMaxScanPoints = 100000;

int GenerateSyntheticData(const SyntheticDataRequest& request);
