#pragma once
// CWINPlot: Ravlen's one plot class.  Every pane of the main window (data, residuals, residual
// histogram, distribution, side plots) and every tool plot is a CWINPlot.  A plot holds a list of
// borrowed curves with per-curve drawing settings, the axis ranges with one linear map per axis
// onto the plot canvas, axis texts, shaded x bands, histogram bins and an optional colour-coded
// curve with a second y scale and a colour bar.  It renders itself into a metafile (MakeMetaFile)
// that the panes replay, the copy commands put on the clipboard and the printer prints; overlay
// metafiles (MakeCurveMetaFile and relatives) draw further points in the same mapping on top.
//
// Units.  Every position is in logical units of the plot canvas, 1399 x 1000 units (1399 =
// floor(1.4 * 1000) with 1.4 in single precision), y growing DOWNWARD: the bottom edge of the frame
// (nBottom) has the larger y.  Layout code places a plot with SetPlotRect in layout units of a
// 1000 x 1000 square whose x is stretched by xPlotAspect (1.4).  A data value v maps to
//   MapX(v) = truncate(v * xScale + xOffset),   MapY(v) = truncate(v * yScale + yOffset),
// so yScale is negative once the plot is placed.
//
// Ownership.  Callers make a plot with new, keep the pointer (the pane globals) and delete it.
// The plot BORROWS its curves (CCurve) and the colour values (SetColorValues): their makers keep
// them alive while the plot may render and delete them afterwards; RemoveLastCurve and
// RemoveAllCurves never delete a curve.  The band vectors (AddBand) stay the caller's too.  The
// plot owns its per-curve arrays, the legend texts, the band list, the bin vectors (views onto
// the caller's arrays), the palette and, while bOwnsMetaFile is set, hMetaFile.  Overlay
// metafiles belong to the caller that asked for them.
//
// Thread: the GUI thread only.  Rendering uses module-wide state (bRescaleRequested, nDashPhase
// in plot/globals.h): two plots are never rendered at the same time.
//
// Indices: curves count from 0 (0..nCurves-1); curve points count from 0 except in the overlay
// operations, whose first and last are 1-based; the arrays handed to SetCurveBins, SetColorValues
// and the array overlays are the program's 1-based arrays (numerics/nrutil.h).
//
// No operation reports an error: indices outside the curve list are ignored by the setters, and
// the getters return 0 for them.

#include <cstdint>
#include <memory>
#include <vector>

#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "platform/qt/dc.h"
#include "platform/qt/metafile.h"

using platform::COLORREF;
using platform::RGB;

// A plot's picture: a metafile on the heap.  The plot's own picture (hMetaFile) is deleted by the
// plot while it owns it; overlay pictures are handed over as std::unique_ptr.
using HMETAFILE = platform::Metafile*;

// b when a >= b, else a (a NaN in b is passed over).
float MinFloat(float a, float b);
// a when a > b, else b (a NaN in a is passed over).
float MaxFloat(float a, float b);

class CWINPlot {
 public:
  // An empty plot: no curves, no metafile, the 10-colour palette, the initial values below.
  CWINPlot();
  // Frees what the plot owns (see Ownership above); the curves and colour values stay.
  ~CWINPlot();
  CWINPlot(const CWINPlot&) = delete;
  CWINPlot& operator=(const CWINPlot&) = delete;

  // ---- Curve list -----------------------------------------------------------------------------
  // Appends a borrowed curve (style -1, palette colour of its index except that the first two
  // curves are both red, no legend, no sub-range) and autoscales.  When the plot now has exactly
  // one curve and the scaling changed no scale that was set before, it also renders at once.
  void AddCurve(CCurve* curve);
  // Drops the last curve (not deleted).  When the plot becomes empty, the scales and offsets
  // become 0 and the per-curve arrays are freed.  Nothing on an empty plot.
  void RemoveLastCurve();
  // Drops every curve (none deleted), the bins, the legend texts; hides the legend.  Ranges,
  // fixed flags, scales, texts and bands stay.  Nothing on an empty plot.
  void RemoveAllCurves();

