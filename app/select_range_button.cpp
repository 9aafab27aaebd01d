/*
 * Switches the distribution's range selection on and off through flags shared with the right mouse
 * button. OnSelectRangeButton either integrates the ranges of a file at once or sets
 * bIntegrationRangeRequest and lets StartRangeSelection arm the selection; the band drawn
 * afterwards does the work. The button object is shared through pSelectRangeButton, and a null
 * pointer means there is none.
 */
#include "app/select_range_button.h"

#include "app/command_window.h"
#include "app/distribution_tools.h"
#include "app/globals.h"
#include "distrib/globals.h"
#include "platform/core/cursors.h"
#include "platform/core/dialog_host.h"
#include "platform/core/preference_files.h"
#include "platform/core/start_state.h"
#include "plot/analysis_plots.h"
#include "plot/globals.h"
#include "plot/screen_button.h"

void CreateSelectRangeButton() {
  // An existing button keeps its old rectangle; a new size needs DestroySelectRangeButton first.
  if (pSelectRangeButton) return;
  const float w = static_cast<float>(nClientWidth), h = static_cast<float>(nClientHeight);
  // Example for 1400 x 1000 pixels, nPlotRight 950 and nDistPlotTop 600: right 1320, left 1240,
  // top 571, bottom 598.
  const float right = static_cast<float>(nPlotRight) * 1.4f - 10;
  const float left = right - (30 * w / 1400 + 50);
  const float top = static_cast<float>(nDistPlotTop) - 1 - (0.018f * h + 10);
  const float bottom = static_cast<float>(nDistPlotTop) - 2;
  auto* button = new CScreenButton();
  button->SetRect(top, left, bottom, right);
  // The numbers are the label lengths and must change with the texts.
  button->SetTexts("integrate", 9, "select range", 12);
  button->nType = 2;
  button->crFaceOn = 0x9696FF;
  button->Render();
  pSelectRangeButton = button;
}

void DestroySelectRangeButton() {
  delete pSelectRangeButton;
  pSelectRangeButton = nullptr;
}

void ToggleSelectRangeButton() {
  if (pSelectRangeButton) pSelectRangeButton->Toggle();
}

void OnSelectRangeButton(CommandWindow& w) {
  if (bRangeSelectionArmed) {
    bRangeBand = bRangeSelectionArmed = bIntegrationRangeRequest = bRangeZoom = 0;
    if (pSelectRangeButton) pSelectRangeButton->Show(w);
    w.SetCursor(platform::Cursor::Arrow);
    return;
  }
  if (nPeakLabels > 0) DestroyPeakButtons(&w);
  if (bIntegrationRangesFromFile) {
    // This integration is finished when the call returns and leaves nothing armed, so the face
    // goes back first.
    ToggleSelectRangeButton();
    if (pSelectRangeButton) pSelectRangeButton->Show(w);
    IntegrateDistributionRanges(w);
    return;
  }
  // Set before the call, which picks the hint's caption by it.
  bIntegrationRangeRequest = 1;
  StartRangeSelection(w);
}

void StartRangeSelection(CommandWindow& w) {
  if (!pDistributionPlot) return;
  if (bInfoWizardMessages) {
    CommandWindow::PromptScope prompts(w);
    platform::MessageBox(bIntegrationRangeRequest ? "SELECT INTEGRATION RANGE" : "SELECT RANGE",
                         "determine the range by drawing a rectangle while the right mouse button is down",
                         platform::Icon::None, platform::Buttons::OK, true);
  }
  w.SetCursor(platform::Cursor::Cross);
  // Armed only once the hint is closed; from then on another click on the button cancels.
  bRangeSelectionArmed = 1;
}

// The button goes with the rest of the window's state when the start state is restored
// (platform/core/start_state.h).
[[maybe_unused]] static const bool kStartStateKept =
    platform::AddStartState(platform::Layer::App, [](platform::StartState&) {}, [] { DestroySelectRangeButton(); });
