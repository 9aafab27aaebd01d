#pragma once
// Which part of every sedimentation boundary belongs to an s range of the distribution (a peak
// whose information is shown, an integrated range): the fitted curves of the data pane drawn red
// inside the range and fading to grey outside it.
//
// The drawing joins with the right mouse button's work; until then the window keeps the ranges it
// was asked to show (nSRangeHighlights, xHighlightS1, xHighlightS2) and draws nothing.
//
// GUI thread.

class TXLAWindow;

// s1, s2 in S, the lower and upper end of the range.
void HighlightSRangeInFits(TXLAWindow& window, float s1, float s2);

extern int nSRangeHighlights;  // 0: ranges asked for since the program started
extern float xHighlightS1;     // 0: the last range asked for
extern float xHighlightS2;     // 0
