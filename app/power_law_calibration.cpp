#include "app/power_law_calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/command_modules.h"
#include "app/txla_window.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/matrix_file.h"
#include "numerics/nrutil.h"
#include "numerics/straight_line.h"
#include "platform/core/dialog_host.h"
#include "platform/core/interrupt.h"
#include "platform/core/prompts.h"
#include "platform/core/services.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"

namespace {

constexpr const char* kCaption = "CALIBRATE C(M) POWER LAW";

// The layout units of the data and residual panes together, which the plot covers.
constexpr int kPanesTop = 50;
constexpr int kPanesLeft = 75;
constexpr int kPanesBottom = 950;
constexpr int kPanesRight = 975;

// The plot of a calibration: the pairs as log10 M, log10 s and the fitted line, in curves that own
// their vectors; the plot borrows them (it is declared last, so it goes first).
struct CalibrationPlot {
  CCurve points{new CVector(), new CVector()};
  CCurve line{new CVector(), new CVector()};
  CWINPlot plot;
  CalibrationPlot() {
    points.bOwnsVectors = 1;
    line.bOwnsVectors = 1;
  }
};
std::unique_ptr<CalibrationPlot> gPlot;

void Append(CCurve& curve, float x, float y) {
  curve.x->Append(x);
  curve.y->Append(y);
}

// The calibration file, in the data folder of the per-data-set parameter file.
bool ChooseCalibrationFile(std::string* path) {
  const PathParts parts = SplitPath(szTmpParsFile);
  platform::FileDialogRequest request;
  request.title = "please locate the calibration file";
  request.filters = {{"calibration text files (*.dat)", "*.dat"}};
  request.defaultExt = "dat";
  request.fileMustExist = true;
  request.pathMustExist = true;
  request.initialFolder = parts.drive + parts.dir;
  request.initialName = "calibration.dat";
  const platform::FileDialogResult result = platform::dialogs().fileDialog(request);
  if (!result.ok || result.names.empty()) return false;
  *path = result.path();
  return true;
}

// log10 M and log10 s of every pair with both values above 0 (the others have no logarithm), in
// 1-based vectors (element 0 unused).
void ReadPairs(const std::string& path, std::vector<float>* x, std::vector<float>* y) {
  x->assign(1, 0.0f);
  y->assign(1, 0.0f);
  int rows = 0;
  float** m = ReadMatrixColumns(path.c_str(), 2, &rows);
  if (!m) return;
  for (int r = 1; r <= rows; ++r) {
    const float s = m[1][r], mass = m[2][r];
    if (s > 0 && mass > 0) {
      x->push_back(std::log10(mass));
      y->push_back(std::log10(s));
    }
  }
  free_matrix(m, 1, 2, 1, rows);
}

bool AllEqual(const std::vector<float>& v) {
  return std::all_of(v.begin() + 1, v.end(), [&](float e) { return e == v[1]; });
}

// Builds the plot of the points x[1..n], y[1..n] and the line y = kb x + a: through the inner
// points' x and beyond the first and last by a tenth of their distance (a single point: from 0.7
// to 1.3 times its x).
void MakePlot(const std::vector<float>& x, const std::vector<float>& y, float a, float kb, float ks) {
  gPlot = std::make_unique<CalibrationPlot>();
  CalibrationPlot& p = *gPlot;
  const std::size_t n = x.size() - 1;
  std::vector<float> lineX;
  if (n == 1) {
    Append(p.points, x[1], y[1]);
    Append(p.points, x[1], y[1]);
    lineX = {0.7f * x[1], 1.3f * x[1]};
  } else {
    for (std::size_t i = 1; i <= n; ++i) Append(p.points, x[i], y[i]);
    const float span = x[n] - x[1];
    lineX.push_back(x[1] - 0.1f * span);
    for (std::size_t i = 2; i < n; ++i) lineX.push_back(x[i]);
    lineX.push_back(x[n] + 0.1f * span);
  }
  for (float lx : lineX) Append(p.line, lx, kb * lx + a);

  CWINPlot& plot = p.plot;
  plot.SetPlotRect(kPanesTop, kPanesLeft, kPanesBottom, kPanesRight);
  plot.AddCurve(&p.points);
  plot.SetCurveStyle(0, 6);
  plot.nMarkerSize = 10;
  nMarkSize = 15;
  plot.AddCurve(&p.line);
  plot.SetCurveStyle(1, -1);
  plot.SetXLabel("log10(M)");
  plot.SetYLabel("log10(s)");
  const float x0 = std::min(lineX.front(), lineX.back()), x1 = std::max(lineX.front(), lineX.back());
  const float y0 = p.line.y->Min(), y1 = p.line.y->Max();
  const float margin = 0.05f * (y1 - y0);
  plot.SetRange(x0, x1, y0 - margin, y1 + margin);
  char caption[100];
  std::snprintf(caption, sizeof caption, "ks = %.3e, kb = %.3e  (press a key to continue...)", ks, kb);
  plot.SetCaption(caption);
  plot.SetCaptionYOffset(-10);
}

// Renders the plot and plays it at once over a white rectangle from (1, 1) to (1400, 1000) of the
// window's 1399 x 1000 logical mapping.
void ShowPlot(TXLAWindow& w) {
  CWINPlot& plot = gPlot->plot;
  plot.pDrawLog = w.DrawLog();
  plot.MakeMetaFile();
  plot.pDrawLog = nullptr;
  platform::FrameWindow::ClientDC dc(w);
  const QSize client = w.ClientSize();
  const double sx = client.width() / static_cast<double>(platform::kCanvasWidth);
  const double sy = client.height() / static_cast<double>(platform::kCanvasHeight);
  dc->FillRect(QRectF(QPointF(1 * sx, 1 * sy), QPointF(1400 * sx, 1000 * sy)), Qt::white);
  if (plot.hMetaFile) plot.hMetaFile->Play(dc->painter(), QRectF(QPointF(0, 0), QSizeF(client)));
  w.Flush();
}

// The plot stays until a key is pressed; the poll takes the key.
bool WaitForKey() {
  while (!KeyWasPressed()) {
    if (platform::QuitRequested()) return false;
    WaitSeconds(0.2f);
  }
  return true;
}

}  // namespace

