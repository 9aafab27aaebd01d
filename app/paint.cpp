// TXLAWindow::Paint: the window's picture on the screen and on a printed page.
//
// The plots are replayed from their metafiles onto the whole client area (the 1399 x 1000 canvas
// stretched onto it); the marker lines, the fitted curves and the on-screen buttons are drawn over
// them.  The Fenk build paints its own plots only.  In the other builds exactly one view fills the
// panes: the analysis result, the M* screen, the approach-to-equilibrium plot, a side plot (shown
// once, then freed), or the data, residual and distribution panes.
//
// Every screen paint starts on an erased background: a request without erasing is turned into
// one full repaint with erasing.  Nothing is drawn while a command's prompts, a loader's dialog,
// Run or Fit are busy, nor before any plot exists.
//
// The printed page carries the fit information when asked (DrawFitInfo, app/fit_info_print.h).
// Not drawn yet, each joining with the work it belongs to: the Fenk mode's approach plot
// (PaintFenkMode), the equilibrium test's inset and series overlay, and the M* screen's moments.

#include <algorithm>
#include <memory>

#include "app/distribution_tools.h"
#include "app/fit_info_print.h"
#include "app/globals.h"
#include "app/marker_lines.h"
#include "app/mstar_screen.h"
#include "app/status_texts.h"
#include "app/txla_window.h"
#include "distrib/globals.h"
#include "equilibrium/globals.h"
#include "fit/engine_entries.h"
#include "fit/fit_info.h"
#include "fit/globals.h"
#include "fit/rmsd.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "platform/core/build_mode.h"
#include "platform/core/dialog_host.h"
#include "plot/analysis_plots.h"
#include "plot/cwinplot.h"
#include "plot/data_panes.h"
#include "plot/distribution_plot.h"
#include "plot/eq_test_plots.h"
#include "plot/fenk_plots.h"
#include "plot/globals.h"
#include "plot/residual_bitmap.h"
#include "plot/residual_histogram.h"
#include "plot/scan_colors.h"
#include "plot/screen_button.h"
#include "plot/side_plots.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

namespace {

// The fit report's rows as ShowFitInfo would write them now, by their row (y = 10 + 20 k), and
// the row below them that the fit's end writes.
std::vector<std::string> PlannedReportRows() {
  std::vector<std::string> rows(15);
  for (const FitInfoRow& row : ComposeFitInfoRows(LoadedScans())) {
    const std::size_t k = static_cast<std::size_t>(std::max(0, row.y / 20));
    if (k < rows.size()) rows[k] = row.text;
  }
  return rows;
}

bool AnyPlot() {
  return pDataPlot || pResidualPlot || pSidePlot || pApproachEqPlot || MStarPlots().pMStarSignalPlot;
}

void Render(CWINPlot* plot, bool rescale) {
  if (!plot) return;
  if (rescale) plot->Rescale();
  plot->MakeMetaFile();
}

// Scan curves 0 .. nScans - 1 of a plot in black, or back in their scan colours.
void ScanCurvesBlack(CWINPlot* plot, bool black) {
  if (!plot) return;
  for (int k = 1; k <= nScans && k <= plot->nCurves; ++k)
    plot->SetCurveColor(k - 1, black ? platform::RGB(0, 0, 0) : ScanColor(k));
}

}  // namespace

void TXLAWindow::LogicalText(platform::DC& dc, int x, int y, const std::string& text) {
  QPainter& p = dc.painter();
  p.save();
  const QRectF canvas = ClientRectF();
  p.translate(canvas.topLeft());
  p.scale(canvas.width() / platform::kCanvasWidth, canvas.height() / platform::kCanvasHeight);
  dc.SetTextAlign(platform::TA_LEFT | platform::TA_TOP);
  dc.TextOut(x, y, text);
  p.restore();
}

