#pragma once
// CommandWindow: the main window as its command handlers and helpers see it: what they draw
// (the panes, the marker lines, the on-screen buttons), what they ask (the file dialogs, help
// mode), what they invalidate, and the state they share (busy flags, prompts, the open-file
// descriptions).  The main window (TXLAWindow, app/txla_window.h) is the one implementation; the
// command modules (app/commands/) and the window's helpers include this header, not the
// window's, so that the window's own files and the commands do not reach each other.
//
// GUI thread only.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/dialog_host.h"
#include "platform/qt/frame_window.h"
#include "platform/qt/printing.h"
#include "plot/client_pixels.h"

struct DialogTransfers;  // app/dialog_transfers.h
class CWINPlot;

// Characters of the multi-selection buffer of the two open-file descriptions.
inline constexpr std::size_t kSelectedFilesChars = 128000;

class CommandWindow : public platform::FrameWindow {
 public:
  using platform::FrameWindow::FrameWindow;

  // The part of the client area that the panes' canvas covers: all of it below the report band.
  QRectF ClientRectF() const { return CanvasRect(ClientSize().width(), ClientSize().height()); }
  // Where a progress line asked for at (x, y) is placed, and the report band made ready for a
  // report or a progress (the main window's status texts, app/status_texts.h).
  virtual QPoint ProgressLinePlace(int x, int y) const = 0;
  virtual void ReserveReportBand(bool now) = 0;

  // Plays a plot's current metafile onto the whole client area (the 1399 x 1000 canvas stretched
  // onto it); nothing without the plot or its picture.
  virtual void PlayPlot(platform::DC& dc, CWINPlot* plot, const char* name) = 0;

  // ---- transfer buffers of the parameter dialogs (app/dialog_transfers.h) ----
  virtual DialogTransfers& Transfers() = 0;

  // ---- command handlers ----
  // A command handler of a command module: a free function of the window.
  using CommandHandler = void (*)(CommandWindow& window);
  // Enters handler for command id in the response table (the command modules' Bind functions).
  virtual void BindHandler(int id, CommandHandler handler) = 0;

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
  virtual void WriteDebugLog(const char* text) = 0;
  // Save dialog proposing path (its folder and name); on OK the choice is copied into path (at
  // most maxLength - 1 characters and the terminator).  defaultExt may be null.
  virtual bool ChooseSaveFileName(char* path, int maxLength, const char* title, const char* defaultExt) = 0;
  // Open dialog for one existing file, starting in the last data folder; on OK the path is copied
  // as above.  The single-file settings stay on ofnOpen.
  virtual bool ChooseOpenFileName(char* path, int maxLength, const char* title) = 0;

  // Marks the window's prompts open for its lifetime: the window paints nothing meanwhile, and
  // what it was asked to paint then is painted when the prompts have closed.
  class PromptScope {
   public:
    explicit PromptScope(CommandWindow& w) : w_(w), outer_(w.bPromptOpen == 0) { w_.bPromptOpen = 1; }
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
    CommandWindow& w_;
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
  virtual void UpdateDataMenuItems() = 0;
  // Whether the run-time item "FloTools" is in the menu.
  virtual bool FloToolsItemInserted() const = 0;
  // Enables a command's menu item when asked to and when the command has a handler; commands
  // without one stay disabled.
  virtual void SetCommandEnabled(int id, bool enabled) = 0;

  // ---- help mode ----
  // The help test that handlers with help support begin with: in help mode shows the help
  // prompt, leaves help mode and returns true (the handler then returns).
  virtual bool HelpModeTest() = 0;

  // Switches between the scan times recorded in the files and times derived from omega^2 t.
  virtual void UseRecordedScanTimes() = 0;
  virtual void DropRotorRamp() = 0;
  virtual void UseW2tScanTimes() = 0;
  // Removes the "Plot" menu items of external viewers missing from the program's "bin" folder.
  virtual void CheckExternalViewers() = 0;

  // Paints the client area onto another drawing context (a printer page), as the window paints it.
  void PaintOnto(platform::DC& dc, const QRect& rect) { Paint(dc, false, rect); }

