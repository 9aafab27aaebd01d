// The Copy menu: the fit report (204 "Copy Fit Parameters", fit/fit_report.h), the scan tables
// (258 "Copy Data Table", 259 "Copy Fit Data Table", 260 "Copy Residuals Table"), the systematic
// noise (261 "Copy RI Noise Table", 262 "Copy TI Noise Table"), the plots (205 "Copy Data Plot",
// 206 "Copy Residuals Plot", 945 "Copy Residuals Histogram"), the residual bitmap (507), the
// distribution (273 "Copy Distribution Plot", 274 "Copy Distribution"), the prior of the
// regularization (632 "Copy Prior Knowledge Table") and a screenshot of the window (646, Ctrl+C).  The forms
// on the clipboard are those of plot/clipboard_export.h.
//
// A command whose data are missing does nothing.

#include <algorithm>
#include <vector>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/fit_report_clipboard.h"
#include "distrib/boundary_analysis.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "models/model_catalog.h"
#include "platform/core/dialog_host.h"
#include "platform/core/preference_files.h"
#include "platform/core/sound_cues.h"
#include "platform/qt/clipboard.h"
#include "plot/analysis_plots.h"
#include "plot/clipboard_export.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set_view.h"

namespace {

// ---- The fit report -----------------------------------------------------------------------------

void CmCopyFitParameters(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  CopyFitReportToClipboard(w);
}

// ---- Tables --------------------------------------------------------------------------------------

// Fit limits never set are set to the meniscus and the bottom and applied to the scans: the left
// one always, the right one too when asked to.
void SetUnsetFitLimits(bool applyRight) {
  if (FitLeftLim != 0 && FitRightLim != 0) return;
  FitLeftLim = Meniscus;
  FitRightLim = Bottom;
  ApplyLeftFitLimit();
  if (applyRight) ApplyRightFitLimit();
}

bool ScansPresent() {
  return nScans > 0 && LoadedScans().HasOrder() && LoadedScans().HasRadius() && LoadedScans().HasPoints() &&
         LoadedScans().HasFitRange();
}

// The table of the ls-g*(s) extrapolation: 1/sqrt(t) of each scan time (0 in the last row), the
// fitted line of every area fraction, then the plotted values of every fraction (0 in the last
// row, which has no scan).  False without the extrapolation's arrays.
bool CopyExtrapolationTable() {
  const int fractions = nBoundaryFractions, times = nExtrapTimes;
  if (!pExtrapX || !ppExtrapLines || !ppExtrapValues || times < 1 || fractions < 1) return false;
  const int rows = times + 1;
  std::vector<std::vector<float>> values(static_cast<std::size_t>(fractions) + 1,
                                         std::vector<float>(static_cast<std::size_t>(rows) + 1, 0.0f));
  std::vector<const float*> columns(2 * static_cast<std::size_t>(fractions) + 1, nullptr);
  for (int f = 1; f <= fractions; ++f) {
    if (!ppExtrapLines[f] || !ppExtrapValues[f]) return false;
    for (int k = 1; k <= times; ++k)
      values[static_cast<std::size_t>(f)][static_cast<std::size_t>(k)] = ppExtrapValues[f][k];
    columns[static_cast<std::size_t>(f)] = ppExtrapLines[f];
    columns[static_cast<std::size_t>(fractions + f)] = values[static_cast<std::size_t>(f)].data();
  }
  CopyColumnsToClipboard(pExtrapX, columns.data(), 1, rows, 2 * fractions, nullptr);
  return true;
}

enum class ScanTable { Data, Fit, Residuals };

// The scans in time order from their first to their last point inside the fit limits (the residual
// table one point less).  Interference scans share one radius column, scan 1's over its fit range.
void CopyScanTable(CommandWindow& w, ScanTable table) {
  if (w.HelpModeTest()) return;
  if (nScans > 0) SetUnsetFitLimits(table == ScanTable::Data);
  if (table != ScanTable::Residuals && bShowAnalysisPlot && pAnalysisPlot) {
    if (CopyExtrapolationTable()) PlayOkSound();
    return;
  }
  const float* const* values = table == ScanTable::Data  ? LoadedScans().SignalRows()
                               : table == ScanTable::Fit ? ppScanFit
                                                         : ppScanResidual;
  if (!ScansPresent() || !values) return;
  if (bInterferenceData) {
    // A scan with fewer points than scan 1 leaves its later cells empty.
    CopyColumnsToClipboard(LoadedScans().Radius(1), values, LoadedScans().FitFirst(1),
                           LoadedScans().FitLast(1), nScans, LoadedScans().Order(),
                           LoadedScans().PointCounts());
  } else if (table == ScanTable::Residuals) {
    std::vector<int> last(static_cast<std::size_t>(nScans) + 1, 0);
    for (int s = 1; s <= nScans; ++s) last[static_cast<std::size_t>(s)] = LoadedScans().FitLast(s) - 1;
    CopyScanColumnsToClipboard(LoadedScans().RadiusRows(), values, LoadedScans().FitFirsts(), last.data(),
                               nScans, LoadedScans().Order());
  } else {
    const ScanSetView scans = LoadedScans();
    CopyScanColumnsToClipboard(scans.RadiusRows(), values, scans.FitFirsts(), scans.FitLasts(), nScans,
                               scans.Order());
  }
  if (table != ScanTable::Residuals) PlayOkSound();
}

void CmCopyDataTable(CommandWindow& w) { CopyScanTable(w, ScanTable::Data); }
void CmCopyFitDataTable(CommandWindow& w) { CopyScanTable(w, ScanTable::Fit); }
void CmCopyResidualsTable(CommandWindow& w) { CopyScanTable(w, ScanTable::Residuals); }

// The elapsed time and the radially invariant noise of every scan, in time order.
void CmCopyRINoiseTable(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  if (!ScansPresent() || !blocalFitRINoise || !pRINoise || !LoadedScans().HasHeaders()) return;
  SetUnsetFitLimits(false);
  std::vector<float> times(static_cast<std::size_t>(nScans) + 1, 0.0f), noise(times);
  for (int k = 1; k <= nScans; ++k) {
    const int s = LoadedScans().ByTime(k);
    times[static_cast<std::size_t>(k)] = static_cast<float>(LoadedScans().Time(s));
    noise[static_cast<std::size_t>(k)] = pRINoise[s];
  }
  const float* columns[] = {nullptr, noise.data()};
  CopyColumnsToClipboard(times.data(), columns, 1, nScans, 1, nullptr);
  PlayOkSound();
}

// The time-invariant noise over the common grid inside the fit limits.
void CmCopyTINoiseTable(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  if (!ScansPresent() || !blocalFitTimeIndepNoise || !pGridRadius || !pTINoise) return;
  SetUnsetFitLimits(false);
  const float* columns[] = {nullptr, pTINoise};
  CopyColumnsToClipboard(pGridRadius, columns, nGridFitFirst, nGridFitLast, 1, nullptr);
  PlayOkSound();
}

// ---- Distribution --------------------------------------------------------------------------------

// The abscissa a 1-D distribution is listed against: the one it is a density of.  A distribution
// shown over molar mass (the c(M) view of a c(s), or c(s) with an M(s) table shown over M) is a
// density per Da and goes with the molar mass of each grid point; the s-type models and the
// boundary analyses otherwise go with their grid, the others (c(M), the D distribution of
// light-scattering data) with the molar mass or D column.
const float* ListedAbscissa() {
  if (bDistPlotShowsM) return pMCDGridAlt;
  return ModelHas(ModelProperty::ListedOverGrid) ? pMCDGrid : pMCDGridAlt;
}

// The distribution as a table.  Which one is asked when there are several (the scan distributions
// of the ls-g*(s) extrapolation, the 2-D distribution, the two regularizations); a No to both
// regularizations copies nothing.  False when nothing was copied.
bool CopyDistributionTable(CommandWindow& w) {
  const int n = nMCDGridPoints;
  if (bLsGExtrapolation) {
    bool sets;
    {
      CommandWindow::PromptScope prompts(w);
      sets = AskYes("", "ls-g*(s) distributions?");
    }
    if (sets) {
      // The set distributions keep the size of the run that made them: the grid may have changed
      // since (another model, other data).
      const int rows = std::min(nSetsDone, nSetDistributionRows), points = SetDistributionColumns();
      if (!pSetGrid || !ppSetDistribution || rows < 1 || points < 1) return false;
      CopyColumnsToClipboard(pSetGrid, ppSetDistribution, 1, points, rows, nullptr);
      return true;
    }
    if (!pMCDGrid || !pMCDValues) return false;
    const float* columns[] = {nullptr, pMCDValues};
    CopyColumnsToClipboard(pMCDGrid, columns, 1, std::min(nBoundaryFractions, n), 1, nullptr);
    return true;
  }
  if (bCsff0 || bCsff0PlusDiscrete) {
    bool twoD;
    {
      CommandWindow::PromptScope prompts(w);
      twoD = AskYes("", "2d distributions?");
    }
    if (twoD) {
      // The columns of the 2-D distribution file: s, M, f/f0, D, Stokes radius, c.
      if (!pMCD2DS || !pMCD2DM || !pMCD2DFf0 || !pMCD2DD || !pMCD2DRh || !pMCD2DValues) return false;
      const float* columns[] = {nullptr, pMCD2DM, pMCD2DFf0, pMCD2DD, pMCD2DRh, pMCD2DValues};
      CopyColumnsToClipboard(pMCD2DS, columns, 1, nMCDsResolution2D, 5, nullptr);
      return true;
    }
    if (!pMCDGrid || !pMCDValues) return false;
    const float* columns[] = {nullptr, pMCDValues};
    CopyColumnsToClipboard(pMCDGrid, columns, 1, n, 1, nullptr);
    return true;
  }
  const float* values = pMCDValues;
  if (bRegShowBoth) {
    CommandWindow::PromptScope prompts(w);
    if (!AskYes("", "Max Ent distribution?")) {
      if (!AskYes("", "Tikhonov distribution?")) return false;
      values = pMCDValues2;
    }
  }
  const float* x = ListedAbscissa();
  if (!x || !values) return false;
  const float* columns[] = {nullptr, values};
  CopyColumnsToClipboard(x, columns, 1, n, 1, nullptr);
  return true;
}

void CmCopyDistribution(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  if (nScans <= 0 || !(bContinuousModel || bBoundaryAnalysis)) return;
  SetUnsetFitLimits(true);
  if (CopyDistributionTable(w)) PlayOkSound();
}

// The prior the regularization uses, against its abscissa, over the distribution's grid points.
// Like the screenshot it answers no help mode: it only reads.
void CmCopyPriorTable(CommandWindow&) {
  if (!bPriorDefined) return;
  if (nScans > 0) SetUnsetFitLimits(true);
  if (nScans <= 0 || !(bContinuousModel || bBoundaryAnalysis) || !bUsePriorProbabilities) return;
  if (!pMCDPriorAbscissa || !pMCDPrior || nMCDGridPoints < 1) return;
  const std::size_t n = static_cast<std::size_t>(nMCDGridPoints);
  std::vector<float> x(n + 1, 0.0f), prior(n + 1, 0.0f);
  for (std::size_t i = 1; i <= n; ++i) {
    x[i] = static_cast<float>(pMCDPriorAbscissa[i]);
    prior[i] = static_cast<float>(pMCDPrior[i]);
  }
  const float* columns[] = {nullptr, prior.data()};
  CopyColumnsToClipboard(x.data(), columns, 1, nMCDGridPoints, 1, nullptr);
  PlayOkSound();
}

// The distribution plot as the pane shows it (not rendered again).
void CmCopyDistributionPlot(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  if (!(bContinuousModel || bBoundaryAnalysis) || !pDistributionPlot) return;
  if (CopyPlotToClipboard(pDistributionPlot)) PlayOkSound();
}

// ---- Plots ---------------------------------------------------------------------------------------

// The style and colour of every curve of a plot, given back when the object ends: a copy in black
// or with lines leaves the panes as they were (a user's lines stay lines, symbols stay symbols).
class CurveLooks {
 public:
  explicit CurveLooks(CWINPlot* plot) : plot_(plot) {
    if (!plot_) return;
    for (int i = 0; i < plot_->nCurves; ++i)
      looks_.push_back({plot_->GetCurveStyle(i), plot_->GetCurveColor(i)});
  }
  ~CurveLooks() {
    if (!plot_) return;
    for (int i = 0; i < static_cast<int>(looks_.size()) && i < plot_->nCurves; ++i) {
      plot_->SetCurveStyle(i, looks_[static_cast<std::size_t>(i)].style);
      plot_->SetCurveColor(i, looks_[static_cast<std::size_t>(i)].color);
    }
  }
  CurveLooks(const CurveLooks&) = delete;
  CurveLooks& operator=(const CurveLooks&) = delete;

