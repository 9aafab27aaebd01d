#pragma once
// The colour of each scan, shared by every view of the scans (data and residual curves, fitted
// curves, the scan-name label): scans are numbered in time order (1 = earliest, pnScanOrder).
//
// With the colour temperature on (bScanColorFromTime, command 609) the colours run from dark blue
// over cyan, green-yellow and red to dark red; otherwise a cycle of 14 distinct colours, repeated
// in darker shades; either drawn dark enough to be seen on white.
//
// GUI thread only (reads nScans and bScanColorFromTime).

#include "platform/qt/dc.h"

using platform::COLORREF;

// The colour in which the i-th scan in time order (1..nScans) is drawn: its table colour
// (ScanTableColor) made legible on the white plots (CurveInk: darkened in its hue to a contrast of
// at least 3:1; the cycle's green, cyan and yellow and the ramp's middle are too light as they
// stand).
COLORREF ScanColor(int i);

// The table colour of the i-th scan.  Without the colour temperature: black for i < 1, i > nScans
// or no scans; scans 1..14 the cycle's colours, 15..28 the same darkened (by 70 in every non-zero
// component for the first seven, by 50 for the others), beyond 28 the rule of the last seven with
// j = i - 14.  With the colour temperature: ColorFromFraction(i, nScans).
COLORREF ScanTableColor(int i);

// The colour-temperature ramp at f = i / n (single precision, limited to 0..1): (0, 0, f/0.2) up
// to 0.2, then towards cyan (0.4), green-yellow (0.65), red (0.9) and dark red (R = 191 at 1);
// each component floor(255 share).  Black for n <= 0.
COLORREF ColorFromFraction(int i, int n);