  // ---- the panes (app/window_panes.cpp) ----
  // The client size in pixels at the last paint (0 before the first); every conversion between
  // the window's pixels and its logical units uses it.
  float fClientWidth = 0;
  float fClientHeight = 0;
  // The next paint replays every pane: the whole client area invalidated with erasing, unless a
  // serialized fit runs (it suppresses repaints).
  virtual void RequestRepaint() = 0;
  // Draws the data pane and then the marker lines at once, without waiting for a paint; not during
  // a serialized fit.
  virtual void RepaintDataPaneAndMarkers() = 0;
  // The pane repaints: each draws at once through a DC of the client area.
  virtual void RepaintDataPane() = 0;
  virtual void RepaintResidualsPane() = 0;
  virtual void RepaintDistributionPane() = 0;
  // While a fit runs, its progress displays call this with each new state: the panes chosen for
  // updates during fits (preferences) are drawn at once, at most once per xMaxUpdateInterval
  // seconds of the platform clock (the first call of the program's run always draws).
  virtual void UpdateDisplaysDuringFit() = 0;
  // The end of a fit without a full paint: the fitted curves over the data pane and, while the
  // residuals are shown, the residual pane (and the histogram) made anew and drawn at once.
  virtual void DrawFitOverlay() = 0;
  // Draws the residual bitmap into its band above the residual plot (plot/residual_bitmap.h).
  virtual void DrawResidualBitmap() = 0;
  // Puts the residual bitmap on the clipboard, one pixel per grid point and scan (not stretched).
  // False when there is none.
  virtual bool CopyResidualBitmap() = 0;
  // Draws the marker lines of the data pane at once: limits, meniscus, bottom and (not on the M*
  // screen) the bounds; the reference meniscus and the placement flags play no part.
  virtual void RepaintMarkerLines() = 0;

  // ---- marker lines, cursor line, rubber band (app/marker_lines.h) ----
  // Each draws at once through a DC for one drawing; x is a client pixel, pane is the pane number
  // (1: the data pane).  A solid line; a line of nDashes dashes; the inverting cursor line, which
  // first erases the one drawn last (nCursorLineX) when bEraseOld is set and then draws at x unless
  // x is 0; the inverting rubber band while bBandActive is set and the corners differ.
  virtual void DrawMarkerLine(int x, platform::COLORREF colour, int pane) = 0;
  virtual void DrawDashedMarkerLine(int x, platform::COLORREF colour, int nDashes, int pane) = 0;
  virtual void MoveCursorLine(int x, bool bEraseOld, int pane) = 0;
  virtual void DrawRubberBand(int x0, int y0, int x1, int y1) = 0;
  std::uint8_t bBandActive = 0;  // a right-button band is being drawn
  // The pixel x of a data value in the data plot's mapping (0 without a data plot).
  virtual int DataPixelX(float value) const = 0;

  // ---- the marker edit (app/marker_edit.cpp) ----
  // Plays the slide of a released marker (nPendingMarkerX inside the plot's frame): the path
  // between the selected marker's neighbours, step by step with its delays, the cursor line and
  // xCursorValue following.  A key ends it: Tab or Enter confirm the edit, Esc cancels it (both
  // set bSlideEndedByKey), any other key leaves it pending where the line stopped.
  virtual void SlideMarker() = 0;
  // Confirms (xCursorValue becomes the selected marker's value, its neighbours kept consistent,
  // the changed lines redrawn; a confirmed meniscus or bottom asks "move fit limits, too?") or
  // cancels the pending edit.  An open double-click placement is settled by EvChar with Enter or
  // Esc instead.
  virtual void EndMarkerEdit(bool bAccept) = 0;

