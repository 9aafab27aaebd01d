#pragma once
// The families of the continuous models that decide the grid rules and several branches of the
// distribution code: the catalog's columns (SelectedModelProperties, lamm/model_properties.h) with
// the data and the buffer mismatch (scandata's bDLSData, lammsystems' bBufferSedCorrection).
//
// Thread: GUI thread.

// c(s,f/f0) with or without a discrete component: two abscissae, nMCDsResolution2D points.
bool IsTwoDimensionalModel();
// Light-scattering data with one of the light-scattering distributions.
bool IsLightScatteringModel();
// The models whose distribution is over s: c(s), zone c(s), ls-g*(s) and every c(s) variant, the
// 2-D models and the buffer mismatch.
bool IsSTypeModel();
// The models whose plot shows the abscissa of their kernels (pMCDGrid): the s-type models, c(v),
// ls-g*(s), the boundary analyses and the I(Rh) distributions.  The others (the c(M) family, the
// I(D) distribution) show pMCDGridAlt.
bool IsGridAbscissaModel();
// c(M) models (235, 277, 278, 279, 887): the grid is a molar-mass grid in pMCDGridAlt.
bool IsMolarMassFamily();
// Grid point 1 is a discrete species (or the buffer), not a member of the distribution.
bool IsDiscretePointFamily();
// The grid species do not diffuse (ls-g*(s) and its variants): their kernels are step boundaries.
bool IsNonDiffusingModel();
// The number of kernels of the selected model: nMCDsResolution2D for the 2-D models, else
// nMCDGridPoints.
int ContiKernelCount();
