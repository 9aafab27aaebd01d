#include "app/mstar_screen.h"

#include "app/txla_window.h"

std::vector<std::string> asMStarScreenCalls;

void MStarButtonClick(TXLAWindow& window, int i) {
  asMStarScreenCalls.push_back("MStarButtonClick " + std::to_string(i));
  window.RequestRepaint();
}

void PaintMStarSingle(TXLAWindow& window) {
  asMStarScreenCalls.push_back("PaintMStarSingle");
  window.RequestRepaint();
}

void PaintMStarMulti(TXLAWindow& window) {
  asMStarScreenCalls.push_back("PaintMStarMulti");
  window.RequestRepaint();
}

void MStarMouseRelease(TXLAWindow&, int plot, int x0, int x1) {
  asMStarScreenCalls.push_back("MStarMouseRelease " + std::to_string(plot) + " " + std::to_string(x0) + " " +
                               std::to_string(x1));
}
