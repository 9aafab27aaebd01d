#pragma once
// The fit information: the block of text rows in the upper left of the main window that names the
// fitted files, shows the counters and rmsd of a running fit, the model's current values, the fit
// range, the runs test and the settings of the signal and buffer models.  Rows are composed as
// strings of any length from the globals at every call and drawn through the status-text service
// (platform/core/status_text.h) at x = 10 and y = 10, 30, ..., 270.
//
// Thread: GUI thread.

#include <functional>
#include <string>
#include <vector>

class ScanSetView;

struct FitInfoRow {
  int y = 0;  // client pixels
  std::string text;
};

// The rows ShowFitInfo draws (y = 10 ... 270; 210 only with bFitT0 or the multiple-species
// non-ideal model), composed from the globals; empty without scans.  Row 230 reads the runs test
// over the scans and points of CalculateRmsd and the residual histogram's deviation H (through
// the evaluation hook residualHistogramDeviation; 0 without it).  scans: the view of the loaded
// set, whose file names (ppScanFileName) the first row gives.
std::vector<FitInfoRow> ComposeFitInfoRows(const ScanSetView& scans);

// Draws the rows.  First, when xRmsd is below both xStartRmsd and xBestRmsd: xBestRmsd = xRmsd and
// the panes chosen for updating during fits are drawn (hook updateDisplaysDuringFit, limited by
// its interval).  Nothing without scans.  Without a view (the entry pfnShowFitInfo and the fit
// engines, which hold none): the set loaded now.
void ShowFitInfo(const ScanSetView& scans);
void ShowFitInfo();
// ShowFitInfo, unless the fit of boundary fractions runs (bFitBoundaryFractions).
void UpdateFitInfo();
// The end of a simplex fit: ShowFitInfo, then the fitted curves over the data and the residual
// panes (hook redrawFitOverlay).  Nothing without the data plot (hook dataPlotExists).
void RedrawFitOverlay();

// The twelve rows of the printed fit information (DrawFitInfo): rows 1-9 written at x + 20, rows
// 10-12 at x + 10, 20 apart from y + 10.  Empty for the non-ideal multiple-species model.
std::vector<std::string> ComposePrintedFitInfoRows(const ScanSetView& scans);

// Rows 70, 90 and 110 of the continuous models, which belong to the distributions' library above
// this one: the program installs a composer that returns false when no continuous model is
// selected.  Installing returns the previous one.
using ContinuousFitInfoRows = std::function<bool(std::string& r70, std::string& r90, std::string& r110)>;
ContinuousFitInfoRows SetContinuousFitInfoRows(ContinuousFitInfoRows rows);
