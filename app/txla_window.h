#pragma once
// TXLAWindow: Ravlen's main window.  It paints the panes of the analysis modes or the plots of the
// Fenk mode, and keeps what the command handlers share: the transfer buffers of the parameter
// dialogs (so that each dialog opens with the values of its last use), the help mode, the busy
// flags of Run and Fit, and the two open-file descriptions of the loaders.  The command handlers
// themselves live in the command modules of their menu areas (app/commands/command_modules.h),
// which BindCommands joins into the window's response table.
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

#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"
#include "platform/qt/frame_window.h"
#include "platform/qt/printing.h"
#include "plot/client_pixels.h"

struct DialogTransfers;  // app/dialog_transfers.h
class CWINPlot;
class WindowLammLiveView;
class WindowStatusTexts;

// Characters of the multi-selection buffer of the two open-file descriptions.
inline constexpr std::size_t kSelectedFilesChars = 128000;

class TXLAWindow : public platform::FrameWindow {
  Q_OBJECT
 public:
  // The part of the client area that the panes' canvas covers: all of it below the report band.
  QRectF ClientRectF() const { return CanvasRect(ClientSize().width(), ClientSize().height()); }
  // The height of the band above the panes that holds the status texts (0: none), the box in which
  // the text asked for at (x, y) stands now (empty: none), and where a progress line asked for at
  // (x, y) is placed (app/status_texts.h).
  int ReportBandHeight() const;
  QRectF StatusTextBox(int x, int y) const;
  QPoint ProgressLinePlace(int x, int y) const;
  // A report or a progress is about to be shown: the panes give it its band from the next paint on,
  // or at once with now (nothing when the band is there already).  A Run or Fit asks without now:
  // its work holds the picture, and the paint that follows it lays the panes out below the band.
  void ReserveReportBand(bool now);
  explicit TXLAWindow(const char* caption);
  ~TXLAWindow() override;

  // Plays a plot's current metafile onto the whole client area (the 1399 x 1000 canvas stretched
  // onto it); nothing without the plot or its picture.
  void PlayPlot(platform::DC& dc, CWINPlot* plot, const char* name);

  // Check marks from the options, sound counts and the greeting, dropped files accepted.
  void SetupWindow();

  // ---- transfer buffers of the parameter dialogs (app/dialog_transfers.h) ----
  DialogTransfers& Transfers() { return *transfers_; }

  // ---- command handlers ----
  // A command handler of a command module: a free function of the window.
  using CommandHandler = void (*)(TXLAWindow& window);
  // Enters handler for command id in the response table (the command modules' Bind functions).
  void BindHandler(int id, CommandHandler handler);

  // ---- state shared by the command handlers ----
  std::uint8_t bHelpMode = 0;               // F1 on a menu item: the next command shows help
  std::atomic<std::uint8_t> bRunActive{0};  // Run is busy
  std::atomic<std::uint8_t> bFitActive{0};  // Fit is busy
  std::uint8_t bPromptOpen = 0;             // a command's prompts are open; paint waits
  std::uint8_t bDialogOpen = 0;             // a modal parameter dialog is open; paint returns at once
  std::uint8_t bShowResultNote = 0;         // the time-to-equilibrium result note is shown
  std::string szResultNote;

  // The open-file descriptions of the loaders (ofnOpen) and of the other commands (ofnOpen2): a
  // multi-selection of existing files in the last data folder with the filters of AUC files.
  platform::FileDialogRequest ofnOpen;
  platform::FileDialogRequest ofnOpen2;
  // Gives a description its load settings back after a single dialog changed it.
  static void SetLoadSettings(platform::FileDialogRequest& ofn);
  // The filters of the load dialogs, in order.
  static std::vector<platform::FileFilter> LoadFilters();

  // ---- shared dialogue ----
  // Appends to the diagnostics log (platform/core/debug_log.h).
  void WriteDebugLog(const char* text);
  // Save dialog proposing path (its folder and name); on OK the choice is copied into path (at
  // most maxLength - 1 characters and the terminator).  defaultExt may be null.
  bool ChooseSaveFileName(char* path, int maxLength, const char* title, const char* defaultExt);
  // Open dialog for one existing file, starting in the last data folder; on OK the path is copied
  // as above.  The single-file settings stay on ofnOpen.
  bool ChooseOpenFileName(char* path, int maxLength, const char* title);

  // Marks the window's prompts open for its lifetime: the window paints nothing meanwhile, and
  // what it was asked to paint then is painted when the prompts have closed.
  class PromptScope {
   public:
    explicit PromptScope(TXLAWindow& w) : w_(w), outer_(w.bPromptOpen == 0) { w_.bPromptOpen = 1; }
    ~PromptScope() {
      if (!outer_) return;
      w_.bPromptOpen = 0;
      if (w_.bPaintSkippedForPrompt) {
        w_.bPaintSkippedForPrompt = 0;
        w_.Invalidate();
      }
    }
    PromptScope(const PromptScope&) = delete;
    PromptScope& operator=(const PromptScope&) = delete;