void TXLAWindow::Paint(platform::DC& dc, bool erase, const QRect& rect) {
  MStarScreenPlots& screen = MStarPlots();
  const QSize client = ClientSize();
  fClientWidth = static_cast<float>(client.width());
  fClientHeight = static_cast<float>(client.height());
  nClientWidth = client.width();
  nClientHeight = client.height();
  // An erased client area holds no status text any more.
  if (!bPrinting && erase && rect.contains(QRect(QPoint(0, 0), client))) statusTexts_->Forget();

  if (nBuildMode == BuildMode::Fenk) {
    PaintFenk(dc);
    return;
  }
  // The peak labels last one paint after a peak's information, none otherwise; the paint draws the
  // whole client area anew, so their pixels need not come back.
  if (!bPeakInfoBoxOpen && !bPeakInfoShown) DestroyPeakButtons(nullptr);
  if (bPromptOpen) {
    bPaintSkippedForPrompt = 1;
    return;
  }
  if (bDialogOpen) return;
  if (bRunActive || bFitActive || bLoadingScans || !AnyPlot()) return;
  if (bPrinting) {
    // The page takes the panes without the screen's band.
    const int band = nCanvasTop;
    nCanvasTop = 0;
    PaintPrinted(dc);
    nCanvasTop = band;
    return;
  }
  if (!erase && !bFullRepaintPending) {
    bFullRepaintPending = 1;
    Invalidate(true);
    return;
  }
  bFullRepaintPending = 0;
  bSidePlotShown = 0;
  bAdHocPlotShown = 0;
  // The panes give the status texts a band of their own above them from the first paint that shows
  // loaded scans on, sized for the report as it would be shown now: a Run or Fit then writes its
  // progress and its report there without moving the panes under the picture its work holds.  The
  // other views keep the whole client area.
  const bool panes = PanesShown();
  if (panes) statusTexts_->WantBand();
  if (panes && statusTexts_->BandWanted()) {
    nCanvasTop = statusTexts_->PlanBand(dc, client, PlannedReportRows());
  } else {
    statusTexts_->DropBand();
    nCanvasTop = 0;
  }

  const MarkerGeometry g = MarkerGeometry::DataPane(fClientWidth, fClientHeight);
  if (bShowAnalysisPlot && pAnalysisPlot) {
    Render(pAnalysisPlot, true);
    PlayPlot(dc, pAnalysisPlot, "analysis plot");
    if ((bContinuousModel || bBoundaryAnalysis) && pDistributionPlot) {
      RedrawDistributionPlot();
      PlayPlot(dc, pDistributionPlot, "distribution plot");
    }
  } else if (bMStarScreen) {
    FollowMStarClientSize();
    if (screen.pMStarSignalPlot) {
      Render(screen.pMStarSignalPlot, false);
      PlayPlot(dc, screen.pMStarSignalPlot, "M* signal plot");
      auto x = [this, &screen](float v) { return MarkerPixelX(*screen.pMStarSignalPlot, v, fClientWidth); };
      if (FitLeftLim != 0 && !bPlaceFitLimit) ::DrawMarkerLine(dc, g, x(FitLeftLim), crFitLimitMarker);
      if (FitRightLim != 0) ::DrawMarkerLine(dc, g, x(FitRightLim), crFitLimitMarker);
      if (!bPlaceMeniscusBottom) ::DrawMarkerLine(dc, g, x(Meniscus), crMeniscusMarker);
      if (Bottom != 0 && !bPlaceMeniscusBottom) ::DrawMarkerLine(dc, g, x(Bottom), crBottomMarker);
    }
    for (CWINPlot* plot : {screen.pMStarPlot, screen.pMStarLnCPlot, screen.pMStarMwappPlot}) {
      Render(plot, false);
      PlayPlot(dc, plot, "M* plot");
    }
  } else if (pApproachEqPlot) {
    Render(pApproachEqPlot, false);
    PlayPlot(dc, pApproachEqPlot, "approach plot");
    if (bShowResultNote && !szResultNote.empty()) LogicalText(dc, 10, 100, szResultNote);
    ForgetAdHocPlots();
    bShowResultNote = 0;
    bAdHocPlotShown = 1;
  } else if (pSidePlot) {
    Render(pSidePlot, !bSidePlotFixedRange);
    PlayPlot(dc, pSidePlot, "side plot");
    if (pSideInsetPlot) {
      Render(pSideInsetPlot, true);
      PlayPlot(dc, pSideInsetPlot, "side inset plot");
    }
    if (bShowResultNote && !szResultNote.empty()) LogicalText(dc, 600, 100, szResultNote);
    if (!bEqTestSeriesSelection) {
      FreeSidePlot();
      bSidePlotShown = 1;
      bShowResultNote = 0;
    }
  } else {
    PaintPanes(dc);
  }

  if (bRealtimeUpdate) {
    // The M* screen keeps a band for the two lines, clear of its buttons.
    int x = 500, y1 = 30, y2 = 50;
    MStarStatusPlace(&x, &y1, &y2);
    LogicalText(dc, x, y1, szRealtimeStatus);
    LogicalText(dc, x, y2, szRealtimeTimes);
  }
  if (bMStarScreen) {
    ShowMStarButtons(dc, client);
    if (bMStarMomentsPending) {
      DrawMStarMoments(dc);
      bMStarMomentsPending = 0;
    }
  }
  if (!bEqTestPlotsMade && !bMStarScreen && !bAdHocPlotShown && !bSidePlotShown) PaintButtons(dc);
}

