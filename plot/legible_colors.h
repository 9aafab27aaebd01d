#pragma once
// Colours that can be told from the white plots: the contrast of a colour on white, and the same
// hue darkened until lines and text drawn in it stand out.  Every curve, marker and legend of a
// plot is drawn in its CurveInk, whatever colour its caller chose.

#include "platform/qt/dc.h"

// The contrast ratio of a colour against white, 1.05 / (L + 0.05) with L the relative luminance
// of the sRGB colour (1: white, 21: black).
double ContrastOnWhite(platform::COLORREF colour);
// The colour darkened in its hue (every component scaled alike) until it shows on white with a
// contrast ratio of at least 3:1, the least that lines and large text need to be told from the
// background; a colour that has it already is returned unchanged.
platform::COLORREF LegibleOnWhite(platform::COLORREF colour);
// The colour in which a plot draws a curve (its lines and markers, its legend, the colour bar of a
// colour-coded curve) chosen as colour: white stays white (a curve drawn in the background's colour
// is hidden on purpose); any other colour is LegibleOnWhite.
platform::COLORREF CurveInk(platform::COLORREF colour);
