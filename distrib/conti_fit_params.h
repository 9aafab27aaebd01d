#pragma once
// The non-linear parameters of a continuous model as one packed vector: the coordinates of the
// continuous fit (conti_fit.h).  The distribution values themselves are solved linearly by every
// evaluation; what is packed here are the terms that change the kernels.  The vector is 1-based
// and float.  In this order it holds one coordinate for each row whose condition holds (the
// model's part of a condition is a column of the catalog, read from SelectedModelProperties()):
//
//    1  xApparentVbar with bApparentVbar, else VBAR     bFloatVbar and bInhomogeneousSolvent
//    2  xShadowConeRadius (excitation cone)            bExcitationShadow, bFitShadowCone
//    3  xPhotophysicsRate (bleach rate, 1/h)           bTemporalSignalChange, bPhotophysicsExp,
//                                                      bFitPhotophysicsRate
//    4  xPhotophysicsLimit (bleach limit, fraction)    ... bFitPhotophysicsLimit
//    5  xLinearDriftRate (fraction per h)              bTemporalSignalChange, bLinearDrift, bFitLinearDrift
//    6  xConvolutionWidth (cm)                         bRadialConvolution, bFitConvolutionWidth
//    7  xRadialMagFactor                               bRadialMagGradient, bFitRadialMagGradient
//    8  xNonlinearPower                                bNonlinearDetection, bFitNonlinearPower
//    9  xJOs (S)                                       bJODepletion, bFitJOs
//   10  xJOD (cm^2/s)                                  bJODepletion, bFitJOD
//   11  xJOAmplitude                                   bJODepletion, bFitJOAmplitude
//   12  xBufSignal                         bBufferSedCorrection, pbBufFit[2], not bConcentrationsByNNLS
//   13  xBufMb with bFitMAndS, else xBufD  bBufferSedCorrection, pbBufFit[0]
//   14  xBufS                              bBufferSedCorrection, pbBufFit[1]
//   15  xBufMeniscusDiff                   bBufferSedCorrection, bBufMeniscusDiff, pbBufFit[3]
//   16  xBufConcRatio                      bBufferSedCorrection, bBufMeniscusDiff, pbBufFit[4]
//   17  xBufRefMb with bFitMAndS, else xBufRefD    bBufferSedCorrection, bBufRefDiffers, pbBufFit[5]
//   18  xBufRefS                           bBufferSedCorrection, bBufRefDiffers, pbBufFit[6]
//   19  xFrictionalRatio (entry 11)        bFitFrictionalRatio == 1, not TwoDimensionalGrid
//   20  xFf0Second (entry 10)              bFitFf0Second == 1, FitsSecondFrictionalRatio
//   21  VBAR (entry 11)                    bFitFloatingVbar == 1, FitsFloatingVbar
//   22  xScalingKs (entry 11)              bFitScalingKs == 1, FitsScalingLaw
//   23  xScalingBs (entry 18)              bFitScalingBs == 1, FitsScalingLaw
//   24  xWlcPersistenceLength (entry 11)   bFitWlcPersistence == 1, FitsPersistenceLength
//   25  xInvariantD (entry 11)             bFitInvariantD == 1
//   26  xLog10Ks (entry 20)                FitsDiscreteNonideality, bFitLog10Ks
//   27  xLog10Kd (entry 21)                FitsDiscreteNonideality, bFitLog10Kd
//   28  xDiscreteS                         DiscretePointFamily, bFitDiscreteS == 1
//   29  xDiscreteD with DiscreteSpeciesByD, else xDiscreteM    ... bFitDiscreteM == 1
//   30  Meniscus (entry 13)                pbFitParams[13]
//   31  Bottom (entry 14)                  pbFitParams[14]
//   32  xZoneParam (entry 23, lamella)     bZoneCentrifugation (the band loading), pbFitParams[23]
//   33  xCvConstantD (entry 3)             FitsMobilityGridD, bFitCvConstantD == 1
//
// The band loading of row 32 is the experiment's, kept across the continuous models and read by
// the kernels as it is; every other condition on the model is a column.
//
// Packing and unpacking clamp differently on purpose (a packed start value must let the simplex
// move, an unpacked value is the model's): f/f0 and the second f/f0 below 0 become 0.01 packed but
// 0 unpacked; the discrete D or M below 0 become 0.01 packed but 0.001 unpacked; xInvariantD below
// 0 becomes 0.001 packed but 0 unpacked.
//
// Thread: GUI thread, between evaluations.

