// The on-screen buttons of the main window (plot/screen_button.h): the noise buttons above the
// data pane, the confirm pair "confirm" / "cancel" beside a moved marker line (or the question
// "move fit limits, too?" of a confirmed meniscus or bottom), and the label that names the scan
// under the mouse pointer.  The select-range button is in app/select_range_button.cpp.

#include <QFontMetrics>
#include <QGuiApplication>
#include <algorithm>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "app/text_buttons.h"
#include "app/txla_window.h"
#include "equilibrium/globals.h"
#include "fit/globals.h"
#include "platform/core/interrupt.h"
#include "plot/client_pixels.h"
#include "plot/globals.h"
#include "plot/scan_colors.h"
#include "plot/screen_button.h"
#include "scandata/globals.h"
#include "scandata/noise_subtraction.h"
#include "scandata/scan_set_view.h"

namespace {

// The on-state face of the window's buttons: R 255, G 150, B 150.
constexpr platform::COLORREF kButtonFaceOn = 0x9696FF;

// Device pixels to the window's logical units (1400 x 1000 over the client size of the last
// paint); 0 without a size.
float LogicalX(float px) { return nClientWidth > 0 ? px * 1400.0f / static_cast<float>(nClientWidth) : 0.0f; }
float LogicalY(float py) {
  const int h = nClientHeight - nCanvasTop;
  return h > 0 ? (py - static_cast<float>(nCanvasTop)) * 1000.0f / static_cast<float>(h) : 0.0f;
}

// A push button above the data pane, its rectangle in logical units.
CScreenButton* MakeNoiseButton(const char* text, float top, float bottom) {
  const float W = static_cast<float>(nClientWidth);
  // Both as wide as "remove TI and RI" (16 characters).
  const float w = 3.0f * 16.0f * W / 1400.0f + 60.0f;
  const float right = static_cast<float>(nPlotRight) * 1.4f - 10.0f;
  auto* button = new CScreenButton();
  button->SetRect(top, right - w, bottom, right);
  const int n = static_cast<int>(std::strlen(text));
  button->SetTexts(text, n, text, n);
  button->nType = 1;
  button->crFaceOn = kButtonFaceOn;
  button->Render();
  return button;
}

}  // namespace

TextButtonSize LegibleTextButtonSize(std::initializer_list<const char*> labels, float minWidth,
                                     float minHeight) {
  const QFontMetrics metrics(QGuiApplication::font());
  const float textPixels = static_cast<float>(std::max(metrics.height(), 12));
  int widest = 0;
  for (const char* label : labels)
    widest = std::max(widest, metrics.horizontalAdvance(QString::fromLatin1(label)));
  TextButtonSize size;
  size.width = std::max(static_cast<float>(widest + 2 * metrics.averageCharWidth() + 6), minWidth);
  size.height = std::max(textPixels + 6.0f, minHeight);
  return size;
}

CScreenButton* MakeTextButton(const char* text, float left, float top, float right, float bottom) {
  auto* button = new CScreenButton();
  button->SetRect(LogicalY(top), LogicalX(left), LogicalY(bottom), LogicalX(right));
  const int n = static_cast<int>(std::strlen(text));
  button->SetTexts(text, n, text, n);
  button->crFaceOn = kButtonFaceOn;
  button->Render();
  return button;
}

void TXLAWindow::CreateNoiseButtons(bool repaint) {
  const float h = 0.018f * static_cast<float>(nClientHeight);
  const float top = static_cast<float>(nDataPlotTop);
  if (!pRemoveNoiseButton)
    pRemoveNoiseButton = MakeNoiseButton("remove TI and RI", top - 1 - 2 * h, top - 2 - h);
  if (!pRestoreTINoiseButton)
    pRestoreTINoiseButton = MakeNoiseButton("restore TI noise", top - 1 - h, top - 2);
  if (!repaint) return;
  RepaintDataPaneAndMarkers();
  // They stand above the pane, which that repaint does not reach.
  if (SerialFitRun().bSerialFitRunning) return;
  pRemoveNoiseButton->Show(*this);
  pRestoreTINoiseButton->Show(*this);
}

void TXLAWindow::DestroyNoiseButtons(bool repaint) {
  const bool shown = pRemoveNoiseButton || pRestoreTINoiseButton;
  delete pRemoveNoiseButton;
  pRemoveNoiseButton = nullptr;
  delete pRestoreTINoiseButton;
  pRestoreTINoiseButton = nullptr;
  if (!repaint) return;
  RepaintDataPaneAndMarkers();
  // Nothing saved the pixels under them: the next paint shows the window without them.
  if (shown) RequestRepaint();
}