bool TXLAWindow::PanesShown() const {
  return nBuildMode == BuildMode::Analysis && pDataPlot && !(bShowAnalysisPlot && pAnalysisPlot) &&
         !bMStarScreen && !pApproachEqPlot && !pSidePlot;
}

void TXLAWindow::PaintPanes(platform::DC& dc) {
  EqTestPaneSet& panes = EqTestPanes();
  // The test of approach to equilibrium holds both panes and its inset while its plots exist.
  if (bEqTestPlotsMade && panes.pEqTestDataPlot) {
    if (bShowData) PlayPlot(dc, panes.pEqTestDataPlot, "equilibrium test plot");
    if (bShowResiduals) PlayPlot(dc, panes.pEqTestResidualPlot, "equilibrium test residual plot");
    if (RenderEqTestInset()) PlayPlot(dc, panes.pEqTestInsetPlot, "equilibrium test inset");
    return;
  }
  if (bNonlinearDetection) RedrawDataPlot(true);
  if (bShowData) PlayPlot(dc, pDataPlot, "data plot");
  if (pDataPlot) {
    if (bShowData && !bEqTestPlotsMade) PaintDataOverlays(dc, true);
    if (bShowResiduals) {
      UpdateResidualPlot(true);
      PlayPlot(dc, pResidualPlot, "residual plot");
      if (bShowResidualBitmap && !bApproachToEqTest)
        ::DrawResidualBitmap(dc, static_cast<int>(fClientWidth), static_cast<int>(fClientHeight));
      if (bShowResidualHistogram && !bApproachToEqTest) {
        UpdateResidualHistogram(true);
        PlayPlot(dc, pResidualHistPlot, "histogram plot");
      }
    }
  }
  if (!bCalibrationScreen && (bContinuousModel || bBoundaryAnalysis) && pDistributionPlot &&
      !bEqTestPlotsMade)
    PaintDistributionPane(dc);
  if (bShowFitInfoOnPaint && !bEqTestPlotsMade) {
    CalculateRmsd();
    if (pfnShowFitInfo) pfnShowFitInfo();
    bShowFitInfoOnPaint = 0;
  }
}

void TXLAWindow::PaintDataOverlays(platform::DC& dc, bool fullPaint) {
  const MarkerGeometry g = MarkerGeometry::DataPane(fClientWidth, fClientHeight);
  auto line = [&](float value, platform::COLORREF colour) {
    ::DrawMarkerLine(dc, g, DataPixelX(value), colour);
  };
  const float refMeniscus = static_cast<float>(Meniscus - xBufMeniscusDiff);
  const bool refShown = bBufferSedCorrection && bBufMeniscusDiff && !bPlaceRefMeniscus;
  if (fullPaint) {
    // Light-scattering data have no meniscus, bottom or bounds.
    if (Meniscus != 0 && !bPlaceMeniscusBottom && !bDLSData) {
      line(Meniscus, crMeniscusMarker);
      if (refShown) line(refMeniscus, crRefMeniscusMarker);
      for (float bound : {MAXMENISCUS, MINMENISCUS, MAXBOTTOM, MINBOTTOM})
        if (bound != 0) ::DrawDashedMarkerLine(dc, g, DataPixelX(bound), crBoundMarker, kBoundDashes);
      if (MAXMENISCUS != 0 && MINMENISCUS != 0 && MAXBOTTOM != 0 && MINBOTTOM != 0)
        blocalVaryMeniscusWarned = 1;
    }
    if (!bDLSData && Bottom != 0) line(Bottom, crBottomMarker);
    if (FitLeftLim != 0 && !bPlaceFitLimit) line(FitLeftLim, crFitLimitMarker);
    if (FitRightLim != 0) line(FitRightLim, crFitLimitMarker);
  } else {
    // The data pane drawn at once: no bounds.
    if (Meniscus != 0 && !bPlaceMeniscusBottom) line(Meniscus, crMeniscusMarker);
    if (refShown) line(refMeniscus, crRefMeniscusMarker);
    if (Bottom != 0) line(Bottom, crBottomMarker);
    if (FitLeftLim != 0 && !bMStarScreen && !bPlaceFitLimit) line(FitLeftLim, crFitLimitMarker);
    if (FitRightLim != 0 && !bMStarScreen) line(FitRightLim, crFitLimitMarker);
  }
  if (bCursorShown) MoveCursorLine(dc, DataPixelX(xCursorValue), false);
  PaintFitOverlays(dc, false);
}