void FreeCalibrationPlot() { gPlot.reset(); }

int CalibrateCMPowerLaw(TXLAWindow& w) {
  if (!AskYes(kCaption,
              "select enter ASCII file with calibration data\nformat: each row with two columns containing "
              "(s M) pairs, tab or space-delimited\n(if there's only one calibration point, scaling exponent "
              "will be requested as user input)"))
    return 0;
  std::string path;
  if (!ChooseCalibrationFile(&path)) return 0;
  std::vector<float> x, y;
  ReadPairs(path, &x, &y);
  const int n = static_cast<int>(x.size()) - 1;
  if (n < 1) return 0;

  float a = 0, kb = 0;
  if (n == 1) {
    InputFloat(&kb, 0.66f, true, "scaling exponent:", "c(M) with scaling law");
    a = y[1] - kb * x[1];
  } else if (AllEqual(x)) {
    platform::MessageBox("C(M) POWERLAW",
                         "all calibration points have the same molar mass:\nno power law can be fitted",
                         platform::Icon::None, platform::Buttons::OK, true);
    return 0;
  } else {
    FitStraightLine(&a, &kb, x.data(), y.data(), n);
  }
  const float ks = std::pow(10.0f, a);

  gPlot.reset();
  MakePlot(x, y, a, kb, ks);
  ShowPlot(w);
  if (!WaitForKey()) return 0;

  char question[100];
  std::snprintf(question, sizeof question, "ks = %.3e, kb = %.3e\naccept?", ks, kb);
  if (!AskYes(kCaption, question)) return 0;
  pConc[3] = ks;
  pFitParams[11] = ks;
  xScalingKs = ks;
  pCompExtra[3] = kb;
  pFitParams[18] = kb;
  xScalingBs = kb;
  gPlot.reset();
  w.Invalidate(true);
  return 1;
}
