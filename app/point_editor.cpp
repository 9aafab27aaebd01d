// The point editor beside a clicked data point: "edit %s?", "delete %s?" and "cancel", with a
// circle on the point, and the second column "delete point?" / "-> notepad?".  Deleting the scan
// only leaves it out of the loaded set; deleting the point rewrites the scan's file (or writes a
// "_mod" copy that is loaded in its place); the text editor opens the scan's file itself.

#include <cmath>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "app/text_buttons.h"
#include "app/txla_window.h"
#include "platform/core/cursors.h"
#include "platform/core/dialog_host.h"
#include "platform/core/interrupt.h"
#include "platform/core/text_editor.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "plot/scan_colors.h"
#include "plot/screen_button.h"
#include "scandata/globals.h"
#include "scandata/scan_loading.h"
#include "scandata/scan_saves.h"
#include "scandata/scan_set.h"
#include "scandata/scan_set_view.h"

namespace {

// Puts back the pixels under the button and deletes it.
void RemoveButton(platform::DrawingSurface& window, CScreenButton*& button) {
  if (!button) return;
  button->RestoreBackground(window);
  delete button;
  button = nullptr;
}

// Scans averaged at loading are edited as they were averaged.
constexpr float kUnaveragedResolution = 0.00101f;

bool AskYes(const char* text) {
  return platform::MessageBox("", text, platform::Icon::Question, platform::Buttons::YesNo, true) ==
         platform::IDYES;
}

}  // namespace

void TXLAWindow::OpenPointEditor(int x, int y, int k) {
  PointEditorState& editor = PointEditing();
  if (bDLSData || k < 1 || k > nScans || !LoadedScans().HasOrder() || !ppScanFileName) return;
  DestroyScanNameButton();
  editor.nPointEditScan = k;
  editor.nPointEditPoint = PointerReadout().nHitPointIndex;
  const int s = LoadedScans().ByTime(k);
  const std::string name = ppScanFileName[s] ? ppScanFileName[s] : "";
  const float W = fClientWidth, H = fClientHeight;
  const std::string edit = "edit " + name + "?", remove = "delete " + name + "?";
  const TextButtonSize size = LegibleTextButtonSize(
      {edit.c_str(), remove.c_str(), "cancel"},
      (static_cast<float>(name.size()) * 7.0f + 40.0f) * W / 1400.0f + 10.0f, 0.018f * H);
  const float w = size.width, h = size.height;
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  const bool left = W > 0 && fx * 1400.0f / W >= 1200.0f;
  const float l = left ? fx - 10.0f - w : fx + 10.0f, r = left ? fx - 10.0f : fx + 10.0f + w;
  editor.nPointActionX = static_cast<int>(left ? fx - 10.0f - w - 2.0f : fx + 10.0f + w + 2.0f);
  editor.nPointActionY = y - 20;
  editor.bPointActionRight = left ? 0 : 1;
  if (!pEditScanButton) pEditScanButton = MakeTextButton(edit.c_str(), l, fy - 1.5f * h, r, fy - 0.5f * h);
  if (!pDeleteScanButton)
    pDeleteScanButton = MakeTextButton(remove.c_str(), l, fy - 0.5f * h, r, fy + 0.5f * h);
  if (!pPointCancelButton) pPointCancelButton = MakeTextButton("cancel", l, fy + 0.5f * h, r, fy + 1.5f * h);
  for (CScreenButton* b : {pEditScanButton, pDeleteScanButton, pPointCancelButton}) b->SaveBackground(*this);
  pEditScanButton->Show(*this);
  if (pDataPlot && LoadedScans().HasRadius() && LoadedScans().HasSignal() && editor.nPointEditPoint >= 1 &&
      editor.nPointEditPoint <= LoadedScans().Points(s)) {
    const double gx = pDataPlot->MapX(LoadedScans().Radius(s)[editor.nPointEditPoint]);
    const double gy = pDataPlot->MapY(LoadedScans().Signal(s)[editor.nPointEditPoint]);
    // Round the point as the panes draw it, on the canvas below the band above them.
    pEditScanButton->DrawCircleMarker(*this, ClientPixelX(gx, W), ClientPixelY(gy, H), 4,
                                      platform::RGB(255, 0, 0), ScanColor(k));
  }
  pDeleteScanButton->Show(*this);
  pPointCancelButton->Show(*this);
}

void TXLAWindow::OnPointEditorButton(int which) {
  PointEditorState& editor = PointEditing();
  if (bDLSData) return;
  switch (which) {
    case 0:
      if (pPointCancelButton) pPointCancelButton->Show(*this);
      WaitSeconds(0.1f);
      ClosePointEditor();
      break;
    case 1:
      if (pEditScanButton) pEditScanButton->Show(*this);
      WaitSeconds(0.1f);
      ShowPointActionButtons(editor.nPointActionX, editor.nPointActionY, editor.bPointActionRight != 0);
      break;
    case 2: {
      if (pDeleteScanButton) pDeleteScanButton->Show(*this);
      WaitSeconds(0.1f);
      const int k = editor.nPointEditScan;
      // Closed first: the reload paints the window anew, which the saved pixels would cover.
      ClosePointEditor();
      if (k >= 1 && k <= nScans) DeleteScanAndRerun(LoadedScans().ByTime(k));
      break;
    }
    default:
      break;
  }
}

