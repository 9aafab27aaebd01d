#pragma once
// The bounds within which a fit may move a floated meniscus or bottom (MINMENISCUS, MAXMENISCUS,
// MINBOTTOM, MAXBOTTOM in fit/globals.h; cm).  They follow the current meniscus and bottom
// unless the user entered them (bUserMeniscusBottomLimits, command 240).
//
// Callers: the loaders (through their hooks) after new data, the keyboard handler, the synthetic
// data commands and command 240.  GUI thread only.

// Unless the user entered the bounds: meniscus +/- 0.02 cm and bottom +/- 0.05 cm (fluorescence
// data: +/- 0.1 cm both); then the meniscus stays below the left
// fit limit (at most FitLeftLim - 0.001) and the bottom beyond the right one (at least
// FitRightLim + 0.001).
void SetAutoMeniscusBottomLimits();

// The one rule between the bounds and the fit limits: a fitted meniscus stays below the left fit
// limit and a fitted bottom beyond the right one, by 0.001 cm.  The first of each pair says
// whether the bound breaks the rule (both set, and the bound lies beyond the limit), the second gives
// the bound that keeps it.  Every place that mends or asks about a bound (the automatic bounds,
// the keys, the marker slides, the Fit's question) goes through these.
bool MaxMeniscusBeyondLeftLimit();
float MaxMeniscusBelowLeftLimit();
bool MinBottomInsideRightLimit();
float MinBottomBeyondRightLimit();
