#pragma once
// The continuous distributions' part of the fit vector's model mapping (fit/model_parameters.h,
// ContinuousModelMapping; installed by the program at start-up, app/engine_hooks.cpp).
//
// A continuous model keeps its grid and solvent in entries of the vector:
//   1 MCDsmin, 5 MCDsmax, 9 xMCDResolution (integer part), 2 xRegConfidenceLevel, 3 VBAR (flag:
//   bMCDGridFromFile), 4 HYDRATION (flag: bMCDLogGrid), 7 fBufferDensity, 12 buffer viscosity in
//   poise (RELVISCOSITY = entry / 0.01002), 11 xFrictionalRatio with bFitFrictionalRatio,
// and each variant adds its own holders (c(s,ff0): 10 ff0min, 6 ff0max, 8 ff0resolution; a
// discrete species: 10 M or D, 6 s; invariant D: 11; ...).  The ls-g*(s) extrapolation keeps
// 9, 2, 1, 5, 11 nBoundaryFractions and 3 nScansPerSet only.
//
// Thread: GUI thread only.

// The continuous step of both copies of the vector: with the c(s) model with a non-ideal
// discrete component, entries 20, 21 and xLog10Ks, xLog10Kd with their flags (packing writes the
// entries, unpacking the holders); then, while bContinuousModel is set, the holders of the active
// variant from the vector.  Unpacking also sets xFrictionalRatio from entry 11.  With the solvent
// gradient active the buffer cannot change: a different density or viscosity in the vector shows
// "standard conditions cannot be changed - switch off solvent gradient" ("Parameter Error") and
// the entries return to the buffer in force.  An invariant D of exactly 0 is refused with a
// "Warning" and becomes 0.001 (1e-10 cm^2/s).
void MapContinuousModel(bool unpacking);

// Whether a continuous model is active (bContinuousModel).
bool ContinuousModelActive();