  // ---- the on-screen buttons and the point editor (app/screen_buttons.cpp, app/point_editor.cpp) --
  // The push buttons "remove TI and RI" and "restore TI noise" above the right end of the data pane
  // (each made when missing; logical rectangles from the client size of the last paint, W x H:
  // h = 0.018 H, w = 48 W / 1400 + 60, right nPlotRight * 1.4 - 10, one above the other ending 2
  // units above the pane), or their removal; with repaint the data pane is drawn again at once.
  virtual void CreateNoiseButtons(bool repaint) = 0;
  virtual void DestroyNoiseButtons(bool repaint) = 0;
  // Their actions: the fitted RI and TI noise removed from the scans (only with scans, RI noise
  // fitted and the realtime update off), or the TI noise put back (only with scans and TI noise
  // fitted); each then draws the data pane again.
  virtual void OnRemoveNoiseButton() = 0;
  virtual void OnRestoreTINoiseButton() = 0;
  // A click on the confirm pair: the button shown as the click left it (on), 0.1 s, then the edit
  // confirmed (bAccept) or cancelled.
  virtual void OnConfirmButton(bool bAccept) = 0;
  // The label naming the scan at time-order position k beside the pointer (x, y pixels): its file
  // name without folder, bold and black in a white box framed in ScanColor(k), right of the pointer
  // (left of it from logical x 1300 on), its lower edge a pixel above the pointer; the pixels under
  // it saved.  Nothing when scan k is named already, wherever the pointer is.
  virtual void ShowScanNameButton(int k, int x, int y) = 0;
  // Puts back the pixels under the label and deletes it.
  virtual void DestroyScanNameButton() = 0;
  // The pair "confirm" / "cancel" beside the pixel (x, y), right of it unless it lies at logical
  // x 1250 or beyond; made only when missing, then shown.  While bAskMoveBounds is set the upper
  // button reads "move fit limits, too?" and the pair stands at the previous pair's place.
  virtual void ShowConfirmButtons(int x, int y) = 0;
  // Deletes the pair; with repaint the data pane and its marker lines are drawn again, except on
  // the M* screen.
  virtual void DestroyConfirmButtons(bool repaint) = 0;
  // The point editor's buttons: 0 is "cancel" (shown, 0.1 s, the editor closed).  Nothing with
  // light-scattering data.
  virtual void OnPointEditorButton(int which) = 0;
  // Opens the point editor for the point nHitPointIndex of the scan at time-order position k,
  // clicked at (x, y) pixels; the second column's buttons: 1 "delete point?", 2 "-> notepad?".
  virtual void OpenPointEditor(int x, int y, int k) = 0;
  virtual void OnPointActionButton(int which) = 0;
  // The second column beside the anchor (a, b) client pixels, right of it or left: "delete point?"
  // above row b, "-> notepad?" from row b down; made afresh, the pixels under both saved.
  virtual void ShowPointActionButtons(int a, int b, bool right) = 0;
  // Scan s (load order) leaves the loaded set: the load list is rebuilt without it and the set
  // reloaded and the model run again.  The scan's file is not touched.
  virtual void DeleteScanAndRerun(int s) = 0;
  // Point p of scan s (load order) deleted after the questions "data are pre-averaged - continue
  // anyway?" (only for scans averaged at loading) and "overwrite original scan?": the scan's file
  // rewritten without it (or a "_mod" copy written and loaded in its place), the set reloaded and
  // the model run again, the zoom kept.  Nothing for indices out of range.
  virtual void DeleteScanPoint(int s, int p) = 0;
  // Closes the point editor: "delete %s?", "edit %s?" (with the second column and the circle)
  // and "cancel" are removed, each with the pixels under it put back.
  virtual void ClosePointEditor() = 0;
  virtual void DestroyPointActionButtons() = 0;

  // ---- the left mouse button (app/left_button.cpp) ----
  // Whether the pointer's row y (pixels) lies strictly inside the data pane's rows (current client
  // height); false without a data plot or with the data pane switched off.  x is not tested.
  virtual bool IsInDataPane(int x, int y) const = 0;
  // Whether the pointer's row y lies below floor(0.95 nDistPlotTop / 1000 of the current client
  // height), with the distribution plot present.  x is not tested.
  virtual bool IsInDistributionPane(int x, int y) const = 0;

  std::uint8_t bPrinterMade = 0;                // a print was made; the printer keeps its settings
  std::unique_ptr<platform::Printer> pPrinter;  // made on the first print
};