void TXLAWindow::PaintFitOverlays(platform::DC& dc, bool black) {
  if (!pDataPlot) return;
  const QRectF client = ClientRectF();
  auto play = [&](std::unique_ptr<platform::Metafile> picture, const char* name) {
    if (picture) picture->Play(dc, client, name);
  };
  if (bFitAvailable && ppFitCurve && LoadedScans().HasOrder())
    for (int k = 1; k <= nScans; ++k)
      play(pDataPlot->MakeWholeCurveMetaFile(ppFitCurve[LoadedScans().ByTime(k)],
                                             black ? platform::RGB(0, 0, 0) : ScanColor(k), -1, 1),
           "fitted curve");
  if (pTINoise && blocalFitTimeIndepNoise)
    play(pDataPlot->MakeArraysMetaFile(pGridRadius, pTINoise, nGridPoints, platform::RGB(0, 0, 0), -1, 1),
         "time-invariant noise");
  if (!black && nInitScanPoints != 0 && bExperimentalInitialDistribution)
    play(pDataPlot->MakeArraysMetaFile(pInitScanRadius, pInitScanSignal, nInitScanPoints,
                                       platform::RGB(0, 255, 0), -1, 0),
         "initial data");
}

void TXLAWindow::PaintDistributionPane(platform::DC& dc) {
  RedrawDistributionPlot();
  PlayPlot(dc, pDistributionPlot, "distribution plot");
  if (!(bUsePriorProbabilities || bPriorFromDiscreteSpecies) || !pMCDPrior || !pMCDPriorAbscissa) return;
  const int n = nMCDGridPoints;
  if (n < 1) return;
  double largest = 0;
  for (int i = 1; i <= n; ++i) largest = std::max(largest, pMCDPrior[i]);
  if (!(largest > 0)) return;
  // Scaled to the distribution's height in a copy: the prior itself stays as the analysis uses it.
  std::vector<double> scaled(static_cast<std::size_t>(n) + 1);
  for (int i = 1; i <= n; ++i)
    scaled[static_cast<std::size_t>(i)] = pMCDPrior[i] * pDistributionPlot->yMax / largest;
  const auto picture = pDistributionPlot->MakeDoubleArraysMetaFile(pMCDPriorAbscissa, scaled.data(), n,
                                                                   platform::RGB(255, 100, 100), 14, 0);
  if (picture) picture->Play(dc, ClientRectF(), "prior");
}

void TXLAWindow::PaintButtons(platform::DC& dc) {
  const QSize client = ClientSize();
  for (CScreenButton* button :
       {pRemoveNoiseButton, pRestoreTINoiseButton, pSelectRangeButton, pConfirmButton, pCancelButton,
        pEditScanButton, pDeletePointButton, pNotepadButton, pDeleteScanButton, pPointCancelButton})
    if (button) button->Show(dc, client);
  if (bPeakInfoBoxOpen || bPeakInfoShown) {
    for (int k = 1; k <= nPeakLabels && k <= 10; ++k)
      if (apPeakLabelButtons[k]) apPeakLabelButtons[k]->Show(dc, client);
    bPeakInfoShown = 0;
  }
}

