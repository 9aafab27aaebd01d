#pragma once
// The check of the continuous models' grid settings that the parameter dialog runs after OK
// (bCofSff0): a logarithmic s grid needs ends above 0, and the f/f0 axis of the c(s,ff0) models a
// range and more than one value.  The dialog opens again after a problem.
//
// GUI thread only (its boxes go through the dialog host).

// True when the settings are usable.  Otherwise false after every problem was reported: a
// logarithmic grid with s min = 0, or with s min or s max below 0, is switched to linear spacing
// (a warning box each); an f/f0 range that is empty or reversed, or an f/f0 resolution not above
// 1, is reported in the error box and left for the user to correct.
bool bCofSff0();