  // ---- Per-curve settings (i from 0; an index outside the list changes nothing) ---------------
  void SetCurveColor(int i, COLORREF color);
  COLORREF GetCurveColor(int i) const;
  // Style codes: -1 lines only, 0 invisible, 1..19 markers (see DrawCurve), 20 filled polygon,
  // 21 histogram bars (needs SetCurveBins).
  void SetCurveStyle(int i, int style);
  int GetCurveStyle(int i) const;
  // Draws only points first..last (0-based) of curve i; first < 0 becomes 0, a negative last or
  // one not below the point count becomes the last point.
  void SetCurveRange(int i, int first, int last);
  // An owned copy of at most 99 characters of text (null: empty).
  void SetLegendText(int i, const char* text);
  // Bar edges of curve i for style 21: views onto left[1..n] and right[1..n] of the caller's
  // 1-based arrays, which must outlive the plot's use of them.  Ignored unless n equals the
  // curve's point count and 0 <= i <= nMaxBinCurves.  (Attaching sets values below 1e-30 in
  // magnitude to 0 in the caller's arrays.)
  void SetCurveBins(int i, float* left, float* right, int n);

  // ---- Plot-wide settings ---------------------------------------------------------------------
  // A shaded x band: element 0 of the vector is its low x, element 1 its high x; the vector stays
  // the caller's.  At most nMaxBands (10) bands; further ones are ignored.
  void AddBand(CVector* band);
  // Colour-codes curve i: point k takes the colour of values[first + k] relative to the largest
  // value; the plot keeps a pointer into the caller's array.  Nothing for a null array.
  void SetColorValues(int i, float* values, int first, int last);
  // Puts the colour-coded curve on a second y scale a..b (either order); equal ends switch the
  // second scale off.
  void SetSecondYRange(float a, float b);
  // Axis texts (copied, at most 99 characters, shown from now on; nothing hides them again).
  void SetXLabel(const char* text);
  void SetYLabel(const char* text);
  void SetYMinText(const char* text);
  void SetYMaxText(const char* text);
  void SetCaption(const char* text);
  void SetCaptionYOffset(int offset) { nCaptionYOffset = offset; }
  void ShowLegend() { bShowLegend = 1; }
  void ShowRightTickLabels() { bRightTickLabels = 1; }
  void HideTickLabels() { bHideTickLabels = 1; }
  void SetBackgroundBox(bool on) { bBackgroundBox = on ? 1 : 0; }
  void ToggleYFromZero() { bYFromZero = !bYFromZero; }
  void ToggleConnectPoints() { bConnectPoints = !bConnectPoints; }
  // Grey (200, 200, 200) for i < 0, else palette entry i mod 10.
  COLORREF PaletteColor(int i) const;
  void InitPalette();

  // ---- Scaling, ranges and ticks --------------------------------------------------------------
  // Finds the ranges of the axes that are not fixed from the curves (5% margins; a positive y
  // minimum never becomes negative; with bYFromZero it becomes 0) and recomputes the four scale
  // numbers (a fixed axis keeps its range; its map follows the current frame).  No curves:
  // ranges -1..1 and all scale numbers 0.  bScaleChanged tells whether a scale number that was
  // nonzero before changed.
  void AutoScale();
  void Rescale() { AutoScale(); }
  // Frees both axes, then AutoScale.
  void FullScale();
  // Fixes both ranges.  Ignored when the x or y ends lie within 1e-10 of each other; ymax above
  // 1e10 becomes 1.
  void SetRange(float xmin, float xmax, float ymin, float ymax);
  // Fixes the x range only.  Equal ends are ignored.
  void SetXRange(float xmin, float xmax);
  // Fixes the x range and fits y (no margin) to the points inside it, leaving out the last point
  // of each curve's range; a window without points gives y -1..1.  Equal ends are ignored.
  void SetXRangeAutoY(float xmin, float xmax);
  // Places the frame: top, left, bottom, right in layout units (x stretched by xPlotAspect and
  // truncated: left 75 gives 104), autoscales a plot with curves and sets the background box.
  void SetPlotRect(int top, int left, int bottom, int right);
  // Stores in *out a new vector (the caller deletes it) of tick values for an axis from lo to hi:
  // major != 0 major ticks, 0 minor ticks.  Empty for equal ends, ends beyond 1e30 or reversed
  // ends; never more than 10000 values.  In decade mode (bDecadeTicks) the minor ticks sit at the
  // logarithms of 2..9 times each decade.
  void MakeTicks(int major, float lo, float hi, CVector** out) const;
  // The value of the second y scale at logical y; 0 without a second scale.
  float SecondYAtDeviceY(int y) const;