   private:
    TXLAWindow& w_;
    bool outer_;
  };
  std::uint8_t bPaintSkippedForPrompt = 0;  // a paint came while the prompts were open
  std::uint8_t bPaintSkippedForWork = 0;    // a paint came while Run or Fit worked
  // Run or Fit has ended (its busy flag cleared): a paint held meanwhile is asked for again.
  void PaintHeldWork() {
    if (!bPaintSkippedForWork) return;
    bPaintSkippedForWork = 0;
    Invalidate();
  }

  // ---- menus ----
  // Adjusts the data-dependent menu items after a load: "FloTools" (915) before 552 for
  // fluorescence data only, 231 for intensity data only, 226 with any data.  Every loader and
  // converter calls it.
  void UpdateDataMenuItems();
  // Whether the run-time item "FloTools" is in the menu.
  bool FloToolsItemInserted() const { return bFloToolsInserted != 0; }
  // Enables a command's menu item when asked to and when the command has a handler; commands
  // without one stay disabled.
  void SetCommandEnabled(int id, bool enabled);

  // ---- help mode ----
  // The help test that handlers with help support begin with: in help mode shows the help
  // prompt, leaves help mode and returns true (the handler then returns).
  bool HelpModeTest();

  // Switches between the scan times recorded in the files and times derived from omega^2 t.
  void UseRecordedScanTimes();
  void DropRotorRamp();
  void UseW2tScanTimes();
  // Removes the "Plot" menu items of external viewers missing from the program's "bin" folder.
  void CheckExternalViewers();

  // Paints the client area onto another drawing context (a printer page), as the window paints it.
  void PaintOnto(platform::DC& dc, const QRect& rect) { Paint(dc, false, rect); }

  // ---- the panes (app/window_panes.cpp) ----
  // The client size in pixels at the last paint (0 before the first); every conversion between
  // the window's pixels and its logical units uses it.
  float fClientWidth = 0;
  float fClientHeight = 0;
  // The next paint replays every pane: the whole client area invalidated with erasing, unless a
  // serialized fit runs (it suppresses repaints).
  void RequestRepaint();
  // Draws the data pane and then the marker lines at once, without waiting for a paint; not during
  // a serialized fit.
  void RepaintDataPaneAndMarkers();
  // The pane repaints: each draws at once through a DC of the client area.
  void RepaintDataPane();
  void RepaintResidualsPane();
  void RepaintDistributionPane();
  // While a fit runs, its progress displays call this with each new state: the panes chosen for
  // updates during fits (preferences) are drawn at once, at most once per xMaxUpdateInterval
  // seconds of the platform clock (the first call of the program's run always draws).
  void UpdateDisplaysDuringFit();
  // The end of a fit without a full paint: the fitted curves over the data pane and, while the
  // residuals are shown, the residual pane (and the histogram) made anew and drawn at once.
  void DrawFitOverlay();
  // Draws the residual bitmap into its band above the residual plot (plot/residual_bitmap.h).
  void DrawResidualBitmap();
  // Puts the residual bitmap on the clipboard, one pixel per grid point and scan (not stretched).
  // False when there is none.
  bool CopyResidualBitmap();
  // Draws the marker lines of the data pane at once: limits, meniscus, bottom and (not on the M*
  // screen) the bounds; the reference meniscus and the placement flags play no part.
  void RepaintMarkerLines();

  // ---- marker lines, cursor line, rubber band (app/marker_lines.h) ----
  // Each draws at once through a DC for one drawing; x is a client pixel, pane is the pane number
  // (1: the data pane).  A solid line; a line of nDashes dashes; the inverting cursor line, which
  // first erases the one drawn last (nCursorLineX) when bEraseOld is set and then draws at x unless
  // x is 0; the inverting rubber band while bBandActive is set and the corners differ.
  void DrawMarkerLine(int x, platform::COLORREF colour, int pane);
  void DrawDashedMarkerLine(int x, platform::COLORREF colour, int nDashes, int pane);
  void MoveCursorLine(int x, bool bEraseOld, int pane);
  void DrawRubberBand(int x0, int y0, int x1, int y1);
  std::uint8_t bBandActive = 0;  // a right-button band is being drawn
  // The pixel x of a data value in the data plot's mapping (0 without a data plot).
  int DataPixelX(float value) const;

  // ---- the marker edit (app/marker_edit.cpp) ----
  // Plays the slide of a released marker (nPendingMarkerX inside the plot's frame): the path
  // between the selected marker's neighbours, step by step with its delays, the cursor line and
  // xCursorValue following.  A key ends it: Tab or Enter confirm the edit, Esc cancels it (both
  // set bSlideEndedByKey), any other key leaves it pending where the line stopped.
  void SlideMarker();
  // Confirms (xCursorValue becomes the selected marker's value, its neighbours kept consistent,
  // the changed lines redrawn; a confirmed meniscus or bottom asks "move fit limits, too?") or
  // cancels the pending edit.  An open double-click placement is settled by EvChar with Enter or
  // Esc instead.
  void EndMarkerEdit(bool bAccept);

