#pragma once
// The closed-form profile of one ideal species at sedimentation equilibrium, the model that the
// equilibrium-data mode puts where a velocity model would solve the Lamm equation.  For every
// loaded scan, at that scan's own rotor speed and temperature,
//   c(r) = factor exp(Mb k (r^2 - r_ref^2)),  k = omega^2 / (2 R (T + 273.15)),
// with the factor chosen so that the area-weighted mean of c between Meniscus m and Bottom b is
// the loading signal:  (2 / (b^2 - m^2)) Int_m^b c(r) r dr = loading.  Mb = M (1 - vbar rho) is
// the buoyant molar mass (g/mol, 0 or negative allowed: flat or floating), omega = rpm 2 pi / 60,
// 2R = 1.662902e8 erg/(mol K).
//
// The normalisation is taken relative to the end where the exponential is largest (the bottom for
// Mb > 0, the meniscus for Mb < 0):
//   c(r) = loading a (b^2 - m^2) e^{a (r^2 - b^2)} / (-expm1(a (m^2 - b^2))),  a = Mb k > 0,
// and the mirror form for a < 0, so that no steep profile overflows into inf/inf or underflows
// into 0/0.  Values beyond the cell end where c is largest (scan radii past the bottom) are capped
// at the largest float, so that an extreme mass leaves finite numbers everywhere.
//
// Where the profile goes, by the first case that holds (the same rows a Lamm solution would fill):
//  a. bContinuousModel with bSyntheticDistribution (kernels on each scan's own radii):
//     ppMCDKernel[nCurrentKernel][scan] at ppScanRadius[scan][1..n], n = the header's point count
//     (at most the block's radii), overwritten;
//  b. bContinuousModel otherwise: the same row on the common grid pGridRadius[1..nGridPoints];
//  c. bConcentrationsByNNLS or blocalFitTimeIndepNoise: the current component's rows
//     ppComponentGridSignal[nCurrentComponent][scan] on the common grid, overwritten;
//  d. otherwise: added to ppScanFit[scan] at the scan's own radii.
// Each finished row gets the radially linear magnification (bRadialMagGradient, xRadialMagFactor:
// 1 at the meniscus), then the excitation shadow (bExcitationShadow), then either the absorbance
// optics' radial resolution (absorbance data as the caller's output options say, not
// bIntensityData, bSimulateRadialResolution: xRadialConvolutionRange) or the fluorescence blur
// (bRadialConvolution).
//
// Callers: the discrete evaluation's global path (installed as its calculateSedEqProfiles routine,
// app/engine_hooks.cpp) and the continuous run with equilibrium data (one grid point at a time).
// Thread: GUI thread.  It polls the keyboard once per scan; a key press sets bStopRequest and the
// scans are still finished (the caller reacts).

struct LammOutputOptions;

// Status of CalculateSedEqProfiles.
enum SedEqProfileStatus : int {
  kSedEqOk = 0,
  kSedEqNoScans = 1,  // nothing loaded (nothing written, no message)
  kSedEqBadCell = 2,  // Meniscus not below Bottom: "Meniscus must lie below Bottom ..."
  kSedEqBadMass = 3,  // a buoyant mass or loading that is not a finite number
};

// Every scan's profile of buoyant molar mass buoyantMass (g/mol) and loading signal loading, into
// the destination above, detected as the data kind of output says.  A refusal (kSedEqBadCell,
// kSedEqBadMass) shows its message in the error box and writes nothing.
int CalculateSedEqProfiles(double buoyantMass, double loading, const LammOutputOptions& output);

// One profile value without transforms: the area-normalised equilibrium signal at radius r (cm)
// of a species of buoyant mass buoyantMass (g/mol) and loading signal loading in the sector
// meniscus..bottom at rpm and temperature (deg C).  Requires meniscus < bottom.
double SedEqProfileValue(double r, double buoyantMass, double loading, double rpm, double temperatureC,
                         double meniscus, double bottom);
