/*
 * Runs a screen of four plots drawn from per-set tables, with buttons that edit the settings
 * behind them. StartMStarTransformation fills the tables, builds plots and buttons, and ends in
 * PaintMStarMulti, the recompute that button clicks and mouse releases also come back to. Curves
 * view the tables' rows directly, so a plot must be freed before its tables, and its views
 * attached again after the rows are remade. While the screen is up its signal plot takes the place
 * of pDataPlot, and FreeMStarSignalPlot puts the former plot back. LayOut places buttons, plots
 * and the table of sets from the label sizes.
 */
#include "app/mstar_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/command_window.h"
#include "app/globals.h"
#include "app/screen_state.h"
#include "distrib/globals.h"
#include "equilibrium/globals.h"
#include "equilibrium/mstar_transform.h"
#include "fit/globals.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "platform/core/cursors.h"
#include "platform/core/dialog_host.h"
#include "platform/core/interrupt.h"
#include "platform/core/prompts.h"
#include "plot/analysis_plots.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "plot/screen_button.h"
#include "scandata/globals.h"

namespace {

using Rows = std::vector<std::vector<float>>;
const char* const kCaption = "M* transformation";
const char* const kSmoothCaption = "lnc-r2 transformation";

// ---- Curves over the per-set arrays -------------------------------------------------------------
// The arrays of a set are made anew at every preparation, so each view remembers which array it
// shows and is attached again after it (Reattach).
struct BoundView {
  std::unique_ptr<CVector> vector;
  // Points at the whole table rather than at the set's row, so Attach finds the row's present
  // storage after it has been reallocated. The table itself must outlive the view.
  Rows* rows;
  int set;
};
// Owns what a plot merely points at. The objects sit behind unique_ptr, so their addresses hold
// while the lists grow during building.
struct PlotCurves {
  std::vector<BoundView> views;
  std::vector<std::unique_ptr<CCurve>> curves;
  std::vector<std::unique_ptr<CVector>> bands;
  void Clear() {
    // Curves refer to the vectors in views, so they are destroyed first.
    curves.clear();
    views.clear();
    bands.clear();
  }
};
enum PlotId { kSignal, kMStar, kLnC, kMwapp, kPlots };
PlotCurves gCurves[kPlots];

void Attach(BoundView& b) {
  std::vector<float>& a = (*b.rows)[b.set];
  // Rows are 1-based and element 0 holds no point: a row of 101 floats gives 100 points. A row
  // with nothing beyond element 0 clears the view, so it cannot keep pointing at storage that is
  // gone.
  const auto n = a.empty() ? 0u : static_cast<std::uint32_t>(a.size() - 1);
  if (n == 0) {
    b.vector->data = nullptr;
    b.vector->count = 0;
    return;
  }
  b.vector->AttachFrom(a.data(), n, 1);
}

CVector* View(PlotId p, Rows& rows, int set) {
  // The view is listed under its plot so that Reattach can reach it; the returned pointer stays
  // good as the list grows, because push_back moves the unique_ptr and not the CVector.
  gCurves[p].views.push_back({std::make_unique<CVector>(), &rows, set});
  BoundView& b = gCurves[p].views.back();
  b.vector->bOwnsData = 0;
  Attach(b);
  return b.vector.get();
}

// Adds the curve (x, y) of set i to the plot with a style and colour; returns its index.
int AddCurve(CWINPlot* plot, PlotId p, Rows& x, Rows& y, int i, int style, COLORREF colour) {
  gCurves[p].curves.push_back(std::make_unique<CCurve>(View(p, x, i), View(p, y, i)));
  plot->AddCurve(gCurves[p].curves.back().get());
  // The plot appends, so the newest curve has the index count - 1. SetCurveRanges works these
  // indices out again from the order in which curves were added.
  const int c = plot->nCurves - 1;
  if (style != 0) plot->SetCurveStyle(c, style);
  plot->SetCurveColor(c, colour);
  return c;
}

// Has to run after PrepareMStarData and before a curve is read again; until then the views may
// hold the addresses of the former rows.
void Reattach() {
  for (PlotCurves& pc : gCurves)
    for (BoundView& b : pc.views) Attach(b);
}

void AddBand(CWINPlot* plot, PlotId p, float* range) {
  auto v = std::make_unique<CVector>();
  v->bOwnsData = 0;
  // The band reads the two floats in place, so a changed range needs no new band. Reattach does
  // not cover bands: the array has to stay at its address.
  v->data = range;
  v->count = 2;
  plot->AddBand(v.get());
  gCurves[p].bands.push_back(std::move(v));
}

void DeletePlot(CWINPlot*& plot, PlotId p) {
  // The plot was given raw pointers to the curves, so it goes before them. The reference parameter
  // clears the caller's pointer too, and deleting a null plot does nothing.
  delete plot;
  plot = nullptr;
  gCurves[p].Clear();
}

// The (0-based) points first..last (1-based, inclusive) of curve c.
void Range(CWINPlot* plot, int c, int first, int last) {
  // A plot not built or an index without a curve is passed over. The clamp to 1 comes before the
  // shift, so first 0 and last 5 give points 0..4.
  if (plot && c >= 0 && c < plot->nCurves)
    plot->SetCurveRange(c, std::max(first, 1) - 1, std::max(last, 1) - 1);
}

int Sets() { return MStar().nMSSets; }

// The line of ln c keeps the range it got when the screen was entered.
std::vector<int> anLineFirst, anLineLast;
// The meniscus-signal buttons whose value was typed in (shown " (fix)", pressed).
std::vector<std::uint8_t> abMeniscusTyped;
// The data mark size before the screen set its own.
int nSavedMarkSize = 0;
bool bMarkSizeSaved = false;
CommandWindow* pScreenWindow = nullptr;

// ---- Buttons ------------------------------------------------------------------------------------

int N() { return Sets(); }
// Button numbers run from 1: the fixed ones, then four groups of N(), then the axis button. With
// three sets the baseline of set 2 lies 2 * 3 + 2 = 8 past the fixed ones. An argument of 0 gives
// the number just before a group, which the click tests use as their open lower bound.
int MwavgIndex(int i) { return nMStarFixedButtons + i; }
int LinearIndex(int i) { return nMStarFixedButtons + N() + i; }
int BaselineIndex(int i) { return nMStarFixedButtons + 2 * N() + i; }
int MeniscusIndex(int i) { return nMStarFixedButtons + 3 * N() + i; }
int MwappAxisIndex() { return 4 * N() + 9; }

CScreenButton* Button(int k) {
  // Null stands for slot 0, a number past the end, and a button the present mode does not have,
  // such as the linear fits under c(M) smoothing. Callers pass numbers freely and test the result.
  return k >= 1 && k < static_cast<int>(MStarPlots().pMStarButtons.size()) ? MStarPlots().pMStarButtons[k]
                                                                           : nullptr;
}

void SetLabel(int k, const std::string& text) {
  CScreenButton* b = Button(k);
  if (!b) return;
  const std::string on = b->pszOnText ? b->pszOnText : "";
  b->SetTexts(text.c_str(), static_cast<int>(text.size()), on.c_str(), static_cast<int>(on.size()));
}
void SetLabels(int k, const std::string& off, const std::string& on) {
  if (CScreenButton* b = Button(k))
    b->SetTexts(off.c_str(), static_cast<int>(off.size()), on.c_str(), static_cast<int>(on.size()));
}
void SetPressed(int k, bool on) {
  if (CScreenButton* b = Button(k)) b->bOn = on ? 1 : 0;
}
void RenderButton(int k) {
  if (CScreenButton* b = Button(k)) b->Render();
}
void ShowButton(CommandWindow& w, int k) {
  if (CScreenButton* b = Button(k)) {
    b->Render();
    b->Show(w);
  }
}

// The format must take exactly one floating-point value, and in the overload below an int before
// it; snprintf cuts the text at 199 characters.
std::string Format(const char* format, double a) {
  char text[200];
  std::snprintf(text, sizeof text, format, a);
  return text;
}
std::string Format(const char* format, int i, double a) {
  char text[200];
  std::snprintf(text, sizeof text, format, i, a);
  return text;
}

// Half widths are kept in tenths of the percentage shown, so 25 reads as 2.5 %.
std::string SGLabel() {
  char text[80];
  std::snprintf(text, sizeof text, "SG smooth = %.1f %%(%d)", nSGHalfWidth * 0.1, nSGOrder);
  return text;
}
std::string BoxLabel() { return Format("SG smooth = %.1f %%(box)", nMwappBoxHalfWidth * 0.1); }
std::string MwavgLabel(int i) { return Format("Mwavg(%d) = %.1f (kDa)", i, MStar().xMSMwavg[i]); }
std::string LinearLabel(int i) {
  return Format("linear fit to lnc(r^2)(%d) --> %.1f (kDa)", i, MStar().xMSLinearFitM[i]);
}
std::string BaselineLabel(int i) {
  // With per-set baselines the row shows its own value; otherwise the rows share xBaseline, and a
  // value typed into one of them changes the baseline for the others too.
  if (blocalFitRINoise && pRINoise) return Format("Baseline(%d) = %.4f", i, pRINoise[i]);
  return Format("Baseline = %.4f", xBaseline);
}
std::string MeniscusLabel(int i) {
  return Format(bInterferenceData ? "Ja(%d) = %.4f" : "A0(%d) = %.4f", i, MStar().xMSMeniscusSignal[i]);
}
std::string MwappYTitle() {
  const char* axis = bMwappVersusSignal ? "c" : "r";
  const char* form = bMwappFromDcDr ? "(1/k)*{(1/2)(1/(c*r))*(dc/dr)}" : "(1/k)*dlnc/dr^2";
  char text[120];
  std::snprintf(text, sizeof text, "Mwapp(%s) [=%s] (kDa)", axis, form);
  return text;
}

// ---- Layout ---------------------------------------------------------------------------------------
// The screen is laid out from the platform's text metrics at the client size of the last paint:
// every button as large as its label needs, the fixed buttons in a row above the plots they act
// on, and the per-set buttons in a table of columns (A0, baseline, Mwavg, linear fit) below the
// plots, one page of sets at a time when all of them do not fit, with buttons to turn the pages
// (and PageUp, PageDown).  The plots take the room that is left; nothing lies on a plot.  All
// places are in logical units of the canvas (x 0..1399, y 0..1000).
struct Rect {
  // The order top, left, bottom, right is that of SetRect, and the brace initialisers in LayOut
  // depend on it.
  float top, left, bottom, right;
};
constexpr float kRowGap = 6;       // between rows of buttons
constexpr float kButtonGap = 8;    // between buttons of a row
constexpr float kMarginX = 6;      // from the canvas edges
constexpr float kAboveFrame = 14;  // the top tick label reaches above the frame
constexpr float kBelowFrame = 66;  // the x tick labels and the x title below the frame
constexpr float kMinFrame = 280;   // the plots' height that the rows of sets may leave
constexpr float kMaxFrame = 400;   // the plots' height when there is room to spare
constexpr int kPlotLeft = 75, kPlotMid = 450, kPlotRightLeft = 550, kPlotRight = 975;  // layout x

// The starting values serve the plots built before the first LayOut: ComputeMStarSets and
// BuildMStarPlot read them ahead of the buttons, and LayOut then moves those plots.
struct ScreenLayout {
  int upperTop = 50, upperBottom = 450, lowerTop = 525, lowerBottom = 925;
  int rowsPerPage = 1;
  bool paging = false;
  float statusX = 10, statusY1 = 30, statusY2 = 50;
};
ScreenLayout gLayout;
std::vector<Rect> aButtonRects;
int nMStarPage = 0;  // the page of sets shown (from 0)
int nLaidOutWidth = 0, nLaidOutHeight = 0;
std::uint8_t bLaidOutRealtime = 0;

// The buttons that turn the pages and the label between them (not among the screen's numbered
// buttons, whose indices the commands know).
enum PagingButton { kPreviousPage, kPageLabel, kNextPage, kPagingButtons };
std::unique_ptr<CScreenButton> apPaging[kPagingButtons];

const char* const kPreviousPageText = "previous sets";
const char* const kNextPageText = "next sets";
const char* const kTooFewMwappPoints = "too few points inside the fit limits for Mwapp";

// The labels a button may carry besides its current ones (set while a prompt or a drag waits).
std::vector<std::string> OtherLabels(int k) {
  if (k == 1) return {"extrap."};
  if (k == 4) return {"drag right mouse in A(r)"};
  if (k > MeniscusIndex(0) && k <= MeniscusIndex(N()))
    return {"drag right mouse", MeniscusLabel(k - MeniscusIndex(0)) + " (fix)"};
  if (k == 8) return {" toggle to dlnc/dr2", " toggle to (1/2)(1/(c*r))(dc/dr)"};
  if (k == MwappAxisIndex()) return {"go to Mwapp(r)", "go to Mwapp(c)"};
  return {};
}

// Takes the widest of both state texts and the labels the button may carry later, so a prompt or a
// press does not outgrow its place.
float ButtonWidth(const CScreenButton* b, const std::vector<std::string>& others) {
  float w = 0;
  if (b) {
    w = std::max<float>(w, static_cast<float>(CScreenButton::LegibleSize(b->pszOffText).width()));
    w = std::max<float>(w, static_cast<float>(CScreenButton::LegibleSize(b->pszOnText).width()));
  }
  for (const std::string& o : others)
    w = std::max<float>(w, static_cast<float>(CScreenButton::LegibleSize(o.c_str()).width()));
  return w;
}

float RowHeight() { return static_cast<float>(CScreenButton::LegibleSize("").height()); }
float CanvasRight() { return static_cast<float>(platform::kCanvasWidth) - kMarginX; }

// Places buttons in a row from x, each group from its own start where there is room; a button that
// does not fit the canvas width begins a new row.  Rows are counted from 0; returns their number.
struct Placed {
  int k;
  float left, right;
  int row;
};
int Flow(const std::vector<std::pair<float, std::vector<int>>>& groups, std::vector<Placed>* out) {
  float x = kMarginX;
  int row = 0;
  bool any = false;
  for (const auto& [start, buttons] : groups) {
    // A group begins over its plot, or as much further left as keeps it on one row.
    float width = 0;
    for (int k : buttons)
      if (const CScreenButton* b = Button(k)) width += ButtonWidth(b, OtherLabels(k)) + kButtonGap;
    // width counts a gap after the last button, which the + kButtonGap takes back. With a right
    // edge of 1394, a start of 770 and a width of 708, the group begins at 694, unless the buttons
    // before it already reach further.
    x = std::max(x, std::min(start, CanvasRight() - width + kButtonGap));
    for (int k : buttons) {
      const CScreenButton* b = Button(k);
      if (!b) continue;
      const float w = ButtonWidth(b, OtherLabels(k));
      // Without the test of any, a first button wider than the canvas would leave row 0 empty.
      // After a break the row begins at the group's start, or further left where the button needs
      // it.
      if (any && x + w > CanvasRight()) {
        ++row;
        x = std::min(start, std::max(kMarginX, CanvasRight() - w));
      }
      out->push_back({k, x, x + w, row});
      x += w + kButtonGap;
      any = true;
    }
  }
  return any ? row + 1 : 0;
}

// The per-set columns in the order of the table, with their widths; laid out in as many bands as
// the canvas width needs.
struct Column {
  int group;  // 0 Mwavg, 1 linear fit, 2 baseline, 3 A0 (the order of the indices)
  float width;
};
std::vector<std::vector<Column>> ColumnBands() {
  std::vector<Column> columns;
  for (int group : {3, 2, 0, 1}) {
    if (group == 1 && bCMSmoothing) continue;
    float w = 0;
    for (int i = 1; i <= N(); ++i) {
      const int k = nMStarFixedButtons + group * N() + i;
      // Measured over every set rather than those on the page, so columns keep their width when
      // pages are turned.
      w = std::max(w, ButtonWidth(Button(k), OtherLabels(k)));
    }
    if (w > 0) columns.push_back({group, w});
  }
  std::vector<std::vector<Column>> bands;
  float x = kMarginX;
  for (const Column& c : columns) {
    if (bands.empty() || x + c.width > CanvasRight()) {
      bands.emplace_back();
      x = kMarginX;
    }
    bands.back().push_back(c);
    x += c.width + kButtonGap;
  }
  return bands;
}

void SetPagingLabel() {
  if (!apPaging[kPageLabel]) return;
  // The last page may be short: 10 sets at 4 a page give 9-10 at page index 2, where first + 3
  // would be 12.
  const int first = nMStarPage * gLayout.rowsPerPage + 1,
            last = std::min(N(), first + gLayout.rowsPerPage - 1);
  char text[80];
  std::snprintf(text, sizeof text, "sets %d-%d of %d", first, last, N());
  apPaging[kPageLabel]->SetTexts(text, static_cast<int>(std::strlen(text)), text,
                                 static_cast<int>(std::strlen(text)));
}

void MakePagingButtons() {
  const COLORREF grey = platform::RGB(240, 240, 240), pink = platform::RGB(255, 200, 200);
  const char* texts[kPagingButtons] = {kPreviousPageText, "sets 100-100 of 100", kNextPageText};
  for (int p = 0; p < kPagingButtons; ++p) {
    apPaging[p] = std::make_unique<CScreenButton>();
    CScreenButton& b = *apPaging[p];
    b.nType = 1;
    b.crFace = p == kPageLabel ? platform::RGB(255, 255, 255) : grey;
    b.crFaceOn = p == kPageLabel ? platform::RGB(255, 255, 255) : pink;
    b.SetTexts(texts[p], static_cast<int>(std::strlen(texts[p])), texts[p],
               static_cast<int>(std::strlen(texts[p])));
  }
}

// Fixes the height of the button rows, gives the plots what remains, and places the table of sets
// below. The results go to gLayout, the buttons, whichever plots exist, and nDataPlotTop and
// nDataPlotBottom. It must run again when a label, the client size, the page or the set of buttons
// changes.
void LayOut() {
  MStarScreenPlots& screen = MStarPlots();
  const int n = N();
  const float R = RowHeight(), row = R + kRowGap;
  aButtonRects.assign(screen.pMStarButtons.size(), Rect{0, 0, 0, 0});
  // Layout x to canvas x: 75 becomes 105 and 550 becomes 770.
  const float upperPlots = kPlotLeft * 1.4f, rightPlots = kPlotRightLeft * 1.4f;
  std::vector<Placed> upper, lower;
  const int upperRows = Flow({{upperPlots, {1, 5, 6, 7}}, {rightPlots, {2}}}, &upper);
  const int lowerRows = Flow({{upperPlots, {4}}, {rightPlots, {3, 8, MwappAxisIndex()}}}, &lower);
  const std::vector<std::vector<Column>> bands = ColumnBands();
  const int nBands = static_cast<int>(bands.size());
  const float status = bRealtimeUpdate ? 2 * R : 0;

  const float upperTop = std::max(50.0f, kMarginX + upperRows * row + kAboveFrame);
  // Height of one plot when this many sets are shown: half of what the 1000 units leave after
  // headers, axis labels, the paging row, the table bands and the status lines.
  auto frameFor = [&](int rows) {
    const bool paging = rows < n;
    const float panel = ((paging ? 1 : 0) + nBands * rows) * row;
    const float fixed =
        upperTop + kBelowFrame + lowerRows * row + kAboveFrame + kBelowFrame + panel + status + 4;
    return (1000.0f - fixed) / 2;
  };
  // Starts with the sets on one page and drops rows until the plots reach kMinFrame or one row is
  // left. With 30 units a row, one row in both headers and one band, 8 sets give 265, 7 rows plus
  // the paging row again 265, and 6 rows 280, so six go on a page.
  int rows = std::max(1, n);
  while (rows > 1 && frameFor(rows) < kMinFrame) --rows;
  const float frame = std::min(kMaxFrame, frameFor(rows));
  gLayout.rowsPerPage = rows;
  gLayout.paging = rows < n;
  // Rounds up: 8 sets at 6 a page make 2 pages. The page is clamped since a new size can leave
  // fewer pages than before.
  const int pages = (n + rows - 1) / rows;
  nMStarPage = std::clamp(nMStarPage, 0, std::max(0, pages - 1));

  gLayout.upperTop = static_cast<int>(upperTop);
  gLayout.upperBottom = static_cast<int>(upperTop + frame);
  const float lowerHeader = gLayout.upperBottom + kBelowFrame;
  gLayout.lowerTop = static_cast<int>(lowerHeader + lowerRows * row + kAboveFrame);
  gLayout.lowerBottom = static_cast<int>(gLayout.lowerTop + frame);

  for (const Placed& p : upper)
    aButtonRects[p.k] = {kMarginX + p.row * row, p.left, kMarginX + p.row * row + R, p.right};
  for (const Placed& p : lower)
    aButtonRects[p.k] = {lowerHeader + p.row * row, p.left, lowerHeader + p.row * row + R, p.right};

  // The table of sets, under the lower plots' x titles.
  float y = gLayout.lowerBottom + kBelowFrame;
  if (gLayout.paging) {
    if (!apPaging[0]) MakePagingButtons();
    SetPagingLabel();
    float x = kMarginX;
    for (int p = 0; p < kPagingButtons; ++p) {
      // Room for three-digit numbers is kept from the start, so the next button stays put while
      // the label changes.
      const float w = ButtonWidth(apPaging[p].get(), {p == kPageLabel ? "sets 100-100 of 100" : ""});
      apPaging[p]->SetRect(y, x, y + R, x + w);
      apPaging[p]->bHidden = 0;
      apPaging[p]->Render();
      x += w + kButtonGap;
    }
    y += row;
  } else {
    for (auto& b : apPaging)
      if (b) b->bHidden = 1;
  }
  const int firstSet = nMStarPage * rows + 1;
  float tableRight = kMarginX;
  for (const std::vector<Column>& band : bands) {
    float x = kMarginX;
    for (const Column& c : band) {
      for (int i = 1; i <= n; ++i) {
        const int k = nMStarFixedButtons + c.group * n + i;
        CScreenButton* b = Button(k);
        if (!b) continue;
        // Row on the page: with 6 rows and page index 1 shown, firstSet is 7, so set 8 gets place
        // 1 and set 6 gets -1 and is hidden.
        const int place = i - firstSet;
        b->bHidden = place < 0 || place >= rows ? 1 : 0;
        if (!b->bHidden) aButtonRects[k] = {y + place * row, x, y + place * row + R, x + c.width};
      }
      x += c.width + kButtonGap;
    }
    tableRight = std::max(tableRight, x);
    y += rows * row;
  }
  // The realtime mode's two lines in a band of their own at the bottom.
  gLayout.statusX = kMarginX;
  gLayout.statusY1 = y + 2;
  gLayout.statusY2 = y + 2 + R;
  (void)tableRight;

  for (int k = 1; k < static_cast<int>(screen.pMStarButtons.size()); ++k)
    if (CScreenButton* b = screen.pMStarButtons[k]) {
      const Rect& r = aButtonRects[k];
      b->SetRect(r.top, r.left, r.bottom, r.right);
    }
  // The marker lines take their pane from these globals, so they follow the signal plot. LayOut
  // therefore belongs to the time while that plot is the data plot.
  nDataPlotTop = gLayout.upperTop;
  nDataPlotBottom = gLayout.upperBottom;
  if (screen.pMStarSignalPlot)
    screen.pMStarSignalPlot->SetPlotRect(gLayout.upperTop, kPlotLeft, gLayout.upperBottom, kPlotMid);
  if (screen.pMStarPlot)
    screen.pMStarPlot->SetPlotRect(gLayout.lowerTop, kPlotLeft, gLayout.lowerBottom, kPlotMid);
  if (screen.pMStarLnCPlot)
    screen.pMStarLnCPlot->SetPlotRect(gLayout.upperTop, kPlotRightLeft, gLayout.upperBottom, kPlotRight);
  if (screen.pMStarMwappPlot)
    screen.pMStarMwappPlot->SetPlotRect(gLayout.lowerTop, kPlotRightLeft, gLayout.lowerBottom, kPlotRight);
  nLaidOutWidth = nClientWidth;
  nLaidOutHeight = nClientHeight;
  bLaidOutRealtime = bRealtimeUpdate;
}

void MakeButton(int k, const std::string& off, const std::string& on, int type, COLORREF face,
                COLORREF pressed) {
  auto* b = new CScreenButton();
  b->nType = type;
  b->crFace = face;
  b->crFaceOn = pressed;
  // The table takes ownership until DeleteMStarButtons. The slot must exist and be empty, or the
  // former button would be lost.
  MStarPlots().pMStarButtons[k] = b;
  SetLabels(k, off, on);
}

// The labels that every recompute writes, and the states that follow the options.
void RelabelButtons() {
  for (int i = 1; i <= N(); ++i) {
    SetLabel(MwavgIndex(i), MwavgLabel(i));
    if (!bCMSmoothing) SetLabel(LinearIndex(i), LinearLabel(i));
    SetLabel(BaselineIndex(i), BaselineLabel(i));
    // While a drag is awaited these buttons carry the prompt, which a recompute must not
    // overwrite.
    if (bMeniscusDragArmed) continue;
    const bool typed =
        bMeniscusSignalFixed && i < static_cast<int>(abMeniscusTyped.size()) && abMeniscusTyped[i];
    SetLabel(MeniscusIndex(i), MeniscusLabel(i) + (typed ? " (fix)" : ""));
    SetPressed(MeniscusIndex(i), typed);
  }
  SetLabel(2, SGLabel());
  SetLabel(3, BoxLabel());
  SetPressed(5, blocalFitRINoise != 0);
  SetPressed(6, bCMSmoothing != 0);
  // The label names the form a click leads to, so the button is pressed while ln c is the source
  // and not dc/dr; the axis button works the same way.
  SetPressed(8, !bMwappFromDcDr);
  SetPressed(MwappAxisIndex(), !bMwappVersusSignal);
  // New values may need wider columns.
  LayOut();
  for (int k = 1; k <= MStarPlots().nMStarButtons; ++k) RenderButton(k);
}

// ---- Axis ranges --------------------------------------------------------------------------------
struct Span {
  float lo = 0, hi = 0;
  bool any = false;
  // Leaves out NaN and infinities, which would spoil the scale. While any is false no value has
  // been taken, and SetRanges leaves that plot's axes alone.
  void Take(float v) {
    if (!std::isfinite(v)) return;
    if (!any) {
      lo = hi = v;
      any = true;
      return;
    }
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
};

// The span of the central share of the values (0.98: without the lowest and highest 1 %).  The
// apparent mass is a derivative of noisy data divided by a small signal: a few points near the
// ends of a real scan reach thousands of kDa and would flatten the curve of interest to a line.
Span CentralSpan(std::vector<float> values, double share) {
  Span s;
  if (values.empty()) return s;
  // Sorting needs values free of NaN, which SetRanges sees to before it collects them.
  std::sort(values.begin(), values.end());
  // 251 values give a cut of 2.5, so two are dropped at both ends; 51 values give 0.5 and none is
  // dropped.
  const double cut = 0.5 * (1 - share) * static_cast<double>(values.size() - 1);
  s.Take(values[static_cast<std::size_t>(std::floor(cut))]);
  s.Take(values[values.size() - 1 - static_cast<std::size_t>(std::floor(cut))]);
  return s;
}

// Points left out at each end of the fit range for Mw,app: the smoothing windows' half widths,
// but never more than a quarter of the range, so that a real scan of a few dozen points inside
// the limits keeps a curve (its windows then shrink at the ends, and CentralSpan keeps their
// outliers out of the scale).
// Whether some set has at least two points of Mw,app to draw (else the pane says so).
bool bMwappDrawable = true;

int MwappMargin(int first, int last) {
  // With limits 40 points apart and half widths of 25 and 10, the margin is 10, not 35. The outer
  // max turns reversed limits into 0.
  return std::max(0, std::min(nSGHalfWidth + nMwappBoxHalfWidth, (last - first) / 4));
}

// Collects the values to be shown from the sets, then scales the four plots. A set with fewer than
// two points adds nothing, and a plot without a finite value keeps its former range.
// bMwappDrawable is worked out on the way for ShowMStarButtons.
void SetRanges() {
  MStarScreenPlots& screen = MStarPlots();
  MStarTables& tables = MStar();
  const int n = N();
  const float m = Meniscus, b = Bottom;
  Span ms, sig, lnc, mw;
  std::vector<float> mwValues;
  bMwappDrawable = false;
  float largestMwavg = 0, largestSignal = 0;
  for (int i = 1; i <= n; ++i) {
    if (tables.nMSPoints[i] < 2) continue;
    const int first = tables.nMSFirstFit[i], last = tables.nMSLastFit[i], men = tables.nMSMeniscusIndex[i],
              bot = tables.nMSBottomIndex[i];
    for (int j = first + 1; j <= last - 1; ++j) ms.Take(tables.pMStar[i][j]);
    if (bCMSmoothing)
      for (int j = first + 1; j <= bot - 1 && j <= tables.nMSPoints[i]; ++j) ms.Take(tables.pMStarFit[i][j]);
    else
      ms.Take(tables.pMSBottomCurveY[i][100]);
    largestMwavg = std::max(largestMwavg, tables.xMSMwavg[i]);
    for (int j = men + 1; j <= bot - 1; ++j) sig.Take(tables.pMSSignal[i][j]);
    if (bCMSmoothing)
      for (int j = men + 1; j <= last - 1; ++j) sig.Take(tables.pMSFit[i][j]);
    else {
      sig.Take(tables.pMSMeniscusCurveY[i][1]);
      sig.Take(tables.pMSMeniscusCurveY[i][100]);
    }
    for (int j = first + 1; j <= last - 1; ++j) lnc.Take(tables.pMSLnC[i][j]);
    // Only points of the data inside the fit limits: the points added beyond the data carry no
    // signal (0), and their derivative none of the sample's mass.
    // The values of the form shown, at the points its curve draws.
    const int margin = MwappMargin(first, last);
    const Rows& shown = bMwappFromDcDr ? tables.pMwappDcDr : tables.pMwappLnC;
    int drawn = 0;
    for (int j = std::max(first + margin, 1); j <= last - margin - 1 && j <= tables.nMSPoints[i]; ++j) {
      if (tables.pMSSignal[i][j] != 0 && shown[i][j] != 0 && std::isfinite(shown[i][j])) {
        mwValues.push_back(shown[i][j]);
        ++drawn;
      }
    }
    // With c(M) smoothing the fit's curve runs from the meniscus to the bottom.
    if (drawn >= 2 || (bCMSmoothing && bot - men - 1 >= 2)) bMwappDrawable = true;
    const int at = last - margin - 1;
    if (at >= 1 && at <= tables.nMSPoints[i])
      largestSignal = std::max(largestSignal, tables.pMSSignal[i][at]);
  }
  if (screen.pMStarPlot && ms.any) {
    // The cap keeps a steep end from flattening the rest: with a largest Mwavg of 50 and a top of
    // 200, the top becomes 75, and with a low end of 0 the headroom makes it 78.75.
    if (largestMwavg > 0 && ms.hi > 1.5f * largestMwavg) ms.hi = 1.5f * largestMwavg;
    if (ms.lo < 0) ms.lo = 0;
    ms.hi += 0.05f * (ms.hi - ms.lo);
    if (ms.lo > 0) ms.lo -= 0.05f * (ms.hi - ms.lo);
    screen.pMStarPlot->SetRange(m - 0.01f, b + 0.01f, ms.lo, ms.hi);
  }
  // The lower margin is taken from the span already raised, so it is the larger one: 0..100 with f
  // = 0.3 becomes -39..130.
  auto margins = [](Span& s, float f) {
    const float top = s.hi + f * (s.hi - s.lo);
    s.lo -= f * (top - s.lo);
    s.hi = top;
  };
  if (screen.pMStarSignalPlot && sig.any) {
    margins(sig, 0.05f);
    screen.pMStarSignalPlot->SetRange(m - 0.01f, b + 0.01f, sig.lo, sig.hi);
  }
  if (screen.pMStarLnCPlot && lnc.any) {
    margins(lnc, 0.05f);
    screen.pMStarLnCPlot->SetRange(m * m, b * b, lnc.lo, lnc.hi);
  }
  mw = CentralSpan(std::move(mwValues), 0.98);
  if (screen.pMStarMwappPlot && mw.any) {
    margins(mw, 0.3f);
    if (bMwappVersusSignal)
      screen.pMStarMwappPlot->SetRange(0, 1.1f * largestSignal, mw.lo, mw.hi);
    else
      screen.pMStarMwappPlot->SetRange(m, b, mw.lo, mw.hi);
  }
}

// The curve ranges of the table of curves, set at every recompute (the line of ln c at entry only).
void SetCurveRanges() {
  MStarScreenPlots& screen = MStarPlots();
  MStarTables& tables = MStar();
  const int n = N();
  // The smoothed ln c needs N2 points on both sides: limits of 100 and 300 with N2 = 20 draw
  // 120..279.
  const int N2 = nSGHalfWidth;
  for (int i = 1; i <= n; ++i) {
    const int first = tables.nMSFirstFit[i], last = tables.nMSLastFit[i], men = tables.nMSMeniscusIndex[i],
              bot = tables.nMSBottomIndex[i];
    if (bCMSmoothing) Range(screen.pMStarSignalPlot, 2 * n + i - 1, men + 1, bot - 1);
    // The indices repeat the order of the AddCurve calls: set i is curve i - 1 and its second
    // curve n + i - 1, while in the signal plot the baselines come between, hence 2n + i - 1. With
    // three sets the fit of set 2 there is curve 7. A new group of curves has to go after these,
    // or the indices here must change with it.
    Range(screen.pMStarPlot, i - 1, first, last - 1);
    if (bCMSmoothing) Range(screen.pMStarPlot, n + i - 1, men + 1, bot - 1);
    Range(screen.pMStarLnCPlot, i - 1, first, last - 1);
    if (bCMSmoothing)
      Range(screen.pMStarLnCPlot, n + i - 1, men + 1, bot - 1);
    else
      Range(screen.pMStarLnCPlot, n + i - 1, first + N2, last - N2 - 1);
    Range(screen.pMStarMwappPlot, i - 1, first + MwappMargin(first, last),
          last - MwappMargin(first, last) - 1);
    if (bCMSmoothing) Range(screen.pMStarMwappPlot, n + i - 1, men + 1, bot - 1);
  }
}

// The meniscus and bottom drags wait for a band; the meniscus-signal buttons say so.
void ArmMeniscusDrag(CommandWindow& w) {
  // From here until MStarMouseRelease clears it, the flag makes RelabelButtons keep the prompt on
  // these buttons.
  bMeniscusDragArmed = 1;
  for (int i = 1; i <= N(); ++i) {
    SetLabel(MeniscusIndex(i), "drag right mouse");
    SetPressed(MeniscusIndex(i), false);
    ShowButton(w, MeniscusIndex(i));
  }
  platform::SetCursor(platform::Cursor::Cross);
}

void ReleaseMeniscusButtons(CommandWindow& w) {
  // Forgets which values were typed. The function is called after the recompute, so the labels
  // below show the new signals.
  abMeniscusTyped.assign(static_cast<std::size_t>(N()) + 1, 0);
  for (int i = 1; i <= N(); ++i) {
    SetLabel(MeniscusIndex(i), MeniscusLabel(i));
    SetPressed(MeniscusIndex(i), false);
    ShowButton(w, MeniscusIndex(i));
  }
  SetPressed(1, false);
  ShowButton(w, 1);
}

// A number prompt of the screen; false on Cancel.
bool Ask(float* value, const char* prompt, const char* caption = kCaption) {
  return InputFloat(value, *value, true, prompt, caption);
}

// The small addend absorbs rounding of typed decimals: 22.99999 from a width times 10 gives 23,
// not 22.
int Floor(float v) { return static_cast<int>(std::floor(v + 1e-4f)); }

bool PlainCMModelSelected() {
  if (!bContinuousModel || bMCDinS) return false;
  // A further variant of the continuous model needs its flag in this list; without it the screen
  // would offer c(M) smoothing for that variant too.
  const std::uint8_t variants[] = {bCsPlusNonidealDiscrete,
                                   bCsWithMsTable,
                                   bCsPlusDiscrete,
                                   bCsPlusDiscreteD,
                                   bElectrophoresisCv,
                                   bCsConformationalChange,
                                   bCsBimodalFf0,
                                   bCsBimodalFf0PlusDiscrete,
                                   bCsFixFf0FloatVbar,
                                   bCsScalingLaw,
                                   bFMScalingLaw,
                                   bCsWormlikeChain,
                                   bCsff0,
                                   bCsff0PlusDiscrete,
                                   bCsInvariantD,
                                   bCsLinearRods,
                                   bCMInvariantD,
                                   bCMWithVbarPrior,
                                   bCMPowerLaw,
                                   bDLSIRh,
                                   bDLSID,
                                   bDLSIRhTimeCourse,
                                   bLsGStar,
                                   bLsGStarPlusDiscrete,
                                   bZoneCs,
                                   bZoneLsGStar,
                                   bElectrophoresisLsG};
  for (std::uint8_t f : variants)
    if (f) return false;
  return true;
}

// Enters (or builds anew) the per-set tables and the signal plot, which becomes the data plot.
bool ComputeMStarSets(CommandWindow& w) {
  MStarScreenPlots& screen = MStarPlots();
  MStarTables& tables = MStar();
  // The plots that view the tables go with them: a layout before the plots are built again (the
  // buttons lay out every plot there is) must not scale curves over freed rows.
  FreeMStarPlot();
  FreeLnCPlot();
  FreeMwappPlot();
  InitMStarSets();
  if (!PrepareMStarData()) return false;
  anLineFirst.assign(static_cast<std::size_t>(N()) + 1, 0);
  anLineLast.assign(static_cast<std::size_t>(N()) + 1, 0);
  abMeniscusTyped.assign(static_cast<std::size_t>(N()) + 1, 0);
  // Puts the ordinary data plot, its pane and the mark size back, so the saves below record those
  // and not the values of an earlier signal plot.
  FreeMStarSignalPlot();
  CWINPlot* p = screen.pMStarSignalPlot = new CWINPlot();
  p->SetPlotRect(gLayout.upperTop, kPlotLeft, gLayout.upperBottom, kPlotMid);
  p->bClipCurvesToFrame = 1;
  const int n = N();
  for (int i = 1; i <= n; ++i)
    AddCurve(p, kSignal, tables.pMSRadius, tables.pMSSignal, i, -1, platform::RGB(0, 0, 0));
  for (int i = 1; i <= n; ++i)
    AddCurve(p, kSignal, tables.pMSBaselineCurveX, tables.pMSBaselineCurveY, i, 14,
             platform::RGB(150, 200, 250));
  if (bCMSmoothing) {
    for (int i = 1; i <= n; ++i)
      AddCurve(p, kSignal, tables.pMSRadius, tables.pMSFit, i, -1, platform::RGB(255, 0, 0));
  } else {
    for (int i = 1; i <= n; ++i)
      AddCurve(p, kSignal, tables.pMSMeniscusCurveX, tables.pMSMeniscusCurveY, i, -1,
               platform::RGB(255, 0, 0));
    for (int i = 1; i <= n; ++i)
      AddCurve(p, kSignal, tables.pMSMeniscusMarkerX, tables.pMSMeniscusMarkerY, i, 1,
               platform::RGB(255, 0, 0));
  }
  AddBand(p, kSignal, pMeniscusExtrapRange);
  AddBand(p, kSignal, pBottomExtrapRange);
  p->SetXLabel("radius (cm)");
  p->SetYLabel(bInterferenceData ? "signal (fringes)" : "signal (OD)");
  p->nMarkerSize = 3;
  if (!bMarkSizeSaved) {
    nSavedMarkSize = nMarkSize;
    bMarkSizeSaved = true;
  }
  nMarkSize = static_cast<int>(1.5 * 3);
  if (!screen.pSavedDataPlot.saved) {
    screen.pSavedDataPlot = {pDataPlot, nDataPlotTop, nDataPlotBottom, true};
  }
  pDataPlot = p;
  nDataPlotTop = gLayout.upperTop;
  nDataPlotBottom = gLayout.upperBottom;
  (void)w;
  return true;
}

}  // namespace

// ---- Plots ----------------------------------------------------------------------------------------

void FreeMStarSignalPlot() {
  MStarScreenPlots& screen = MStarPlots();
  // pDataPlot is turned back before the plot is deleted, so it does not point at freed memory. The
  // saved records are cleared, which makes a second call change nothing.
  if (screen.pSavedDataPlot.saved) {
    pDataPlot = screen.pSavedDataPlot.plot;
    nDataPlotTop = screen.pSavedDataPlot.top;
    nDataPlotBottom = screen.pSavedDataPlot.bottom;
    screen.pSavedDataPlot = {};
  }
  DeletePlot(screen.pMStarSignalPlot, kSignal);
  if (bMarkSizeSaved) {
    nMarkSize = nSavedMarkSize;
    bMarkSizeSaved = false;
  }
}

void FreeMStarPlot() { DeletePlot(MStarPlots().pMStarPlot, kMStar); }
void FreeLnCPlot() { DeletePlot(MStarPlots().pMStarLnCPlot, kLnC); }
void FreeMwappPlot() { DeletePlot(MStarPlots().pMStarMwappPlot, kMwapp); }

// Order of curves: M*, then for each set the c(M) fit or the bottom extrapolation, then the Mwavg
// markers. The axes get their ranges in PaintMStarMulti, which has to follow a build.
void BuildMStarPlot(CommandWindow&) {
  MStarTables& tables = MStar();
  FreeMStarPlot();
  CWINPlot* p = MStarPlots().pMStarPlot = new CWINPlot();
  p->SetPlotRect(gLayout.lowerTop, kPlotLeft, gLayout.lowerBottom, kPlotMid);
  p->bClipCurvesToFrame = 1;
  const int n = N();
  for (int i = 1; i <= n; ++i)
    AddCurve(p, kMStar, tables.pMSRadius, tables.pMStar, i, -1, platform::RGB(100, 0, 0));
  for (int i = 1; i <= n; ++i) {
    if (bCMSmoothing)
      AddCurve(p, kMStar, tables.pMSRadius, tables.pMStarFit, i, 0, platform::RGB(255, 0, 0));
    else
      AddCurve(p, kMStar, tables.pMSBottomCurveX, tables.pMSBottomCurveY, i, -1, platform::RGB(255, 0, 0));
  }
  for (int i = 1; i <= n; ++i)
    AddCurve(p, kMStar, tables.pMSMwavgMarkerX, tables.pMSMwavgMarkerY, i, 1, platform::RGB(255, 0, 0));
  AddBand(p, kMStar, pBottomExtrapRange);
  p->SetXLabel("radius (cm)");
  p->SetYLabel("M* (kDa)");
  p->nMarkerSize = 3;
}

void BuildLnCPlot(CommandWindow&) {
  MStarTables& tables = MStar();
  FreeLnCPlot();
  CWINPlot* p = MStarPlots().pMStarLnCPlot = new CWINPlot();
  p->SetPlotRect(gLayout.upperTop, kPlotRightLeft, gLayout.upperBottom, kPlotRight);
  p->bClipCurvesToFrame = 1;
  const int n = N();
  for (int i = 1; i <= n; ++i)
    AddCurve(p, kLnC, tables.pMSR2, tables.pMSLnC, i, -1,
             bCMSmoothing ? platform::RGB(0, 0, 0) : platform::RGB(175, 175, 255));
  for (int i = 1; i <= n; ++i) {
    if (bCMSmoothing)
      AddCurve(p, kLnC, tables.pMSR2, tables.pMSLnCFit, i, -1, platform::RGB(255, 50, 50));
    else
      AddCurve(p, kLnC, tables.pMSR2, tables.pMSLnCSmooth, i, -1, platform::RGB(0, 200, 0));
  }
  if (!bCMSmoothing)
    for (int i = 1; i <= n; ++i) {
      const int c = AddCurve(p, kLnC, tables.pMSR2, tables.pMSLnCLine, i, 14, platform::RGB(100, 100, 200));
      // SetCurveRanges leaves this curve out, so later moves of the fit limits do not change its
      // ends before the next build. The point at the last limit is excluded, as in the ln c curve
      // above.
      anLineFirst[i] = tables.nMSFirstFit[i];
      anLineLast[i] = tables.nMSLastFit[i] - 1;
      Range(p, c, anLineFirst[i], anLineLast[i]);
    }
  p->SetXLabel("r^2(cm^2)");
  p->SetYLabel("ln(signal-baseline)");
}

void BuildMwappPlot(CommandWindow&) {
  MStarTables& tables = MStar();
  FreeMwappPlot();
  CWINPlot* p = MStarPlots().pMStarMwappPlot = new CWINPlot();
  p->SetPlotRect(gLayout.lowerTop, kPlotRightLeft, gLayout.lowerBottom, kPlotRight);
  p->bClipCurvesToFrame = 1;
  const int n = N();
  // A reference to the table, since the views keep its address; a copy would leave them dangling.
  Rows& x = bMwappVersusSignal ? tables.pMSSignal : tables.pMSRadius;
  for (int i = 1; i <= n; ++i)
    AddCurve(p, kMwapp, x, bMwappFromDcDr ? tables.pMwappDcDr : tables.pMwappLnC, i, -1,
             platform::RGB(0, 100, 0));
  if (bCMSmoothing)
    for (int i = 1; i <= n; ++i) AddCurve(p, kMwapp, x, tables.pMwappFit, i, -1, platform::RGB(255, 50, 50));
  p->SetXLabel(bMwappVersusSignal ? "total signal" : "radius (cm)");
  const std::string title = MwappYTitle();
  p->SetYLabel(title.c_str());
}

// ---- Buttons --------------------------------------------------------------------------------------

void DeleteMStarButtons(CommandWindow&) {
  MStarScreenPlots& screen = MStarPlots();
  for (CScreenButton*& b : screen.pMStarButtons) {
    delete b;
    b = nullptr;
  }
  screen.pMStarButtons.clear();
  aButtonRects.clear();
  for (auto& b : apPaging) b.reset();
  // A count of 0 tells paging, resizing and hit tests that there is nothing to handle.
  screen.nMStarButtons = 0;
}

void CreateMStarButtons(CommandWindow& w) {
  MStarScreenPlots& screen = MStarPlots();
  DeleteMStarButtons(w);
  const int n = N();
  screen.nMStarButtons = 4 * n + 9;
  // Slot 0 stays unused and slots not filled below stay null; three sets make 21 buttons in 22
  // entries.
  screen.pMStarButtons.assign(static_cast<std::size_t>(screen.nMStarButtons) + 1, nullptr);
  nMStarPage = 0;
  const COLORREF grey = platform::RGB(240, 240, 240), pink = platform::RGB(255, 200, 200);
  const COLORREF blue = platform::RGB(230, 230, 255), lilac = platform::RGB(210, 210, 255);
  const COLORREF white = platform::RGB(255, 255, 255);
  if (!bCMSmoothing) {
    MakeButton(1, "extrap.", "extrap.", 1, grey, pink);
    MakeButton(4, "extrap.", "extrap.", 1, grey, pink);
  }
  MakeButton(2, SGLabel(), SGLabel(), 1, blue, pink);
  MakeButton(3, BoxLabel(), BoxLabel(), 1, blue, pink);
  if (n >= 2) MakeButton(5, "RI off", "RI on ", 2, grey, platform::RGB(255, 250, 200));
  MakeButton(6, "c(M) off", "c(M) on ", 2, grey, pink);
  MakeButton(7, " hinge point info ", " hinge point info ", 1, grey, pink);
  MakeButton(8, " toggle to dlnc/dr2", " toggle to (1/2)(1/(c*r))(dc/dr)", 2, lilac,
             platform::RGB(220, 220, 255));
  for (int i = 1; i <= n; ++i) {
    MakeButton(MwavgIndex(i), MwavgLabel(i), MwavgLabel(i), 1, white, white);
    if (!bCMSmoothing) MakeButton(LinearIndex(i), LinearLabel(i), LinearLabel(i), 1, white, white);
    MakeButton(BaselineIndex(i), BaselineLabel(i), "set", 1, platform::RGB(150, 199, 255),
               platform::RGB(255, 150, 150));
    MakeButton(MeniscusIndex(i), MeniscusLabel(i), MeniscusLabel(i), 1, platform::RGB(255, 240, 240), pink);
  }
  MakeButton(MwappAxisIndex(), "go to Mwapp(r)", "go to Mwapp(c)", 2, lilac, platform::RGB(220, 220, 255));
  SetPressed(5, blocalFitRINoise != 0);
  SetPressed(6, bCMSmoothing != 0);
  SetPressed(8, !bMwappFromDcDr);
  SetPressed(MwappAxisIndex(), !bMwappVersusSignal);
  LayOut();
  for (int k = 1; k <= screen.nMStarButtons; ++k) RenderButton(k);
}

void FollowMStarClientSize() {
  // Does nothing while there are no buttons or while width, height and realtime state match the
  // last layout; the realtime state counts because LayOut reserves a band for its lines.
  if (MStarPlots().nMStarButtons <= 0 || (nLaidOutWidth == nClientWidth && nLaidOutHeight == nClientHeight &&
                                          bLaidOutRealtime == bRealtimeUpdate))
    return;
  LayOut();
  for (int k = 1; k <= MStarPlots().nMStarButtons; ++k) RenderButton(k);
}

void TurnMStarPage(CommandWindow& w, int step) {
  if (MStarPlots().nMStarButtons <= 0 || !gLayout.paging) return;
  // paging means fewer rows than sets, so there are at least two pages and the clamp's bounds are
  // in order. At either end the page stays the same and no repaint is asked for.
  const int pages = (N() + gLayout.rowsPerPage - 1) / gLayout.rowsPerPage;
  const int page = std::clamp(nMStarPage + step, 0, pages - 1);
  if (page == nMStarPage) return;
  nMStarPage = page;
  LayOut();
  for (int k = 1; k <= MStarPlots().nMStarButtons; ++k) RenderButton(k);
  w.RequestRepaint();
}

int MStarPage() { return nMStarPage; }
int MStarSetsPerPage() { return gLayout.rowsPerPage; }

bool MStarPressOnButtons(CommandWindow& w, float x, float y) {
  MStarScreenPlots& screen = MStarPlots();
  // The search ends with the first hit, and must: a click can delete and remake the buttons, as
  // button 6 does when it turns smoothing off.
  for (int i = 1; i <= screen.nMStarButtons && i < static_cast<int>(screen.pMStarButtons.size()); ++i)
    if (screen.pMStarButtons[i] && screen.pMStarButtons[i]->HitTest(x, y)) {
      MStarButtonClick(w, i);
      return true;
    }
  for (int p : {kPreviousPage, kNextPage})
    if (apPaging[p] && apPaging[p]->HitTest(x, y)) {
      TurnMStarPage(w, p == kNextPage ? 1 : -1);
      return true;
    }
  return false;
}

std::vector<const CScreenButton*> MStarPagingButtons() {
  std::vector<const CScreenButton*> out;
  for (const auto& b : apPaging)
    if (b && !b->bHidden) out.push_back(b.get());
  return out;
}

void ShowMStarButtons(platform::DC& dc, QSize client) {
  MStarScreenPlots& screen = MStarPlots();
  for (int k = 1; k <= screen.nMStarButtons && k < static_cast<int>(screen.pMStarButtons.size()); ++k)
    if (screen.pMStarButtons[k]) screen.pMStarButtons[k]->Show(dc, client);
  for (const auto& b : apPaging)
    if (b) b->Show(dc, client);
  // A fit range too short for a curve of Mw,app: said in its pane.
  if (!bMwappDrawable && screen.pMStarMwappPlot) {
    const CWINPlot& p = *screen.pMStarMwappPlot;
    QPainter& painter = dc.painter();
    // The scale puts the text in the logical units of nLeft and nTop; restore takes it off again
    // for whatever is drawn next.
    painter.save();
    painter.scale(client.width() / static_cast<double>(platform::kCanvasWidth),
                  client.height() / static_cast<double>(platform::kCanvasHeight));
    dc.SetTextColor(Qt::black);
    dc.SetBkTransparent(true);
    dc.SelectFont(hAxisFont);
    dc.SetTextAlign(platform::TA_CENTER | platform::TA_BASELINE);
    dc.TextOut((p.nLeft + p.nRight) / 2, (p.nTop + p.nBottom) / 2, kTooFewMwappPoints);
    painter.restore();
  }
}

bool MStarStatusPlace(int* x, int* y1, int* y2) {
  if (!bMStarScreen) return false;
  *x = static_cast<int>(gLayout.statusX);
  *y1 = static_cast<int>(gLayout.statusY1);
  *y2 = static_cast<int>(gLayout.statusY2);
  return true;
}

// ---- The screen -----------------------------------------------------------------------------------

void StartMStarTransformation(CommandWindow& w) {
  // Entered anew (not rebuilt from its own c(M) button or run): the other screens give way.
  if (!bMStarScreen && !bMStarData) ReleaseScreens(w, ScreenChange::ScreenStarts);
  pScreenWindow = &w;
  // The callback holds the window by reference, so the window must outlive it. While smoothing is
  // on, button 6 is the way back to the plain screen.
  pfnMStarRefuseCMSmoothing = [&w] { MStarButtonClick(w, 6); };
  // Asked from the second entry on, as bMStarEnteredBefore is set just below. Button 6 clears that
  // flag before it restarts without smoothing, or the user would be asked at once to turn it on
  // again.
  if (!bCMSmoothing && bMStarEnteredBefore && PlainCMModelSelected()) {
    if (platform::MessageBox(kCaption, "use c(M) smoothing?", platform::Icon::Question,
                             platform::Buttons::YesNo, true) == platform::IDYES)
      bCMSmoothing = 1;
  }
  bMStarEnteredBefore = 1;
  bMStarScreen = 1;
  bMStarData = 1;
  if (!ComputeMStarSets(w)) return;
  BuildMStarPlot(w);
  // The first layout happens here and moves the two plots already built; the two that follow read
  // their places from the result.
  CreateMStarButtons(w);
  BuildLnCPlot(w);
  BuildMwappPlot(w);
  PaintMStarMulti(w);
  w.RequestRepaint();
}

int nMStarRecomputes = 0;

void PaintMStarMulti(CommandWindow& w) {
  MStarScreenPlots& screen = MStarPlots();
  ++nMStarRecomputes;
  if (!bMStarData || MStar().nMSSets < 1) return;
  if (!PrepareMStarData()) return;
  ClampMStarLimitsAndRanges();
  // PrepareMStarData makes the rows anew, so the views are renewed before the curves are touched.
  // The recompute then fills the values from which ranges and labels are read.
  Reattach();
  for (int i = 1; i <= MStar().nMSSets; ++i) RecomputeMStarSet(i);
  SetCurveRanges();
  SetRanges();
  RelabelButtons();
  // Recorded last, when the axis ranges and the plot places, which RelabelButtons may have moved,
  // are final.
  for (CWINPlot* p :
       {screen.pMStarSignalPlot, screen.pMStarPlot, screen.pMStarLnCPlot, screen.pMStarMwappPlot})
    if (p) p->MakeMetaFile();
  w.RequestRepaint();
  if (bCMSmoothing) ShowCMMoments(w);
}

void LeaveMStarMulti(CommandWindow& w) {
  // Plots go before FreeMStarSets because their curves view the tables, and freeing the signal
  // plot hands pDataPlot back.
  FreeMwappPlot();
  FreeLnCPlot();
  FreeMStarPlot();
  FreeMStarSignalPlot();
  DeleteMStarButtons(w);
  FreeMStarSets();
  bMStarScreen = 0;
  bMStarData = 0;
  bMStarArraysResized = 0;
  bMeniscusDragArmed = 0;
  bBottomDragArmed = 0;
  w.RequestRepaint();
}

void LeaveMStarSingle(CommandWindow& w) {
  // The menu's copy items are part of its table, never inserted at run time: none to remove.
  LeaveMStarMulti(w);
}

// Most branches change a shared setting and drop through to the recompute at the end. Those that
// return early either wait for a drag, which MStarMouseRelease finishes, or have started a c(M)
// run. Button(k) is tested where a button may be absent, so a number alone does not act.
void MStarButtonClick(CommandWindow& w, int index) {
  MStarTables& tables = MStar();
  const int n = N();
  CommandWindow::PromptScope prompts(w);
  auto pressWhile = [&](int k) {
    SetPressed(k, true);
    ShowButton(w, k);
  };
  if (index == 1 && Button(1)) {
    pressWhile(1);
    float order = static_cast<float>(nMeniscusExtrapOrder);
    if (Ask(&order, "polynomial order (1 or 2):")) nMeniscusExtrapOrder = Floor(order);
    if (platform::MessageBox(kCaption, "change extrapolation basis?", platform::Icon::Question,
                             platform::Buttons::YesNo, true) == platform::IDYES) {
      ArmMeniscusDrag(w);
      return;
    }
    // A new extrapolation overrides typed signals, so the flag falls before the recompute; the
    // buttons are released after it and show the results.
    bMeniscusSignalFixed = 0;
    WaitSeconds(0.1f);
    PaintMStarMulti(w);
    ReleaseMeniscusButtons(w);
  } else if (index == 2) {
    pressWhile(2);
    float width = static_cast<float>(nSGHalfWidth * 0.1), order = static_cast<float>(nSGOrder);
    if (Ask(&width, "SG smooth %distance:", kSmoothCaption) &&
        Ask(&order, "SG smooth order (box=1):", kSmoothCaption)) {
      // Typed percent to tenths: 2.5 becomes 25. Width and order are judged as a pair and changed
      // together or not at all.
      const int halfWidth = Floor(10 * width), o = Floor(order);
      if (MStarSmoothingFits(halfWidth, o)) {
        nSGHalfWidth = halfWidth;
        nSGOrder = o;
      } else {
        platform::MessageBox(
            kSmoothCaption,
            "the smoothing window is too small or too large for this order - values not changed",
            platform::Icon::None, platform::Buttons::OK, true);
      }
    }
    SetPressed(2, false);
    SetLabel(2, SGLabel());
  } else if (index == 3) {
    pressWhile(3);
    float width = static_cast<float>(nMwappBoxHalfWidth * 0.1);
    if (Ask(&width, "SG smooth %distance:", kSmoothCaption)) {
      const int k = Floor(10 * width);
      if (k >= 0)
        nMwappBoxHalfWidth = k;
      else
        platform::MessageBox(kSmoothCaption, "the smoothing window cannot be negative - value not changed",
                             platform::Icon::None, platform::Buttons::OK, true);
    }
    SetPressed(3, false);
    SetLabel(3, BoxLabel());
  } else if (index == 4 && Button(4)) {
    pressWhile(4);
    float order = static_cast<float>(nBottomExtrapOrder);
    if (Ask(&order, "polynomial order (1 or 2):")) nBottomExtrapOrder = Floor(order);
    if (platform::MessageBox(kCaption, "change extrapolation basis (in A(r) plot)?", platform::Icon::Question,
                             platform::Buttons::YesNo, true) == platform::IDYES) {
      // The new order is already stored; the recompute waits for the release with kind 4, and
      // until then the button stays pressed with the prompt.
      bBottomDragArmed = 1;
      SetLabel(4, "drag right mouse in A(r)");
      ShowButton(w, 4);
      platform::SetCursor(platform::Cursor::Cross);
      return;
    }
    SetPressed(4, false);
  } else if (index == 5 && Button(5)) {
    blocalFitRINoise = !blocalFitRINoise;
    if (bCMSmoothing) {
      // Off just for this run; afterwards the flag is 1 whatever it held before.
      bAskCMRange = 0;
      RunCMForMStar(w);
      bAskCMRange = 1;
      return;
    }
  } else if (index == 6) {
    if (bCMSmoothing) {
      FreeMStarSignalPlot();
      bMStarArraysResized = 0;
      bCMSmoothing = 0;
      bMStarEnteredBefore = 0;
      StartMStarTransformation(w);
    } else {
      RunCMForMStar(w);
      return;
    }
  } else if (index == 7) {
    pressWhile(7);
    w.RequestRepaint();
    ShowHingePointInfo(w);
    SetPressed(7, false);
    RenderButton(7);
    w.RequestRepaint();
  } else if (index == 8) {
    bMwappFromDcDr = !bMwappFromDcDr;
    // The other form is in another table, so the curves are made anew; the recompute below gives
    // the plot its range.
    BuildMwappPlot(w);
  } else if (index == MwappAxisIndex() && n > 0) {
    bMwappVersusSignal = !bMwappVersusSignal;
    BuildMwappPlot(w);
  } else if (n > 0 && index > BaselineIndex(0) && index <= BaselineIndex(n)) {
    const int i = index - BaselineIndex(0);
    pressWhile(index);
    if (blocalFitRINoise && pRINoise) {
      float v = pRINoise[i];
      char prompt[60];
      std::snprintf(prompt, sizeof prompt, "new baseline %d signal:", i);
      if (Ask(&v, prompt)) pRINoise[i] = v;
    } else {
      float v = xBaseline;
      if (Ask(&v, "new baseline signal:")) xBaseline = v;
    }
    SetPressed(index, false);
  } else if (n > 0 && index > MeniscusIndex(0) && index <= MeniscusIndex(n)) {
    const int i = index - MeniscusIndex(0);
    pressWhile(index);
    float v = tables.xMSMeniscusSignal[i];
    char prompt[60];
    std::snprintf(prompt, sizeof prompt, bInterferenceData ? "new Ja(%d):" : "new A0(%d):", i);
    if (Ask(&v, prompt)) {
      tables.xMSMeniscusSignal[i] = v;
      // The list marks which sets show (fix), while bMeniscusSignalFixed is one flag for the whole
      // screen.
      if (abMeniscusTyped.size() > static_cast<std::size_t>(i)) abMeniscusTyped[i] = 1;
      bMeniscusSignalFixed = 1;
      // The marker lies on the signal with its baseline: 0.5 typed over a baseline of 0.02 puts it
      // at 0.52.
      tables.pMSMeniscusMarkerY[i][1] = v + MStarBaseline(i);
    } else {
      SetPressed(index, false);
    }
  }
  PaintMStarMulti(w);
  w.RequestRepaint();
}

void MStarMouseRelease(CommandWindow& w, int kind, int leftX, int rightX) {
  // While the screen is shown the data plot is its signal plot.
  const CWINPlot* plot = pDataPlot;
  if (!plot || plot->xScale == 0) return;
  // Undoes the plot's mapping after the pixel is brought to logical units: pixel 500 in a client
  // of 1000 is 700. With no known width, pixels are taken as logical units.
  auto radius = [&](int x) {
    const float width = nClientWidth > 0 ? static_cast<float>(nClientWidth) : 1400.0f;
    const int lx = static_cast<int>(static_cast<float>(x) * 1400.0f / width);
    return (static_cast<float>(lx) - plot->xOffset) / plot->xScale;
  };
  const float a = radius(std::min(leftX, rightX)), b = radius(std::max(leftX, rightX));
  if (kind == 1 && bMeniscusDragArmed) {
    // Cleared before the recompute, so that RelabelButtons writes these labels again.
    bMeniscusDragArmed = 0;
    // Sorted again as radii, because a negative xScale would turn the pixel order round.
    pMeniscusExtrapRange[0] = std::min(a, b);
    pMeniscusExtrapRange[1] = std::max(a, b);
    bMeniscusSignalFixed = 0;
    platform::SetCursor(platform::Cursor::Arrow);
    PaintMStarMulti(w);
    ReleaseMeniscusButtons(w);
  } else if (kind == 4 && bBottomDragArmed) {
    // RelabelButtons does not write button 4, so its prompt is taken back here.
    SetLabel(4, "extrap.");
    SetPressed(4, false);
    ShowButton(w, 4);
    bBottomDragArmed = 0;
    pBottomExtrapRange[0] = std::min(a, b);
    pBottomExtrapRange[1] = std::max(a, b);
    platform::SetCursor(platform::Cursor::Arrow);
    PaintMStarMulti(w);
  } else if (kind == 0) {
    // A release of another kind, or of kind 1 or 4 while its drag is not armed, just asks for a
    // repaint.
    PaintMStarMulti(w);
  }
  w.RequestRepaint();
}
