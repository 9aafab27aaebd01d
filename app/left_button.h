#pragma once
// The point hit tests of the mouse handlers: which data point of a scan lies under the pointer, in
// the data pane or in the residual pane.  The left button's press picks the point it finds
// (TXLAWindow::EvLButtonDown, app/left_button.cpp); the pointer's hover names its scan.
//
// Positions are logical units of the window (1400 x 1000 over the client area); tx and ty are the
// half-sizes of the hit box in the same units.  s is the scan's file-order index (pnScanOrder[k]
// for the k-th scan in time order).  GUI thread only.

// Whether a point of scan s lies strictly inside the box of half-sizes (tx, ty) around (X, Y) in
// the data plot: the first such point (in increasing radius) becomes nHitPointIndex; 0 and false
// without one or without the data plot.
bool HitDataPoint(int s, float X, float Y, float tx, float ty);
// The same test on the residuals of scan s in the residual plot.
bool HitResidualPoint(int s, float X, float Y, float tx, float ty);
