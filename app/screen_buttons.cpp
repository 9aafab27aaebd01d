// The confirm pair of the main window: "confirm" / "cancel" beside a moved marker line, or the
// question "move fit limits, too?" of a confirmed meniscus or bottom (plot/screen_button.h).

#include <cstring>

#include "app/globals.h"
#include "app/txla_window.h"
#include "equilibrium/globals.h"
#include "plot/globals.h"
#include "plot/screen_button.h"

namespace {

// The on-state face of the window's buttons: R 255, G 150, B 150.
constexpr platform::COLORREF kButtonFaceOn = 0x9696FF;

// Device pixels to the window's logical units (1400 x 1000 over the client size of the last
// paint); 0 without a size.
float LogicalX(float px) { return nClientWidth > 0 ? px * 1400.0f / static_cast<float>(nClientWidth) : 0.0f; }
float LogicalY(float py) {
  return nClientHeight > 0 ? py * 1000.0f / static_cast<float>(nClientHeight) : 0.0f;
}

// A toggle button that shows text in both states over the pixel rectangle.
CScreenButton* MakePairButton(const char* text, float left, float top, float right, float bottom) {
  auto* button = new CScreenButton();
  button->SetRect(LogicalY(top), LogicalX(left), LogicalY(bottom), LogicalX(right));
  const int n = static_cast<int>(std::strlen(text));
  button->SetTexts(text, n, text, n);
  button->crFaceOn = kButtonFaceOn;
  button->Render();
  return button;
}

}  // namespace

void TXLAWindow::ShowConfirmButtons(int x, int y) {
  // The bounds question stands where the pair of the marker's move stood.
  if (bAskMoveBounds) x = nConfirmButtonsX, y = nConfirmButtonsY;
  if (!pConfirmButton || !pCancelButton) {
    const char* upper = bAskMoveBounds ? "move fit limits, too?" : "confirm";
    // 21 characters of the question at 6 units, of "confirm" at 2.5.
    const float W = static_cast<float>(nClientWidth), H = static_cast<float>(nClientHeight);
    const float w = 21.0f * (bAskMoveBounds ? 6.0f : 2.5f) * W / 1400.0f + 5.0f;
    const float h = 0.018f * H;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const bool right = LogicalX(fx) < 1250.0f;
    const float left = right ? fx + 1 : fx - w, rightEdge = right ? fx + w : fx - 1;
    if (!pConfirmButton) pConfirmButton = MakePairButton(upper, left, fy - 1 - h, rightEdge, fy - 1);
    if (!pCancelButton) pCancelButton = MakePairButton("cancel", left, fy, rightEdge, fy + h);
  }
  nConfirmButtonsX = x;
  nConfirmButtonsY = y;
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