 private:
  struct Look {
    int style;
    COLORREF color;
  };
  CWINPlot* plot_;
  std::vector<Look> looks_;
};

// The scan curves (the first nScans curves) of a plot in one style or one colour.
void SetScanCurveStyles(CWINPlot* plot, int style) {
  if (!plot) return;
  for (int i = 0; i < nScans && i < plot->nCurves; ++i) plot->SetCurveStyle(i, style);
}
void SetScanCurveColors(CWINPlot* plot, COLORREF color) {
  if (!plot) return;
  for (int i = 0; i < nScans && i < plot->nCurves; ++i) plot->SetCurveColor(i, color);
}

void CmCopyDataPlot(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  if (bShowAnalysisPlot && pAnalysisPlot) {
    pAnalysisPlot->Rescale();
    pAnalysisPlot->MakeMetaFile();
    CopyPlotToClipboard(pAnalysisPlot);
    return;
  }
  if (!pDataPlot) return;
  bool lines, black;
  {
    CommandWindow::PromptScope prompts(w);
    lines = AskYes("Copy Data Plot to Clipboard", "connect data points with lines?");
    black = AskYes("Copy Data Plot to Clipboard", "Paint Black and White?");
  }
  {
    const CurveLooks dataLooks(pDataPlot), residualLooks(pResidualPlot);
    if (lines) SetScanCurveStyles(pDataPlot, -1);
    if (black) {
      SetScanCurveColors(pDataPlot, RGB(0, 0, 0));
      SetScanCurveColors(pResidualPlot, RGB(0, 0, 0));
    }
    pDataPlot->MakeMetaFile();
    CopyPlotToClipboard(pDataPlot);
  }
  pDataPlot->MakeMetaFile();
}

void CmCopyResidualsPlot(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  if (!pResidualPlot) return;
  bool black;
  {
    CommandWindow::PromptScope prompts(w);
    black = AskYes("Copy Residuals Plot to Clipboard", "Paint Black and White?");
  }
  {
    const CurveLooks dataLooks(pDataPlot), residualLooks(pResidualPlot);
    if (black) {
      SetScanCurveColors(pDataPlot, RGB(0, 0, 0));
      SetScanCurveColors(pResidualPlot, RGB(0, 0, 0));
    }
    pResidualPlot->MakeMetaFile();
    CopyPlotToClipboard(pResidualPlot);
  }
  // The pane shows its colours again, also when it is drawn before the next paint renders it.
  if (black) pResidualPlot->MakeMetaFile();
}

void CmCopyResidualsHistogram(CommandWindow& w) {
  if (!bShowResidualHistogram) {
    CommandWindow::PromptScope prompts(w);
    platform::MessageBox("Copy Residuals Histogram to Clipboard",
                         "sorry, needs to be switched on in Display menu first", platform::Icon::None,
                         platform::Buttons::OK, true);
    return;
  }
  if (!pResidualHistPlot) return;
  pResidualHistPlot->MakeMetaFile();
  CopyPlotToClipboard(pResidualHistPlot);
}

// ---- Bitmaps -------------------------------------------------------------------------------------

void CmCopyResidualsBitmap(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  w.CopyResidualBitmap();
  PlayOkSound();
}

// The whole client area as the window shows it (no help test: Ctrl+C copies in help mode too).
void CmCopyScreenshot(CommandWindow& w) { platform::clipboard().setImage(w.RenderClient()); }

}  // namespace

