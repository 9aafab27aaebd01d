#pragma once
// The residual bitmap: one row of pixels per scan in time order, one pixel per point of the common
// radial grid inside the fit limits, each coloured by the sign and size of its residual.  It is
// drawn in a band above the residual plot (bShowResidualBitmap) and can be copied to the
// clipboard.  Systematic misfits show as vertical or diagonal stripes.
//
// Colours, with e = floor(128 r / S) limited to -128..127 for a residual r at full scale S:
//   grey, shading:     (e + 128) grey; with bBitmapHighlight a residual beyond full scale is shaded
//                      again, white to magenta above (255, 255 - e', 255) and black to red below
//                      (e', 0, 0), e' = min(255, floor(255 (|r/S| - 1)^2)): r = S is white,
//                      2S magenta, -2S red
//   grey, no shading:  white above 0, black below, (128, 128, 128) at 0
//   colour, shading:   grey to red (128 + e, 128 - e, 128 - e) above, grey to blue
//                      (128 + e, 128 + e, min(255, 128 - e)) below, grey at 0
//   colour, no shading: red above, blue below, white at 0
// A full scale that is 0 (or not a number) colours every residual as e = 0.
//
// The settings are plot globals (bBitmapGrey, bBitmapShading, bBitmapHighlight, xBitmapFullScale).
// GUI thread only.

#include <QImage>
#include <QRect>

#include "platform/qt/dc.h"

using platform::COLORREF;

// The colour of residual r at full scale S with the given settings.
COLORREF ResidualBitmapColor(float r, float fullScale, bool grey, bool shading, bool highlight);
// The same with the current settings.
COLORREF ResidualBitmapColor(float r, float fullScale);

// The full scale in force: xBitmapFullScale, or when that is 0 the larger of |yMax| and |yMin| of
// the residual plot; for fluorescence data 3 rmsd whatever is set.
float ResidualBitmapFullScale();

// The bitmap of the current residuals: nGridFitLast - nGridFitFirst + 1 pixels wide, one row per
// scan.  Updates the residuals first (UpdateResidualPlot(true)).  A null image without scans,
// without a common grid, without a residual plot, or for light-scattering data.
QImage MakeResidualBitmap();

// Where the band goes in the client area of a window of width x height pixels: from the residual
// plot's left frame edge, as wide as its frame; one pixel row per scan with its bottom at the
// bottom of the band that the layout reserves (ResidualBandUnits, plot/data_panes.h); when the
// band holds fewer pixel rows than there are scans beyond half the residual pane, it is shrunk
// into the band.  Empty without scans.
QRect ResidualBitmapRect(int width, int height);

// Draws the bitmap into its band of a client area of width x height pixels (the DC's coordinates
// are client pixels).  Nothing when there is no bitmap.
void DrawResidualBitmap(platform::DC& dc, int width, int height);
