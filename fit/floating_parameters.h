#pragma once
// The floating parameters of a discrete model as one packed vector, the coordinates of every
// discrete fit engine (the simplex driver, the annealing, Marquardt-Levenberg, the error-surface
// refits).  The vector is 1-based and float.  In this order it holds one coordinate for each
// parameter whose condition holds:
//
//    1  vbar: xApparentVbar with bApparentVbar, else VBAR    bFloatVbar and bInhomogeneousSolvent
//    2  xShadowConeRadius (excitation cone)                   bExcitationShadow, bFitShadowCone
//    3  xPhotophysicsRate (bleach rate, 1/h)                  bTemporalSignalChange, bPhotophysicsExp,
//                                                             bFitPhotophysicsRate
//    4  xPhotophysicsLimit (bleach limit, fraction)           ... bFitPhotophysicsLimit
//    5  xLinearDriftRate (fraction per h)                     bTemporalSignalChange, bLinearDrift,
//                                                             bFitLinearDrift
//    6  xConvolutionWidth (cm)                                bRadialConvolution, bFitConvolutionWidth
//    7  xRadialMagFactor                                      bRadialMagGradient, bFitRadialMagGradient
//    8  xNonlinearPower                                       bNonlinearDetection, bFitNonlinearPower
//    9-12 xJOs (S), xJOD (cm^2/s), xJOAmplitude, xJOLogKs     bJODepletion and bFitJOs, bFitJOD,
//                                                             bFitJOAmplitude, bFitJOks
//   13  xBufSignal                bBufferSedCorrection, pbBufFit[2], bConcentrationsByNNLS clear
//   14  xBufMb with bFitMAndS, else xBufD                     bBufferSedCorrection, pbBufFit[0]
//   15  xBufS                                                 bBufferSedCorrection, pbBufFit[1]
//   16  xBufMeniscusDiff              bBufferSedCorrection, bBufMeniscusDiff, pbBufFit[3]
//   17  xBufConcRatio                 bBufferSedCorrection, bBufMeniscusDiff, pbBufFit[4]
//   18  xBufRefMb with bFitMAndS, else xBufRefD   bBufferSedCorrection, bBufRefDiffers, pbBufFit[5]
//   19  xBufRefS                      bBufferSedCorrection, bBufRefDiffers, pbBufFit[6]
//   then pFitParams[j], j = 1..nFitParams, for every pbFitParams[j] != 0
//
// Rows 1-19 are the extra parameters (the buffer's doubles are stored into the float vector and
// back).  VBARRHO follows every change of VBAR as VBAR * fBufferDensity.
//
// Thread: GUI thread, between evaluations.

// The number of coordinates of the rule.  Coordinate k is written only when vector is not null and
// k <= capacity.  A written coordinate clamps its global and itself: a negative vbar (apparent or
// not) -> 0.01, xBufD below 0.01 -> 0.01, xBufConcRatio below 0.0001 -> 0.0001, a negative xBufRefD
// -> 0.01.
int PackFloatingParameters(int capacity, float* vector);

// The same coordinates as they are, without the clamps (the first vertex of a fit).
int ReadFloatingParameters(int capacity, float* vector);

// Assigns the coordinates back in the same order (nothing without a vector), with clamps: vbar
// below 0 -> 0 (coordinate too); the excitation cone and the convolution width into [0.01, 1];
// bleach rate and limit below 0 -> 0 (coordinate too); xRadialMagFactor into [0.5, 2]; xBufSignal
// below 0 -> 0; the buffer's M or D takes its magnitude, then xBufMb below 10 -> 10 and xBufD into
// (0.01, 1000] (both globals, whichever floats); xBufConcRatio at or below 0.0001 -> 0.0001; the
// reference's M or D takes its magnitude, then xBufRefMb below 10 -> 10 and xBufRefD into
// [0.01, 1000].  Fit-vector entries are copied without clamps.
void UnpackFloatingParameters(float* vector);

// Makes a vertex of a running fit the model's point (the best vertex at each simplex iteration and
// after each simplex run): the extra parameters take their coordinates unchanged, except that a
// negative bleach rate or bleach limit becomes 0 in the global and in the vertex and the buffer's
// and reference's M or D take the magnitude; the floating fit-vector entries are copied into
// pFitParams.  At most n coordinates are read (n < 0: the count of the rule).
void ApplyFloatingVertex(float* vertex, int n = -1);

// The extra parameters as the objective takes them (simplex_objective.h): vbar sets VBARRHO;
// bleach rate and limit below 0 -> 0 (coordinate too); the convolution width into (0.001, 1]; the
// buffer's and reference's M or D take the magnitude.  Returns the number of coordinates used
// (at most n), so that the fit-vector entries follow.
int TakeExtraParametersForEvaluation(float* vertex, int n);

// The coordinate position (1-based) of fit-vector entry e, 0 when it does not float.
int PackedPositionOfEntry(int e);

// The Marquardt-Levenberg derivative factor and absolute step of each packed parameter [1..n]
// into pMLDerivFactor / pMLDerivDelta (nothing while they are null): 1.0001 / 0.0001 for vbar,
// the radial magnification, the nonlinear coefficient and the depletion terms; 1.01 / 10 (M) or
// 0.1 (D) for the buffer's and the reference's Mb or D; 1.0001 / 0.001 for the meniscus
// difference; 1.01 / 0.01 for the concentration ratio; 1.001 / 0.001 for the other extra rows;
// 1.0005 / 0.001 for every floating fit-vector entry.
void FillDerivativeSteps(int n);