void BindCopyMenu(CommandWindow& w) {
  w.BindHandler(CM_COPY_FIT_PARAMETERS, CmCopyFitParameters);
  w.BindHandler(CM_COPY_DATA_TABLE, CmCopyDataTable);
  w.BindHandler(CM_COPY_FIT_DATA_TABLE, CmCopyFitDataTable);
  w.BindHandler(CM_COPY_RESIDUALS_TABLE, CmCopyResidualsTable);
  w.BindHandler(CM_COPY_RI_NOISE_TABLE, CmCopyRINoiseTable);
  w.BindHandler(CM_COPY_TI_NOISE_TABLE, CmCopyTINoiseTable);
  w.BindHandler(CM_COPY_DATA_PLOT, CmCopyDataPlot);
  w.BindHandler(CM_COPY_RESIDUALS_PLOT, CmCopyResidualsPlot);
  w.BindHandler(CM_COPY_RESIDUALS_HISTOGRAM, CmCopyResidualsHistogram);
  w.BindHandler(CM_COPY_RESIDUALS_BITMAP, CmCopyResidualsBitmap);
  w.BindHandler(CM_COPY_DISTRIBUTION_PLOT, CmCopyDistributionPlot);
  w.BindHandler(CM_COPY_DISTRIBUTION, CmCopyDistribution);
  w.BindHandler(CM_COPY_PRIOR_TABLE, CmCopyPriorTable);
  w.BindHandler(CM_COPY_SCREENSHOT, CmCopyScreenshot);
}
