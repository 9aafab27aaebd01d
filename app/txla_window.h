#pragma once
// TXLAWindow: Ravlen's main window.  It paints the panes of the analysis modes or the plots of the
// Fenk mode, and keeps what the command handlers share: the transfer buffers of the parameter
// dialogs (so that each dialog opens with the values of its last use), the help mode, the busy
// flags of Run and Fit, and the two open-file descriptions of the loaders.  The command handlers
// themselves live in the command modules of their menu areas (app/commands/command_modules.h),
// which the application joins into the window's response table; it installs the engine hooks
// too (TXLAWindow::Parts).  The window knows neither.  What the handlers and the window's helpers
// use of it is CommandWindow (app/command_window.h), which this window implements.
//
// Construction follows the build mode (platform/core/build_mode.h): the analysis and M* modes
// show "Sedimentation Analysis", the Fenk mode its own caption and reads its parameter file.
// SetupWindow runs once after construction (TXLAApp::InitMainWindow calls it).
//
// GUI thread only.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/command_window.h"
#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"
#include "platform/qt/frame_window.h"
#include "platform/qt/printing.h"
#include "plot/client_pixels.h"

struct DialogTransfers;  // app/dialog_transfers.h
class CWINPlot;
class LammLiveView;
class WindowLammLiveView;
class WindowStatusTexts;

class TXLAWindow : public CommandWindow {
  Q_OBJECT
 public:
  // The height of the band above the panes that holds the status texts (0: none), the box in which
  // the text asked for at (x, y) stands now (empty: none), and where a progress line asked for at
  // (x, y) is placed (app/status_texts.h).
  int ReportBandHeight() const;
  QRectF StatusTextBox(int x, int y) const;
  QPoint ProgressLinePlace(int x, int y) const override;
  // A report or a progress is about to be shown: the panes give it its band.  The panes keep one
  // from the first paint that shows loaded scans; panes not painted yet get it from the next paint
  // on, or at once with now.  Run and Fit ask with now before their work holds the picture, so
  // that the panes never move under the progress they write.
  void ReserveReportBand(bool now) override;
  // What the application gives the window it makes (TXLAApp::InitMainWindow): the engine hooks,
  // installed first thing with the window's live view of the Lamm solutions and removed as it
  // closes (app/engine_hooks.h); the command modules' handlers, entered in the response table
  // (app/commands/command_modules.h); the help prompt that help mode shows instead of a command;
  // and the load of files dropped on the window.  A part left empty is skipped.
  struct Parts {
    std::function<void(TXLAWindow&, LammLiveView*)> installEngineHooks;
    std::function<void()> removeEngineHooks;
    std::function<void(TXLAWindow&)> bindCommands;
    std::function<void(TXLAWindow&)> helpPrompt;
    std::function<void(TXLAWindow&, const std::vector<std::string>&)> dropFiles;
  };
  TXLAWindow(const char* caption, Parts parts);
  ~TXLAWindow() override;

  // Check marks from the options, sound counts and the greeting, dropped files accepted.
  void SetupWindow();

  // Enters a handler of the window itself for command id (tests, tools).
  using CommandWindow::BindHandler;
  void BindHandler(int id, void (*handler)(TXLAWindow& window));

