#pragma once
// The bound rules of the marker edits: the fit bounds of the meniscus and the bottom stay outside
// the fitting range.  The upper meniscus bound stays below the left fit limit (at most
// FitLeftLim - 0.001) and the lower bottom bound beyond the right one (at least FitRightLim +
// 0.001), but never on the wrong side of their own marker (at least Meniscus + 0.0001, at most
// Bottom - 0.0001): a bound past its marker would leave a fit of the meniscus or bottom no room.
// A bound of 0 is not set and stays.  Nothing on the M* screen, which has no bounds.
//
// Each returns whether it moved its bound.  GUI thread only.

bool ApplyMaxMeniscusRule();
bool ApplyMinBottomRule();
