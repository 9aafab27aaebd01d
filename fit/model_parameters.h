#pragma once
// Start-up of the model parameters: the fit-parameter vector, its fit flags and the component
// arrays (fit/globals.h).
//
// GUI thread only.

// Makes the 34-entry vector and its flags and the arrays of the four components (1-based, once
// per program; a second call keeps the arrays and only resets their values), sets the start-up
// defaults (component 1 included with c = 0.5, M = 50000 in the Fit M and s mode or D = 5, s = 4,
// all three floated; every other component value and flag 0; no baseline, no start time) and
// puts the component values, meniscus, bottom and scalars into the vector.
void InitModelParameters();