  // ---- CommandWindow (app/command_window.h) ----
  void PlayPlot(platform::DC& dc, CWINPlot* plot, const char* name) override;
  DialogTransfers& Transfers() override { return *transfers_; }
  void BindHandler(int id, CommandHandler handler) override;
  void WriteDebugLog(const char* text) override;
  bool ChooseSaveFileName(char* path, int maxLength, const char* title, const char* defaultExt) override;
  bool ChooseOpenFileName(char* path, int maxLength, const char* title) override;
  void UpdateDataMenuItems() override;
  bool FloToolsItemInserted() const override { return bFloToolsInserted != 0; }
  void SetCommandEnabled(int id, bool enabled) override;
  bool HelpModeTest() override;
  void UseRecordedScanTimes() override;
  void DropRotorRamp() override;
  void UseW2tScanTimes() override;
  void CheckExternalViewers() override;
  void RequestRepaint() override;
  void RepaintDataPaneAndMarkers() override;
  void RepaintDataPane() override;
  void RepaintResidualsPane() override;
  void RepaintDistributionPane() override;
  void UpdateDisplaysDuringFit() override;
  void DrawFitOverlay() override;
  void DrawResidualBitmap() override;
  bool CopyResidualBitmap() override;
  void RepaintMarkerLines() override;
  void DrawMarkerLine(int x, platform::COLORREF colour, int pane) override;
  void DrawDashedMarkerLine(int x, platform::COLORREF colour, int nDashes, int pane) override;
  void MoveCursorLine(int x, bool bEraseOld, int pane) override;
  void DrawRubberBand(int x0, int y0, int x1, int y1) override;
  int DataPixelX(float value) const override;
  void SlideMarker() override;
  void EndMarkerEdit(bool bAccept) override;
  void CreateNoiseButtons(bool repaint) override;
  void DestroyNoiseButtons(bool repaint) override;
  void OnRemoveNoiseButton() override;
  void OnRestoreTINoiseButton() override;
  void OnConfirmButton(bool bAccept) override;
  void ShowScanNameButton(int k, int x, int y) override;
  void DestroyScanNameButton() override;
  void ShowConfirmButtons(int x, int y) override;
  void DestroyConfirmButtons(bool repaint) override;
  void OnPointEditorButton(int which) override;
  void OpenPointEditor(int x, int y, int k) override;
  void OnPointActionButton(int which) override;
  void ShowPointActionButtons(int a, int b, bool right) override;
  void DeleteScanAndRerun(int s) override;
  void DeleteScanPoint(int s, int p) override;
  void ClosePointEditor() override;
  void DestroyPointActionButtons() override;
  bool IsInDataPane(int x, int y) const override;
  bool IsInDistributionPane(int x, int y) const override;

 protected:
  void EvMenuHelpKey(int id) override;
  // The window's picture (app/paint.cpp), on the screen and, while bPrinting is set, on a page: the
  // Fenk plots in the Fenk build; otherwise one view (analysis result, M* screen, approach plot,
  // a side plot once, or the panes with their marker lines and fitted curves), the realtime
  // status lines and the on-screen buttons.  Nothing while a prompt, a loader's dialog, Run or Fit
  // is busy.
  void Paint(platform::DC& dc, bool erase, const QRect& rect) override;
  // A new client size: the whole client area is painted anew (also during a serialized fit).
  void EvSize(unsigned sizeType, QSize size) override;
  // Run, Fit and every other computation (bComputing) turn input into the stop request.
  bool IsComputing() const override;
  void EvDropFiles(const std::vector<std::string>& files) override;
  // The keys of the plots (app/window_keys.cpp).  While Run or Fit is busy both only raise the
  // stop request.  A key going down interrupts the realtime update; Left and Right move a shown
  // cursor line by 0.0003.  Characters: any brings the panes back after a side plot; Esc backs
  // out of the special views and cancels the marker edit or placement; Enter and Tab confirm the
  // pending edit or apply the double-click placement.
  void EvKeyDown(unsigned key, unsigned repeatCount, unsigned flags) override;
  void EvChar(unsigned key, unsigned repeatCount, unsigned flags) override;
  // The window's timer: the realtime update's ticks (app/realtime_update.h).
  void EvTimer(unsigned id) override;
  // The left button (app/left_button.cpp).  Nothing while a side plot or the approach plot fills
  // the window; while Run or Fit is busy only the stop request.  A press goes to the first button
  // hit (M* screen, peak labels, point editor and confirm pair, then the noise and range buttons,
  // after which it goes on), cancels a pending marker edit, grabs a marker line within
  // nMarkerHitTolerance pixels, or picks a data point (its radius and signal in the read-out lines
  // and the point editor).  Moves drag the grabbed line with the inverting cursor line; the release
  // lets it slide (mouse sliding) and leaves the edit pending with the confirm pair beside it.
  void EvLButtonDown(unsigned modKeys, QPoint point) override;
  void EvLButtonUp(unsigned modKeys, QPoint point) override;
  void EvMouseMove(unsigned modKeys, QPoint point) override;
  // The left double click (app/mouse_move.cpp): a pending edit's line moves to the pointer; on the
  // noise or range buttons a second press; else a cursor line offered as a new fit limit (plain),
  // meniscus or bottom (exactly Ctrl) or reference meniscus (exactly Shift), with the confirm pair.
  void EvLButtonDblClk(unsigned modKeys, QPoint point) override;
  // The right button (app/right_button.cpp).  A press starts an inverting band in the data pane
  // (its release zooms the data plot and pushes the range on the zoom history) or in the
  // distribution pane (its release integrates an armed range and zooms the distribution plot); an
  // integration band spans the distribution pane's height.  A double click steps the zoom back,
  // rescales the distribution plot, or with exactly Ctrl on a c(s) distribution writes the molar
  // mass under the pointer.  Guards as the left button's.
  void EvRButtonDown(unsigned modKeys, QPoint point) override;
  void EvRButtonUp(unsigned modKeys, QPoint point) override;
  void EvRButtonDblClk(unsigned modKeys, QPoint point) override;