void TXLAWindow::OnRemoveNoiseButton() {
  // During the realtime update the next file would bring the noise back into a set without it.
  if (nScans <= 0 || !blocalFitRINoise || bRealtimeUpdate) return;
  SubtractAllNoiseFromData(blocalFitRINoise != 0);
  RepaintDataPaneAndMarkers();
}

void TXLAWindow::OnRestoreTINoiseButton() {
  if (nScans <= 0 || !blocalFitTimeIndepNoise) return;
  RestoreTINoiseToData(blocalFitTimeIndepNoise != 0);
  RepaintDataPaneAndMarkers();
}

void TXLAWindow::OnConfirmButton(bool bAccept) {
  CScreenButton* pressed = bAccept ? pConfirmButton : pCancelButton;
  if (pressed) pressed->Show(*this);
  WaitSeconds(0.1f);
  EndMarkerEdit(bAccept);
}

void TXLAWindow::ShowScanNameButton(int k, int x, int y) {
  if (k == ScanNameLabel().nScanNameShown && pScanNameButton) return;
  DestroyScanNameButton();
  if (k < 1 || k > nScans || !LoadedScans().HasOrder() || !ppScanFileName) return;
  ScanNameLabel().nScanNameX = x, ScanNameLabel().nScanNameY = y, ScanNameLabel().nScanNameShown = k;
  std::string name = ppScanFileName[LoadedScans().ByTime(k)] ? ppScanFileName[LoadedScans().ByTime(k)] : "";
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const float W = static_cast<float>(nClientWidth), H = static_cast<float>(nClientHeight);
  const float w = static_cast<float>(name.size()) * 8.0f * W / 1400.0f + 5.0f;
  const float h = 0.018f * H;
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  const bool left = LogicalX(fx) >= 1300.0f;
  const float l = left ? fx - 1 - w : fx + 1, r = left ? fx - 1 : fx + 1 + w;
  auto* label = new CScreenButton();
  label->SetRect(LogicalY(fy - h), LogicalX(l), LogicalY(fy - 1), LogicalX(r));
  const int n = static_cast<int>(name.size());
  label->SetTexts(name.c_str(), n, name.c_str(), n);
  label->bFlat = 1;
  label->SetBold();
  label->SetTextOnBaseline();
  label->crText = 0;
  label->crFace = ScanColor(k);
  label->Render();
  label->SaveBackground(*this);
  label->Show(*this);
  pScanNameButton = label;
}

void TXLAWindow::DestroyScanNameButton() {
  ScanNameLabelState& label = ScanNameLabel();
  if (pScanNameButton) pScanNameButton->RestoreBackground(*this);
  delete pScanNameButton;
  pScanNameButton = nullptr;
  label.nScanNameX = label.nScanNameY = label.nScanNameShown = 0;
}

void TXLAWindow::ShowConfirmButtons(int x, int y) {
  MarkerEditState& edit = MarkerEditing();
  // The bounds question stands where the pair of the marker's move stood.
  if (edit.bAskMoveBounds) x = edit.nConfirmButtonsX, y = edit.nConfirmButtonsY;
  if (!pConfirmButton || !pCancelButton) {
    const char* upper = edit.bAskMoveBounds ? "move fit limits, too?" : "confirm";
    const float W = static_cast<float>(nClientWidth), H = static_cast<float>(nClientHeight);
    // 21 characters of the question at 6 units, of "confirm" at 2.5, or more for legible labels.
    const TextButtonSize size = LegibleTextButtonSize(
        {upper, "cancel"}, 21.0f * (edit.bAskMoveBounds ? 6.0f : 2.5f) * W / 1400.0f + 5.0f, 0.018f * H);
    const float w = size.width, h = size.height;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const bool right = LogicalX(fx) < 1250.0f;
    const float left = right ? fx + 1 : fx - w, rightEdge = right ? fx + w : fx - 1;
    if (!pConfirmButton) pConfirmButton = MakeTextButton(upper, left, fy - 1 - h, rightEdge, fy - 1);
    if (!pCancelButton) pCancelButton = MakeTextButton("cancel", left, fy, rightEdge, fy + h);
  }
  edit.nConfirmButtonsX = x;
  edit.nConfirmButtonsY = y;
  pConfirmButton->Show(*this);
  pCancelButton->Show(*this);
}

void TXLAWindow::DestroyConfirmButtons(bool repaint) {
  delete pConfirmButton;
  pConfirmButton = nullptr;
  delete pCancelButton;
  pCancelButton = nullptr;
  if (repaint && !bMStarScreen) RepaintDataPaneAndMarkers();
}
