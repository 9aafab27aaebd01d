#pragma once
// The model reset of the model commands and of reading a parameter file.

class CommandWindow;

// The model reset that every model command begins with (app/model_reset.cpp): the w^2t scan times of
// ls-g*(s) switched back (with a note), the working grid of the continuous models given back to
// nGridSize, the test of approach to equilibrium and the M* screen left, every model flag off (but
// bMCDinS), the model items unchecked, the automatic choice of the Lamm engine back on and
// bChangedSinceRun set.  The fit vector, the components and the mode switches stay.
void ResetModelFlags(CommandWindow& window);
