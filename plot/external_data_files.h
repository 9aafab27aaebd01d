#pragma once
// The data files that the external plot programs read (the plot viewers of "bin" and Vimbo): the
// scans, fits, residuals, systematic noise and distributions of the loaded set, written as text
// into the temp folder szTempFolder (platform/core/program_paths.h) unless a path is given.  The
// viewer and Vimbo commands (app/commands/external_plots.cpp) write them before they start a
// program; batch fitting writes the distribution and the data-fit-residual matrix of every set.
//
// Every file is made anew.  A file that cannot be opened or written shows the shared error box
// "\n\aAttention: could not open <path>" and its writer returns 0 (false).  Numbers are written
// "%e" (C exponent form) or "%f" as stated.  Scans are taken in time order (pnScanOrder) unless
// stated; the fit window of scan s is pnFitFirstPoint[s]..pnFitLastPoint[s].
//
// GUI thread.

#include <string>

// "<temp>1.dat" ... "<temp>n.dat": scan k in time order, one line "%e %e" (radius cm, signal) per
// point; then "<temp>times.dat": one line "%e" per scan with its elapsed time (s).  Returns the
// number of scans, 0 without scans or after a failure.
int WriteScanDataFiles();
// "<temp>1.fit" ... as WriteScanDataFiles with the fitted signal (no times file).
int WriteScanFitFiles();

// The distribution pMCDValues over pMCDGrid, one line "%e %e" per grid point; with light-scattering
// data the abscissa + 9 (log10 of a length in m becomes log10 in nm).  The text variant ends with
// "-999.999 -999.999".  path empty: "<temp>dist.txt" (text) or "<temp>dist.dat".  False without a
// distribution (no message) or after a failure.
bool WriteDistFile(bool textVariant, const std::string& path = "");

// "<temp>sasdist.dat" through Write2DDistributionFile while a c(s,ff0) model is active (its result
// is not looked at); true exactly while such a model is active.
bool WriteSizeShapeDistFile();

// "<temp>SEdata.dat" for equilibrium data: per scan in load order the fit window as "%f\t%f" lines
// of radius and signal + subtracted TI noise (interpolated onto the scan), "-666.666 -666.666", the
// same with the fit, "-777.777 -777.777" and "-999.999 -999.999"; then "-1001 -1001"; the TI noise
// (grid radius, subtracted + fitted) from one grid point before the fit window to its end, or
// "0 nan" when it is not fitted; "-1010 -1010", "-1100 -1100"; the RI noise "0\t%f" per scan, or
// "0 nan"; "-1110 -1110".  Returns the number of scans, 0 on failure.
int WriteSEDataFile();

// "<temp>dlsdata.dat" for light-scattering data: per data set the fit window as "%e\t%e" lines of
// lag time (10^ the stored log10) and measured correlation, "-666.666 -666.666", the fit,
// "-777.777 -777.777", the residuals, "-888.888 -888.888", "-999.999 -999.999".  Returns the number
// of data sets, 0 on failure.
int WriteDlsDataFile();

// The data-fit-residual matrix ("<temp>svdfrdata.dat" when path is empty): H lines of
// "%e %e %e " for the noise (grid radius, subtracted + fitted TI noise over the fit window widened by
// one grid point at each end, RI noise of the k-th scan in time order in row k), then "%e %e %e "
// per scan in time order (radius, signal, fit over its fit window; the signal with the subtracted TI
// noise interpolated onto the scan added to both), rows beyond a column's length 0.  H is the
// largest of the longest fit window, the noise window and the number of scans.  When every fit value
// is 0 the fit columns carry signal + 0.001.  With fluorescence data a noise window shorter than H
// starts in row 2 and row 1 repeats row 2; otherwise row 1's radius is 0.001 cm less.  Returns the
// number of scans, 0 on failure.
int WriteSvdfrDataFile(const std::string& path = "");
