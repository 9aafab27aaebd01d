// TXLAWindow::Paint: the panes of the analysis screen replayed from their plots' metafiles onto the
// client area (the 1399 x 1000 canvas stretched onto it), or a side plot in their place once.
//
// Every screen paint starts on an erased background: a request without erasing is turned into
// one full repaint with erasing.  Nothing is drawn while a command's prompts, a loader's dialog,
// Run or Fit are busy, nor before any plot exists.

#include "app/globals.h"
#include "app/txla_window.h"
#include "equilibrium/globals.h"
#include "fit/globals.h"
#include "plot/analysis_plots.h"
#include "plot/cwinplot.h"
#include "plot/data_panes.h"
#include "plot/globals.h"
#include "plot/residual_bitmap.h"
#include "plot/residual_histogram.h"
#include "plot/side_plots.h"
#include "scandata/globals.h"

namespace {

bool AnyPlot() { return pDataPlot || pResidualPlot || pSidePlot || pApproachEqPlot || pMStarPlot1; }

}  // namespace

void TXLAWindow::Paint(platform::DC& dc, bool erase, const QRect&) {
  const QSize client = ClientSize();
  fClientWidth = static_cast<float>(client.width());
  fClientHeight = static_cast<float>(client.height());
  nClientWidth = client.width();
  nClientHeight = client.height();

  if (bPromptOpen) {
    bPaintSkippedForPrompt = 1;
    return;
  }
  if (bRunActive || bFitActive || bLoadingScans || !AnyPlot()) return;

  if (!erase && !bFullRepaintPending) {
    bFullRepaintPending = 1;
    Invalidate(true);
    return;
  }
  bFullRepaintPending = 0;
  bSidePlotShown = 0;
  bAdHocPlotShown = 0;

  if (pSidePlot) {
    if (!bSidePlotFixedRange) pSidePlot->Rescale();
    pSidePlot->MakeMetaFile();
    PlayPlot(dc, pSidePlot, "side plot");
    if (pSideInsetPlot) {
      pSideInsetPlot->Rescale();
      pSideInsetPlot->MakeMetaFile();
      PlayPlot(dc, pSideInsetPlot, "side inset plot");
    }
    if (!bEqTestSeriesSelection) {
      FreeSidePlot();
      bSidePlotShown = 1;
      bShowResultNote = 0;
    }
    return;
  }

  if (bNonlinearDetection) RedrawDataPlot(true);
  if (bShowData) PlayPlot(dc, pDataPlot, "data plot");
  if (pDataPlot && bShowResiduals) {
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
