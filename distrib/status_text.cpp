/*
 * Looks up the live view at each call, keeping no pointer.
 */
#include "distrib/status_text.h"

#include "lamm/lamm_live_view.h"

void ShowDistribStatus(int x, int y, const std::string& text) {
  if (LammLiveView* view = GetLammLiveView()) view->DrawStatusText(x, y, text);
}
