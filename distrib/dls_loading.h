#pragma once
// Loading light-scattering data sets (".dlsdat" files, scandata/dlsdat_format.h) as the scan set,
// and saving the mean of the loaded sets.
//
// A loaded data set i takes the place of a scan: ppScanRadius[i] holds log10 of its lags (s),
// ppScanSignal[i] its correlation values (g(1), or g(2)-1 with the preference bAlwaysLoadG2),
// pDLSHeaders[i] its header record; ppScanResidual[i] starts as a copy of the values,
// ppScanFit[i] and ppScanSpeciesSignal[i] at 0; no standard deviations.  pScanHeaders[i] holds
// the set's description as the comment, its time, temperature and wavelength (nm), rpm 0.  The sets are in ascending order of their header time (equal times
// in selection order), pnScanOrder[i] = i.
//
// Thread: GUI thread.  The panes are redrawn through the loaders' hooks (scandata/scan_loading.h).

#include "scandata/file_selection.h"

// Loads every file of a selection (scandata/file_selection.h).  Afterwards: bDLSData = 1;
// xTemperatureK the mean of the sets' temperatures + 273.15; RELVISCOSITY the mean viscosity /
// 0.01002 P; RT; Meniscus and Bottom (fit-vector entries 13 and 14) the first and last log10 lag of
// the first file selected, the fit limits set to them unless they lie inside; interference,
// absorbance, equilibrium data, the experimental initial distribution, TI and RI noise and the
// fits of meniscus and bottom off; the constant initial distribution on; the baseline fitted
// (bFitBaseline, entry 15); the data-set paths, the common grid, the fit limits, the data panes.
// Refusals, each with its message and the previous set left loaded: more than kMaxScans files
// ("too many scans selected", caption "LOAD ERROR"), a path too long for the buffers.  A file
// that cannot be read (ReadDlsdatFile fails: no file, no A/C header line, no point) plays the info
// sound and shows its full path under "LOAD ERROR"; nothing stays loaded (bDLSData = 0).
void LoadDlsData(const FileSelection& selection);

// Writes the mean of the loaded sets on the common grid (pGridRadius, ppGridSignal) to path as a
// ".dlsdat" file with the description "averaged" and set 1's header, its temperature replaced by
// the mean (xTemperatureK - 273.15).  The mean is that of the g(2)-1 values: a set held as g(1)
// contributes v |v|, a set held as g(2)-1 its values as they are.  Returns 0 when written; 1 when
// no light-scattering data or no grid are loaded, or the file could not be written (its message).
int SaveMeanDlsData(const char* path);