  // The data map of the two axes (logical units; see the head of this file).
  int MapX(float v) const;
  int MapY(float v) const;

  // ---- Rendering ------------------------------------------------------------------------------
  // Records the whole plot into a new metafile that replaces hMetaFile: background box, bands,
  // curves, frame, ticks and labels, colour bar, texts.  When a drawn point lay outside a free y
  // range the plot rescales and records once more (never more than once).  Returns false, keeping
  // the previous picture, when the plot has no curves.
  bool MakeMetaFile();
  // Draws curve i into a recording (called by MakeMetaFile).
  void DrawCurve(platform::DC& dc, int i);
  // The colour ramp for a fraction 0..1: white, blue (0.2), cyan (0.4), yellow (0.65), red (0.9),
  // dark red (1).
  static COLORREF ColorForFraction(float f);
  // The pieces of the dashed style 14 (5-unit dashes with 5-unit gaps, phase in nDashPhase).
  void DrawDashStart(platform::DC& dc, int x, int y);
  void DrawDashedSegment(platform::DC& dc, int px, int py, int x, int y);
  void DrawDashEnd(platform::DC& dc, int x, int y);

  // ---- Overlays (the caller plays and deletes the picture; null when nothing was made) ---------
  // Points first..last (1-based) of the curve in the plot's current ranges and maps, in one
  // colour, with the given style (-1 lines; 1-3, 5-19 markers; 4 and 21 draw no markers) and
  // marker half-size.  last < first gives null.  Points outside the ranges are skipped and break
  // the line.  The plot itself is left unchanged.
  std::unique_ptr<platform::Metafile> MakeCurveMetaFile(const CCurve* curve, int first, int last,
                                                        COLORREF color, int style, int markerSize);
  // The same with the colour of point r (1-based) from rows[r][1..3] = red, green, blue; filled
  // markers keep the fill colour of the first point.
  std::unique_ptr<platform::Metafile> MakeRGBCurveMetaFile(const CCurve* curve, int first, int last,
                                                           int** rows, int style, int markerSize);
  std::unique_ptr<platform::Metafile> MakeWholeCurveMetaFile(const CCurve* curve, COLORREF color, int style,
                                                             int markerSize);
  // Points x[1..n], y[1..n] of the caller's 1-based arrays (attaching sets values below 1e-30 in
  // magnitude to 0 in those arrays).
  std::unique_ptr<platform::Metafile> MakeArraysMetaFile(float* x, float* y, int n, COLORREF color, int style,
                                                         int markerSize);
  std::unique_ptr<platform::Metafile> MakeDoubleArraysMetaFile(const double* x, const double* y, int n,
                                                               COLORREF color, int style, int markerSize);
  // Writes the y value of point k (0-based) of curve i, times fLabelScale, with its top-left corner
  // at logical (x, y): an integer when whole, else six significant digits.  Leaves the text
  // alignment at TA_UPDATECP (text at the current position).
  void DrawPointLabel(platform::DC& dc, int x, int y, int i, int k);