void TXLAWindow::PaintFenk(platform::DC& dc) {
  // The plots' own drawing goes to the window's draw log too.
  auto render = [this](CWINPlot* plot, bool rescale) {
    plot->pDrawLog = DrawLog();
    Render(plot, rescale);
    plot->pDrawLog = nullptr;
  };
  if (PaintFenkMode() && pApproachEqPlot) {
    render(pApproachEqPlot, false);
    PlayPlot(dc, pApproachEqPlot, "approach plot");
  }
  if (bShowResultNote && !szResultNote.empty()) LogicalText(dc, 600, 100, szResultNote);
  if (pSideInsetPlot) {
    render(pSideInsetPlot, true);
    PlayPlot(dc, pSideInsetPlot, "side inset plot");
  }
  // The three result lines, in their order, in the top right corner inside the plot's frame,
  // where the curves (differences that fall towards zero, a speed profile scaled below them) leave
  // room and no tick label or axis title is; at the window's top left without a plot.
  const std::string* texts[] = {&szFenkTeqConstText, &szFenkTeqText, &szFenkInitialText};
  const int rows[] = {10, 35, 60};
  for (int k = 0; k < 3; ++k) {
    if (texts[k]->empty()) continue;
    if (pApproachEqPlot && pApproachEqPlot->nRight > pApproachEqPlot->nLeft) {
      QPainter& p = dc.painter();
      p.save();
      p.scale(fClientWidth / platform::kCanvasWidth, fClientHeight / platform::kCanvasHeight);
      dc.SetTextAlign(platform::TA_RIGHT | platform::TA_TOP);
      dc.TextOut(pApproachEqPlot->nRight - 10, pApproachEqPlot->nTop + rows[k], *texts[k]);
      p.restore();
    } else {
      LogicalText(dc, 10, rows[k], *texts[k]);
    }
  }
}

void TXLAWindow::PaintPrinted(platform::DC& dc) {
  QPainter& p = dc.painter();
  p.save();
  if (bShowResiduals) UpdateResidualPlot(true);
  if (bShowResidualHistogram) UpdateResidualHistogram(true);
  // The scans in black on paper; the plots keep their colours for the screen.
  ScanCurvesBlack(pDataPlot, true);
  ScanCurvesBlack(pResidualPlot, true);
  Render(pDataPlot, false);
  Render(pResidualPlot, false);
  ScanCurvesBlack(pDataPlot, false);
  ScanCurvesBlack(pResidualPlot, false);

  const bool analysis = bShowAnalysisPlot && pAnalysisPlot;
  if (analysis) {
    Render(pAnalysisPlot, true);
    PlayPlot(dc, pAnalysisPlot, "analysis plot");
    if ((bContinuousModel || bBoundaryAnalysis) && pDistributionPlot) {
      RedrawDistributionPlot();
      PlayPlot(dc, pDistributionPlot, "distribution plot");
    }
  } else {
    if (bShowData) PlayPlot(dc, pDataPlot, "data plot");
    if ((bContinuousModel || bBoundaryAnalysis) && pDistributionPlot && !bCalibrationScreen) {
      RedrawDistributionPlot();
      PlayPlot(dc, pDistributionPlot, "distribution plot");
    }
    if (pDataPlot) {
      if (bShowData && nInitScanPoints != 0 && bExperimentalInitialDistribution) {
        const auto picture = pDataPlot->MakeArraysMetaFile(pInitScanRadius, pInitScanSignal, nInitScanPoints,
                                                           platform::RGB(0, 255, 0), -1, 0);
        if (picture) picture->Play(dc, ClientRectF(), "initial data");
      }
      if (bShowResiduals) PlayPlot(dc, pResidualPlot, "residual plot");
      // The marker lines with the page's current pen; no cursor line.
      const MarkerGeometry g = MarkerGeometry::DataPane(fClientWidth, fClientHeight);
      const int top = MarkerPixelY(g.paneTop, g.height), bottom = MarkerPixelY(g.paneBottom, g.height);
      auto line = [&](float value) {
        const int x = DataPixelX(value);
        dc.MoveTo(x, top);
        dc.LineTo(x, bottom);
      };
      if (Meniscus != 0 && !bPlaceMeniscusBottom) line(Meniscus);
      if (bBufferSedCorrection && bBufMeniscusDiff && !bPlaceRefMeniscus)
        line(static_cast<float>(Meniscus - xBufMeniscusDiff));
      if (Bottom != 0) line(Bottom);
      if (FitLeftLim != 0 && !bPlaceFitLimit) line(FitLeftLim);
      if (FitRightLim != 0) line(FitRightLim);
      PaintFitOverlays(dc, true);
    }
    // While the question is open the screen may be painted, and bPrinting is set: as for every
    // prompt, the screen's paint then waits for its end instead of printing onto the screen and
    // asking again.
    int answer = 0;
    {
      PromptScope prompt(*this);
      answer = platform::MessageBox("Printing", "print with last best-fit information?",
                                    platform::Icon::Question, platform::Buttons::YesNo, true);
    }
    if (answer == platform::IDYES) DrawFitInfo(dc, 300, 100);
  }
  Render(pDataPlot, false);
  Render(pResidualPlot, false);
  p.restore();
}
