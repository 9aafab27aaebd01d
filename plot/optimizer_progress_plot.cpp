/*
 * Turns one equilibrium simulation into a plot by copying its rms differences and rotor-speed
 * course into vectors, wrapping these in curves and adding the curves to the plot. One
 * ProgressPlot object, held in a function-local static, owns the whole chain, so a new picture
 * replaces all of it together.
 */
#include "plot/optimizer_progress_plot.h"

#include <memory>
#include <vector>

#include "equilibrium/approach_to_eq_sim.h"
#include "equilibrium/time_to_eq_optimizer.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"

namespace {

// Members are destroyed in reverse order: the plot, then the curves, then the vectors whose
// addresses the curves were given. Keep this order.
struct ProgressPlot {
  CVector time, rms, rpmTime, rpm;
  std::unique_ptr<CCurve> rmsCurve, rpmCurve;
  std::unique_ptr<CWINPlot> plot;
};

std::unique_ptr<ProgressPlot>& Current() {
  static std::unique_ptr<ProgressPlot> current;
  return current;
}

}  // namespace

CWINPlot* MakeOptimizerProgressPlot(const CApproachToEqSim& sim, float durationH) {
  auto p = std::make_unique<ProgressPlot>();
  for (int i = 1; i <= sim.nOutputs; ++i) {
    p->time.Append(sim.pTimeH[i]);
    p->rms.Append(sim.pRmsDiff[i]);
  }
  std::vector<float> courseH, courseRpm;
  const int n = sim.RpmCourseArrays(&courseH, &courseRpm);
  for (int i = 1; i <= n; ++i) {
    p->rpmTime.Append(courseH[i]);
    // Both curves share one y axis: half of kPlotRpmMax is drawn at half of kPlotDiffMax.
    p->rpm.Append(courseRpm[i] * kPlotDiffMax / kPlotRpmMax);
  }
  p->rmsCurve = std::make_unique<CCurve>(&p->time, &p->rms);
  p->rpmCurve = std::make_unique<CCurve>(&p->rpmTime, &p->rpm);
  p->plot = std::make_unique<CWINPlot>();
  CWINPlot& plot = *p->plot;
  plot.SetPlotRect(nDataPlotTop, nPlotLeft, nResidPlotBottom, nPlotRight);
  plot.AddCurve(p->rmsCurve.get());
  plot.AddCurve(p->rpmCurve.get());
  plot.SetCurveColor(0, RGB(255, 0, 255));
  plot.SetCurveColor(1, RGB(0, 0, 240));
  plot.ToggleConnectPoints();
  plot.SetXLabel("time (h)");
  plot.SetYLabel("difference to eq");
  plot.SetRange(0, durationH, 0, kPlotDiffMax);
  Current() = std::move(p);  // the previous plot goes
  // The move passes on only ownership, so the reference stays valid until the next make or free.
  return &plot;
}

CWINPlot* OptimizerProgressPlot() { return Current() ? Current()->plot.get() : nullptr; }

void FreeOptimizerProgressPlot() { Current().reset(); }
