#pragma once
// CScreenButton: a flat push or toggle button that the program draws itself on the main window's
// client area, without a child window: the confirm and cancel buttons beside a moved marker, the
// noise and range-selection buttons of the panes, the point editor's buttons, the scan-name label
// under the mouse pointer, the buttons of the M* screen and the peak labels of the distribution
// plot.  A button renders itself into its own metafile on the window's 1399 x 1000 canvas, plays
// it into the window on request, answers hit tests for mouse clicks and can save and restore the
// window pixels under itself.  The mouse handlers decide what a click means; a button only
// reports the hit and, as a toggle button, flips its state.
//
// Every maker: construct, SetRect, SetTexts, optional style and colour changes (the fields are
// written directly), Render, optionally SaveBackground, then Show.  After a state change the
// caller shows the button again; nothing repaints a button by itself except the window's paint,
// which plays the metafiles of the buttons that exist.  The owner deletes the button.
//
// Units: the rectangle is in logical units of the canvas (x already stretched by 1.4, y growing
// downward); hit tests take the 1000 x 1000 layout units of the mouse handlers; the circle marker
// is in client pixels.  Logical units become client pixels by the client size of the window's last
// paint (nClientWidth, nClientHeight, plot/globals.h): x W / 1400, y H / 1000.
//
// GUI thread only.

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QSizeF>
#include <cstdint>

#include "platform/qt/dc.h"
#include "platform/qt/metafile.h"

using platform::COLORREF;

class CScreenButton {
 public:
  // All defaults: a toggle button "ScreenButton" / "ON STATE", raised, grey, no rectangle.
  CScreenButton();
  ~CScreenButton();
  CScreenButton(const CScreenButton&) = delete;
  CScreenButton& operator=(const CScreenButton&) = delete;

  // Stores the floor of each value (logical units).
  void SetRect(float top, float left, float bottom, float right);
  // Copies min(length, nTextCapacity - 1) characters of each label (null: empty); does not render.
  void SetTexts(const char* offText, int offLength, const char* onText, int onLength);
  void SetBold() { bBold = 1; }
  void SetTextOnBaseline() { bTextOnBaseline = 1; }
  void SetTextRaised() { bTextRaised = 1; }
  // Flips the state and renders.
  void Toggle();
  // Whether layout point (x, y) lies on the button: 1.4 x between the left and right edges and y
  // between the top and bottom edges, edges included, in either order.  A toggle button that is
  // hit flips (once per call).  A hidden button, or one of zero width, is never hit.
  bool HitTest(float x, float y);

  // The size in logical units of a button that shows the label whole at the platform's text size
  // at the last paint's client size (the size Draw then gives its label): the label's extent in
  // the button font with about a character's room at each side, and the line with room above and
  // below.  The label is measured as a recording measures it, so a button of this size draws it
  // without narrowing.
  static QSizeF LegibleSize(const char* label, bool bold = false);

  // Draws face, edges and label in logical units (into the button's metafile).
  void Draw(platform::DC& dc);
  // Records the button into a new metafile that replaces the previous one.  True at once for a
  // hidden button.
  bool Render();
  // Plays the metafile onto the window's canvas (the client area below the band the main window
  // keeps for its status texts, plot/client_pixels.h); the DC form plays onto the canvas of a
  // client area of the given size.  Nothing for a hidden button.
  void Show(platform::DrawingSurface& window);
  void Show(platform::DC& dc, QSize client);

  // Saves the window pixels under the button: from the left edge - 2 to the right edge + 2 and
  // from the top edge - 1 to the bottom edge + 2 pixels, inclusive.  Restoring puts them back in
  // the same place and erases a drawn circle marker; without saved pixels it does nothing.
  void SaveBackground(platform::DrawingSurface& window);
  void RestoreBackground(platform::DrawingSurface& window);

  // The point editor's circle marker, in client pixels, drawn at once: any drawn marker is erased
  // first; a radius below 1 only erases.  The marker is a three-pixel ring of the ring colour with
  // a white inside; erasing it leaves a small dot of the dot colour where the point was.
  void DrawCircleMarker(platform::DrawingSurface& window, int x, int y, int radius, COLORREF ring,
                        COLORREF dot);
  void EraseCircleMarker(platform::DrawingSurface& window, int x, int y, int radius);

  // ---- Fields (the makers write style and colours directly) ----
  int nType = 2;  // 1 push button (a hit does not change it), 2 toggle button (a hit flips bOn)
  std::uint8_t bOn = 0;
  std::uint8_t bFlat = 0;  // white face framed in crFace instead of raised edges
  std::uint8_t bTextOnBaseline = 0;
  std::uint8_t bTextRaised = 0;  // on the baseline, 2 units higher
  std::uint8_t bHidden = 0;      // draws, renders, shows and hits nothing
  char* pszOffText = nullptr;    // nTextCapacity + 1 bytes, owned
  char* pszOnText = nullptr;
  int nTextCapacity = 1000;
  COLORREF crLight = platform::RGB(220, 220, 220);
  COLORREF crDark = platform::RGB(100, 100, 100);
  COLORREF crShadow = platform::RGB(150, 150, 150);
  COLORREF crFace = platform::RGB(200, 200, 200);  // off face; frame of a flat button
  COLORREF crFaceOn = platform::RGB(230, 230, 230);
  COLORREF crText = platform::RGB(0, 0, 150);
  std::uint8_t bBold = 0;
  platform::Metafile* hMetaFile = nullptr;  // the last rendering
  std::uint8_t bOwnsMetaFile = 0;
  int nRight = 0, nLeft = 0, nTop = 0, nBottom = 0;   // logical units
  int nCircleX = 0, nCircleY = 0, nCircleRadius = 0;  // client pixels; radius 0: no marker
  COLORREF crCircleDot = 0;
  QImage hSavedBitmap;  // the pixels under the button (null: none saved)
  QPoint savedAt;       // where they came from

 private:
  QRect SavedRect() const;
};
