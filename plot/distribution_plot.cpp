#include "plot/distribution_plot.h"

#include "distrib/globals.h"
#include "distrib/model_families.h"
#include "platform/core/dialog_host.h"
#include "plot/analysis_plots.h"
#include "plot/cwinplot.h"

void CreateDistributionPlot() {
  const bool overS = !IsMolarMassFamily();
  if (!pDistributionPlot) {
    MCDsmin = overS ? 0.0f : 10000.0f;
    MCDsmax = overS ? 20.0f : 500000.0f;
    return;
  }
  if (IsTwoDimensionalModel()) return;  // the plot shows the two-dimensional display of its run
  const float* abscissa = overS || bDLSIRh || bDLSIRhTimeCourse ? pMCDGrid : pMCDGridAlt;
  // An abscissa that the run left empty (the s column of a c(M) grid) keeps the limits.
  if (abscissa && nMCDGridPoints > 1 && abscissa[nMCDGridPoints] != abscissa[1]) {
    MCDsmin = abscissa[1];
    MCDsmax = abscissa[nMCDGridPoints];
  }
  if (!bMsTableRun && !bQuietDistPlotSetup)
    platform::MessageBox("", "may need to recalculate before integrating distribution data");
}

void FreeDistributionPlot() {
  delete pDistributionPlot;
  pDistributionPlot = nullptr;
}