// The number of rows present.  Records the positions of the meniscus, bottom and zone rows
// (nContiMeniscusIndex, nContiBottomIndex, nContiZoneIndex; 0 for absent rows) also when only
// counting.  With a vector, entry k <= capacity receives the model value of the k-th present row
// after its packing clamp, which also sets the model value: vbar (row 1) below 0 -> 0.01;
// xBufD below 0.01 -> 0.01; xBufConcRatio below 0.0001 -> 0.0001; xBufRefD below 0 -> 0.01;
// xFrictionalRatio, xFf0Second below 0 -> 0.01; VBAR (row 21) below 0.1 -> 0.1 and VBARRHO =
// VBAR * fBufferDensity; xScalingKs below 1e-8 -> 1e-8; xScalingBs below 0.001 -> 0.001;
// xWlcPersistenceLength below 0.1 -> 0.1; xInvariantD below 0 -> 0.001; the discrete D or M below
// 0 -> 0.01.  Rows 30-33 also copy their value into their fit-vector entry.
int PackContiFitParams(int capacity, float* vector);

// Applies the rows to the model globals, in the same order.  First, a grid memory
// (xContiGridMeniscus, xContiGridBottom) of 0 takes fit-vector entry 13 or 14.  Clamps marked
// (back) also write the clamped value into the vector (the simplex goes on from it); the others
// leave the vector entry as it was:
//   1  below 0 -> 0 (back); VBAR then sets VBARRHO = VBAR * STANDARDDENSITY
//   2  into [0.01, 1]      3, 4  below 0 -> 0 (back)     7  into [0.5, 2]
//   9, 10  below 0 -> 0.01 11  below 0 -> 0              12  below 0 -> 0
//   13, 17  the magnitude; then xBufMb / xBufRefMb below 10 -> 10, xBufD / xBufRefD into
//           [0.01, 1000] (both globals of the row, whichever floats)
//   16  below 0.0001 -> 0.0001
//   19, 20, 25  below 0 -> 0 (back)    21  below 0.1 -> 0.1 (back), VBARRHO = VBAR * fBufferDensity
//   22  below 1e-8 -> 1e-8 (back)      23  below 0.001 -> 0.001 (back)   24  below 0.1 -> 0.1 (back)
//   28  with DiscreteSpeciesInComponentExtras also pCompExtra[2] and entry 17, otherwise entry 6
//   29  below 0 -> 0.001 (back); D: entry 10; M: pCompExtra[1] and entry 16 with
//       DiscreteSpeciesInComponentExtras, else entry 10
//   30  entry 13 = the value limited to [MINMENISCUS, MAXMENISCUS], Meniscus = entry 13
//   31  entry 14 = the value limited to [MINBOTTOM, MAXBOTTOM], Bottom = entry 14
//   32, 33  entry 23 / 3 = the value, below 0 -> 0; xZoneParam / xCvConstantD = the entry
// Rows 19-27 also set the fit-vector entry named in the table above.  Last, when Meniscus or
// Bottom differ from the grid memory, BuildLammGrid rebuilds the Lamm grid of the global solvers
// once and the memory takes both.
void UnpackContiFitParams(float* vector);

// The relative size of the initial simplex spread of packed entry `position`: 0.01 at the
// recorded meniscus or bottom position, 0.1 at the zone position, 1 elsewhere.
float ContiFitInitialStep(int position);

// The factor and absolute step of every present row's numeric derivative, in packing order, into
// pMLDerivFactor[1..n] and pMLDerivDelta[1..n] (fit/globals.h; nothing when they are null): 1.0001
// and 0.0001 for rows 1-11 and 21; 1.001 / 0.001 for rows 12, 14, 18, 19, 20 and 26; 1.01 / 10
// (molar mass) or 1.01 / 0.1 (D) for rows 13 and 17; 1.0001 / 0.001 for rows 15 and 30-32;
// 1.01 / 0.01 for rows 16, 24, 25, 27, 29 and 33; 1.01 / 1e-6 for row 22; 1.01 / 0.0001 for row
// 23; 1.001 / 0.001 for row 28.  At most n rows are written.
void FillContiDerivativeSteps(int n);