 private:
  void ApplyBuildMode();
  // The paint's parts (app/paint.cpp).
  void PaintFenk(platform::DC& dc);
  void PaintPrinted(platform::DC& dc);
  void PaintPanes(platform::DC& dc);
  // Whether the full paint shows the data, residual and distribution panes (and keeps the band).
  bool PanesShown() const;
  // The marker lines, cursor line and curves over the data pane: those of the full paint (bounds
  // too), or those of the data pane drawn at once (no bounds).
  void PaintDataOverlays(platform::DC& dc, bool fullPaint);
  void PaintFitOverlays(platform::DC& dc, bool black);
  void PaintDistributionPane(platform::DC& dc);
  void PaintButtons(platform::DC& dc);
  // A text at a logical position of the 1399 x 1000 canvas, left and top aligned.
  void LogicalText(platform::DC& dc, int x, int y, const std::string& text);
  void MoveCursorLine(platform::DC& dc, int x, bool bEraseOld);
  // Sets every command's enabled state from the loaded menu and the response table.
  void EnableBoundCommands();
  std::uint8_t bFloToolsInserted = 0;
  // The parts of the keys and of the marker edit (app/window_keys.cpp, app/marker_edit.cpp).
  void EscapeKey();
  // The parts of the left button's press (app/left_button.cpp); each true when it took the press.
  bool PressOnButtons(int x, int y);
  bool GrabMarker(int x, int y);
  void PickPoint(int x, int y);
  // The time-order position of the scan with a point under the pixel (x, y), data pane first, then
  // the residual pane (nHitPointIndex: the point); 0 for none.
  int HitScanAt(int x, int y);
  // The parts of a mouse move (app/mouse_move.cpp, app/right_button.cpp).
  void MoveBand(int x, int y);
  void HoverMarkers(int x);
  void ZoomBack();
  void ShowMfReadout(int x, int y);
  // After the data plot's mapping changed: the pending line's pixel from xCursorValue; an open
  // "move fit limits, too?" of the meniscus or bottom is answered no.
  void KeepPendingEditAfterZoom();
  // The loaded scans read again and the model run (the hourglass meanwhile), the data plot kept at
  // the zoom history's current level, and the data pane drawn again.
  void ReloadKeepingZoom();
  void DrawReadouts();
  void ConfirmKey();
  // Erases the cursor line and marks it as not shown.
  void RemoveCursorLine();
  // The double-click placements applied by Enter at x; false when the user declined both
  // questions of a meniscus-or-bottom placement (the placement is then dropped).
  bool PlaceMeniscusOrBottom(float x);
  void PlaceFitLimit(float x);
  void ConfirmMarker(int kind, float x);
  void ConfirmFitLimit(int kind, float x);
  // A marker's line drawn at once in its colour (bounds dashed), or erased with a solid white line
  // (dashed with dashedErase); nothing for a value of 0.
  void DrawMarker(int kind, float value);
  void EraseMarker(float value, bool dashedErase = false);
  Parts parts_;
  std::unique_ptr<DialogTransfers> transfers_;
  // What the Lamm solutions show while they run, drawn into this window (app/lamm_live_view.h).
  std::unique_ptr<WindowLammLiveView> lammView_;
  // The status texts of long computations, drawn into this window (app/status_texts.h).
  std::unique_ptr<WindowStatusTexts> statusTexts_;
  platform::ErrorBoxHandler previousErrorBox_;
  std::function<void(platform::FrameWindow*, int)> previousKeyCodeDisplay_;
};
