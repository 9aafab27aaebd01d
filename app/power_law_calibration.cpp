#include "app/power_law_calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/ask_yes.h"
#include "app/command_window.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "numerics/matrix_file.h"
#include "numerics/nrutil.h"
#include "numerics/straight_line.h"
#include "platform/core/dialog_host.h"
#include "platform/core/interrupt.h"
#include "platform/core/prompts.h"
#include "platform/core/services.h"
#include "plot/client_pixels.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "plot/side_plots.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"

namespace {

constexpr const char* kCaption = "CALIBRATE C(M) POWER LAW";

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

// Renders the side plot and plays it at once over a white rectangle from (1, 1) to (1400, 1000)
// of the window's logical units (plot/client_pixels.h), both on the canvas below the band that the
// panes keep for the status texts; its texts go to the window's draw log.
void ShowPlot(CommandWindow& w) {
  if (!bSidePlotFixedRange) pSidePlot->Rescale();
  pSidePlot->pDrawLog = w.DrawLog();
  pSidePlot->MakeMetaFile();
  pSidePlot->pDrawLog = nullptr;
  platform::FrameWindow::ClientDC dc(w);
  const QSize client = w.ClientSize();
  const double width = client.width(), height = client.height();
  dc->FillRect(QRectF(QPointF(ClientPixelX(1, width), ClientPixelY(1, height)),
                      QPointF(ClientPixelX(1400, width), ClientPixelY(1000, height))),
               Qt::white);
  if (pSidePlot->hMetaFile) pSidePlot->hMetaFile->Play(dc.dc(), w.ClientRectF(), "side plot");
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

int CalibrateCMPowerLaw(CommandWindow& w) {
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

  char caption[100];
  std::snprintf(caption, sizeof caption, "ks = %.3e, kb = %.3e  (press a key to continue...)", ks, kb);
  ShowPowerLawCalibrationPlot(x.data(), y.data(), n, a, kb, caption);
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
  FreeSidePlot();
  bSidePlotShown = 1;
  w.RequestRepaint();
  return 1;
}