void TXLAWindow::ShowPointActionButtons(int a, int b, bool right) {
  DestroyPointActionButtons();
  const float W = fClientWidth;
  const TextButtonSize size =
      LegibleTextButtonSize({"delete point?", "-> notepad?"},
                            static_cast<float>(98 * static_cast<int>(W) / 1400 + 10), 0.018f * fClientHeight);
  const float w = size.width, h = size.height;
  const float fa = static_cast<float>(a), fb = static_cast<float>(b);
  const float l = right ? fa : fa - 1.0f - w, r = right ? fa + w : fa - 1.0f;
  pDeletePointButton = MakeTextButton("delete point?", l, fb - 1.0f - h, r, fb - 1.0f);
  pNotepadButton = MakeTextButton("-> notepad?", l, fb, r, fb + h);
  pDeletePointButton->SaveBackground(*this);
  pNotepadButton->SaveBackground(*this);
  pDeletePointButton->Show(*this);
  pNotepadButton->Show(*this);
}

void TXLAWindow::OnPointActionButton(int which) {
  if (bDLSData) return;
  const int k = PointEditing().nPointEditScan, p = PointEditing().nPointEditPoint;
  BuildFileListFromScans(0);
  if (which == 1) {
    if (pDeletePointButton) pDeletePointButton->Show(*this);
    WaitSeconds(0.1f);
    ClosePointEditor();
    if (k > 0 && k <= nScans) DeleteScanPoint(LoadedScans().ByTime(k), p);
    return;
  }
  if (which != 2) return;
  if (pNotepadButton) pNotepadButton->Show(*this);
  WaitSeconds(0.1f);
  ClosePointEditor();
  bool reload = false;
  {
    PromptScope prompts(*this);
    if (k > 0 && k <= nScans && k <= nTmpFileNames && ppTmpFileName && ppTmpFileName[k]) {
      const std::string path = ppTmpFileName[k];
      const platform::LaunchResult editor = platform::OpenInTextEditor(path);
      if (!editor.started) {
        // Nothing was edited: there is nothing to reload.
        platform::MessageBox("ERROR", "could not open " + path + " in a text editor: " + editor.error,
                             platform::Icon::None, platform::Buttons::OK, true);
        return;
      }
    }
    reload = AskYes("reload scans for changes to take effect?");
  }
  if (reload) ReloadKeepingZoom();
}

void TXLAWindow::ReloadKeepingZoom() {
  ZoomHistory& zoom = DataZoom();
  {
    platform::WaitCursor wait;
    bLoadingScans = 1;
    ReloadAllDataAndRun();
    bLoadingScans = 0;
    // A paint held during the reload follows now.
    if (IsInvalid()) Invalidate();
    if (pDataPlot) {
      pDataPlot->SetRange(zoom.pZoomXMin[zoom.nZoomLevel], zoom.pZoomXMax[zoom.nZoomLevel],
                          zoom.pZoomYMin[zoom.nZoomLevel], zoom.pZoomYMax[zoom.nZoomLevel]);
      pDataPlot->MakeMetaFile();
    }
  }
  RepaintDataPaneAndMarkers();
}

void TXLAWindow::DeleteScanAndRerun(int s) {
  BuildFileListFromScans(s);
  ReloadAllDataAndRun();
  bChangedSinceRun = 1;
}

void TXLAWindow::DeleteScanPoint(int s, int p) {
  if (s < 1 || s > nScans || p <= 0 || !LoadedScans().HasPoints() || p > LoadedScans().Points(s)) return;
  bool overwrite = false;
  {
    PromptScope prompts(*this);
    if (xRadialResolution > kUnaveragedResolution && !AskYes("data are pre-averaged - continue anyway?"))
      return;
    overwrite = AskYes("overwrite original scan?");
  }
  {
    platform::WaitCursor wait;
    SaveModifiedScan(s, p, overwrite);
  }
  ReloadKeepingZoom();
}

void TXLAWindow::ClosePointEditor() {
  if (bDLSData) return;
  PointEditing().nPointEditScan = 0;
  // The second column saved its pixels last, over the edge of the first: it goes first, so that
  // each button puts back what lay under it.
  DestroyPointActionButtons();
  RemoveButton(*this, pDeleteScanButton);
  // Restoring "edit %s?" also erases the circle on the point.
  RemoveButton(*this, pEditScanButton);
  RemoveButton(*this, pPointCancelButton);
}

void TXLAWindow::DestroyPointActionButtons() {
  RemoveButton(*this, pDeletePointButton);
  RemoveButton(*this, pNotepadButton);
}
