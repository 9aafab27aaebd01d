#pragma once
// The nonlinear-detection model of the data (fluorescence detectors that saturate): after a model
// evaluation the fitted curves are transformed the way the detector transforms the signal.
//
// Thread: GUI thread.

// Derives the transformed model from the fitted curves when the nonlinear-detection model is on
// and recomputes the rmsd values.  Returns 0.  (The transform itself is not offered yet: the
// fitted curves are left as they are.)
int TransformModelNonlinearDetection();