  // ---- Members (in this order; callers read them, and write those marked "callers") -----------
  HMETAFILE hMetaFile = nullptr;   // picture of the last successful render
  std::uint8_t bOwnsMetaFile = 0;  // the plot deletes hMetaFile when replaced or destroyed
  CVector** pBinLeft = nullptr;    // per curve 0..nMaxBinCurves: left bar edges, or null
  CVector** pBinRight = nullptr;   // the right bar edges
  std::uint8_t bHasBins = 0;
  int nMaxBinCurves = 100;  // highest curve index that can take bins
  int nColorCurve = -1;     // index of the colour-coded curve
  std::uint8_t bColorCoded = 0;
  std::uint8_t bColorBar = 0;  // callers: draw the colour bar right of the frame
  int nColorBarOffset = 0;     // callers: its distance from the right frame edge
  int nBands = 0;
  int nMaxBands = 10;
  CVector** pBands = nullptr;     // bands 1..nBands (1-based), the vectors borrowed
  float* pColorValues = nullptr;  // borrowed: value of point k of the colour-coded curve
  float fColorValueMax = 0;       // largest colour value, found at each drawing
  int nColorValues = 0;
  std::uint8_t bSecondY = 0;
  float fSecondYMin = 0;
  float fSecondYMax = 0;
  std::uint8_t bRightTickLabels = 0;
  std::uint8_t bBackgroundBox = 1;
  std::uint8_t bHideTickLabels = 0;
  COLORREF* pColors = nullptr;  // per curve
  int* pColorSet = nullptr;     // per curve: 1 when the colour was set explicitly
  int nMarkerSize = 10;         // callers: marker half-size, logical units
  int nMarkerHalfWidth = 10;    // callers: half-width of the style-11 rectangles
  int bDecadeTicksX = 0;        // callers: x values are decimal logarithms
  float fLabelScale = 1.0f;     // factor on y tick labels and point labels
  int* pHasSubRange = nullptr;  // per curve
  int* pFirstPoint = nullptr;   // per curve, 0-based
  int* pLastPoint = nullptr;    // per curve, 0-based
  std::uint8_t bNoYTicks = 0;   // callers: no y ticks or labels, tight background box
  // Callers: curves (and overlays) are clipped to the frame, so that a marker of a point on an
  // edge does not reach beyond it (the panes of the main window).
  std::uint8_t bClipCurvesToFrame = 0;
  int nCurves = 0;
  CCurve** pCurves = nullptr;  // borrowed curves 0..nCurves-1
  int* pStyles = nullptr;      // per curve
  char szYMinText[100] = {};
  int bYMinText = 0;
  char szYMaxText[100] = {};
  int bYMaxText = 0;
  char szXLabel[100] = {};
  char szYLabel[100] = {};
  char szCaption[100] = {};
  int nCaptionYOffset = 0;
  int bCaption = 0;
  int bXLabel = 0;
  int bYLabel = 0;
  char** pLegendTexts = nullptr;  // per curve an owned text of 100 characters, or null
  int bShowLegend = 0;
  int nLeft = 0;    // logical x of the left frame edge (xMin falls here)
  int nRight = 0;   // logical x of the right frame edge (xMax)
  int nBottom = 0;  // logical y of the bottom frame edge (yMin); > nTop
  int nTop = 0;     // logical y of the top frame edge (yMax)
  int bFixedX = 0;  // range fixed by the caller: autoscaling keeps it
  int bFixedY = 0;
  int bYFromZero = 0;     // an autoscaled positive y minimum becomes 0
  int bScaleChanged = 1;  // the last scaling changed a scale that was nonzero before
  float xScale = 0, yScale = 0, xOffset = 0, yOffset = 0;
  float xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  int nBoxLeft = 0, nBoxBottom = 0, nBoxRight = 0, nBoxTop = 0;  // background box
  // Cleared with the box: the boxes of the right labels and the titles of the last recording.
  std::vector<QRect> textBackgrounds;
  int bConnectPoints = 0;                                        // lines between successive markers
  COLORREF* pPalette = nullptr;                                  // 10 colours

  // Test hook: when set, every recording (plot and overlays) appends the primitives it draws.
  std::vector<platform::Primitive>* pDrawLog = nullptr;

 private:
  bool RecordOnce();
  void ClipToFrame(platform::DC& dc) const;
  void GrowCurveArrays(int needed);
  void FreeCurveArrays();
  void FreeBins();
  void ComputeScales(bool xToo, bool yToo);
  void PointIndexRange(int i, long* first, long* last) const;
  void DrawAxes(platform::DC& dc, int* widestLabel, double* measuredWidest, std::vector<QRectF>* reach);
  void DrawColorBar(platform::DC& dc);
  void DrawTexts(platform::DC& dc, int widestLabel, double measuredWidest, std::vector<QRectF>* reach);
  // Draws the marker of one point (style table) with half-size s; (px, py) is the previous drawn
  // point, pen the colour of the selected pen.  Point labels (4) and bars (21) need the plot's own
  // curve i and point k (ownCurve); overlays draw no marker for them.  Returns with the current
  // position at (x, y).
  void DrawMarker(platform::DC& dc, int style, int x, int y, int px, int py, int s, QColor pen, int curve,
                  int k, bool ownCurve);
  std::unique_ptr<platform::Metafile> RecordOverlay(const CCurve* curve, int first, int last, COLORREF color,
                                                    int** rows, int style, int markerSize);

  int nCurveCapacity = 0;  // entries allocated in each per-curve array
};
