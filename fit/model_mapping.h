#pragma once
// The model mapping that both copies of the fit vector end with (fit/model_parameters.h): the
// holders of the selected model family are derived from the vector and the component arrays.
//
// Thread: GUI thread only.

// Runs the family steps in this order, each only when its flags are set: A + B <-> AB (also the
// equilibrium A + B analysis), two-species self-association, three-species self-association,
// non-ideal sedimentation, then the continuous distributions (through the installed
// ContinuousModelMapping).  unpacking: the mapping follows an unpack (the two-species step then
// also writes the derived oligomer value into entry 2).
void RunModelMapping(bool unpacking);

// Whether a continuous model is active, as the installed ContinuousModelMapping answers (false
// when none is installed).
bool ContinuousModelSelected();
