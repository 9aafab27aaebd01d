#pragma once
// Which part of every sedimentation boundary belongs to an s range of the distribution (a peak
// whose information is shown, an integrated range): the fitted curves of the data pane drawn
// point by point, red where a point's apparent sedimentation coefficient s* = ln(r / m) / (w^2 t)
// lies inside the range and fading to grey outside it, over a width that follows the diffusion
// of a particle at each end of the range.  Drawn at once over the data pane; the next full paint
// restores the normal colours.
//
// GUI thread.

class CommandWindow;

// s1, s2 in S, the lower and upper end of the range, clamped to the distribution grid.  Only for
// continuous distributions in s (not c(M), discrete models, boundary analyses or light-scattering
// data) with a fit; nothing with the meniscus at 0 or below or a rotor speed of 0; a scan whose
// elapsed time is 0 or less is left as it is.
void HighlightSRangeInFits(CommandWindow& window, float s1, float s2);

// The colour (red, green, blue) of a point with apparent sedimentation coefficient sStar (s, not
// S) for the range s1..s2 (S) with the fade widths w1, w2 (S^2) of the two ends: red (255, 0, 0)
// for s1 < s* <= s2; else, with g = exp(-(s_end - s*)^2 / w_end) of the nearer end, red
// 150 + floor(105 g), green and blue 150 + floor(-150 g).  A fade width that is 0 or not finite is
// a sharp edge: g = 1 exactly at the end, 0 beyond it.
void SRangeHighlightColour(double sStar, float s1, float s2, double w1, double w2, int rgb[3]);

extern int nSRangeHighlights;  // 0: ranges asked for since the program started
extern float xHighlightS1;     // 0: the last range asked for (before clamping)
extern float xHighlightS2;     // 0
