#pragma once
// What a solved distribution becomes: the fitted curves and systematic noise of every scan, the
// distribution as a density per unit of its abscissa, the rendered distribution plot, and the
// release or retention of the kernel and normal-equation blocks.
//
// Thread: GUI thread.

#include "distrib/normal_equations.h"
#include "scandata/scan_set_view.h"

// The last step of an interactive Run on the solution pMCDSolution (and pMCDSolution2, Tikhonov's,
// when both regularizations are shown):
//  1. the fitted curves and the noise (CalculateppAFit), the nonlinear detection shown as chosen;
//  2. 2-D models: pMCD2DValues = the amplitudes, and pMCDValues[k] = sum over the f/f0 values of
//     the amplitudes of s grid point k; 1-D models: pMCDValues, pMCDValues2 = the amplitudes;
//  3. with "Export Matrices" the solution is written (ExportSolution);
//  4. ConvertAmplitudesToDensity;
//  5. 2-D models keep both blocks and clear bMCDKernelRecalc, so that a Run that changes nothing
//     but the regularization repeats only that; 1-D models release both blocks;
//  6. bFitAvailable; the plot rescaled and rendered (distribution_display.h); a repaint request
//     while bComputing;
//  7. the M(s) table is released (c(s) with an M(s) table); the s-M pairs of the worm-like chain
//     are written (WriteWormChainMofS).
void FinishContiRun(const NeqSettings& noise, const ScanSetView& scans);
void FinishContiRun();  // of the stored noise options, on the loaded scans

// The amplitudes of the solution into the distribution values: 2-D models pMCD2DValues = the
// amplitudes and pMCDValues[k] = the sum over the f/f0 values of s grid point k; 1-D models
// pMCDValues, pMCDValues2 = the amplitudes.  Nothing without a solution or values.
void CopySolutionToValues();

// Turns the amplitudes in pMCDValues (and pMCDValues2 when both regularizations are shown) into
// densities per unit of the abscissa x: amplitude / cell width, the width of an interior point
// being half the distance of its neighbours, |x[i+1] - x[i-1]| / 2, of an end point half its own
// step, |x[2] - x[1]| / 2 and |x[n] - x[n-1]| / 2.  The abscissa is the molar mass pMCDGridAlt for
// the c(M) family, pMCDGrid otherwise.  In the models with a discrete first point (a discrete
// species or the buffer) point 1 keeps its amplitude and point 2 is the distribution's first end.
// ls-g*(s): every point above MaxObservableS() is 0 first (in both arrays).  Light scattering: the
// abscissa is log10 Rh (pMCDGrid), for the D distribution log10 D (pMCDGridAlt), taken on the
// linear scale in nm or 10^-7 cm^2/s with bDLSIntegrateLinear.
void ConvertAmplitudesToDensity();