  // ---- the on-screen buttons and the point editor (app/screen_buttons.cpp, app/point_editor.cpp) --
  // The push buttons "remove TI and RI" and "restore TI noise" above the right end of the data pane
  // (each made when missing; logical rectangles from the client size of the last paint, W x H:
  // h = 0.018 H, w = 48 W / 1400 + 60, right nPlotRight * 1.4 - 10, one above the other ending 2
  // units above the pane), or their removal; with repaint the data pane is drawn again at once.
  void CreateNoiseButtons(bool repaint);
  void DestroyNoiseButtons(bool repaint);
  // Their actions: the fitted RI and TI noise removed from the scans (only with scans, RI noise
  // fitted and the realtime update off), or the TI noise put back (only with scans and TI noise
  // fitted); each then draws the data pane again.
  void OnRemoveNoiseButton();
  void OnRestoreTINoiseButton();
  // A click on the confirm pair: the button shown as the click left it (on), 0.1 s, then the edit
  // confirmed (bAccept) or cancelled.
  void OnConfirmButton(bool bAccept);
  // The label naming the scan at time-order position k beside the pointer (x, y pixels): its file
  // name without folder, bold and black in a white box framed in ScanColor(k), right of the pointer
  // (left of it from logical x 1300 on), its lower edge a pixel above the pointer; the pixels under
  // it saved.  Nothing when scan k is named already, wherever the pointer is.
  void ShowScanNameButton(int k, int x, int y);
  // Puts back the pixels under the label and deletes it.
  void DestroyScanNameButton();
  // The pair "confirm" / "cancel" beside the pixel (x, y), right of it unless it lies at logical
  // x 1250 or beyond; made only when missing, then shown.  While bAskMoveBounds is set the upper
  // button reads "move fit limits, too?" and the pair stands at the previous pair's place.
  void ShowConfirmButtons(int x, int y);
  // Deletes the pair; with repaint the data pane and its marker lines are drawn again, except on
  // the M* screen.
  void DestroyConfirmButtons(bool repaint);
  // The point editor's buttons: 0 is "cancel" (shown, 0.1 s, the editor closed).  Nothing with
  // light-scattering data.
  void OnPointEditorButton(int which);
  // Opens the point editor for the point nHitPointIndex of the scan at time-order position k,
  // clicked at (x, y) pixels; the second column's buttons: 1 "delete point?", 2 "-> notepad?".
  void OpenPointEditor(int x, int y, int k);
  void OnPointActionButton(int which);
  // The second column beside the anchor (a, b) client pixels, right of it or left: "delete point?"
  // above row b, "-> notepad?" from row b down; made afresh, the pixels under both saved.
  void ShowPointActionButtons(int a, int b, bool right);
  // Scan s (load order) leaves the loaded set: the load list is rebuilt without it and the set
  // reloaded and the model run again.  The scan's file is not touched.
  void DeleteScanAndRerun(int s);
  // Point p of scan s (load order) deleted after the questions "data are pre-averaged - continue
  // anyway?" (only for scans averaged at loading) and "overwrite original scan?": the scan's file
  // rewritten without it (or a "_mod" copy written and loaded in its place), the set reloaded and
  // the model run again, the zoom kept.  Nothing for indices out of range.
  void DeleteScanPoint(int s, int p);
  // Closes the point editor: "delete %s?", "edit %s?" (with the second column and the circle)
  // and "cancel" are removed, each with the pixels under it put back.
  void ClosePointEditor();
  void DestroyPointActionButtons();

  // ---- the left mouse button (app/left_button.cpp) ----
  // Whether the pointer's row y (pixels) lies strictly inside the data pane's rows (current client
  // height); false without a data plot or with the data pane switched off.  x is not tested.
  bool IsInDataPane(int x, int y) const;
  // Whether the pointer's row y lies below floor(0.95 nDistPlotTop / 1000 of the current client
  // height), with the distribution plot present.  x is not tested.
  bool IsInDistributionPane(int x, int y) const;

  std::uint8_t bPrinterMade = 0;                // a print was made; the printer keeps its settings
  std::unique_ptr<platform::Printer> pPrinter;  // made on the first print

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
  // Enters every built handler in the response table: the Bind function of every command module
  // (app/command_table.cpp).
  void BindCommands();
  std::unique_ptr<DialogTransfers> transfers_;
  // What the Lamm solutions show while they run, drawn into this window (app/lamm_live_view.h).
  std::unique_ptr<WindowLammLiveView> lammView_;
  // The status texts of long computations, drawn into this window (app/status_texts.h).
  std::unique_ptr<WindowStatusTexts> statusTexts_;
  platform::ErrorBoxHandler previousErrorBox_;
  std::function<void(platform::FrameWindow*, int)> previousKeyCodeDisplay_;
};
