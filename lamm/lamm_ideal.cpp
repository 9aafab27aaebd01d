// CLammIdeal: construction, the loaders (which only store and check) and the copy of a template
// for the worker threads.

#include "lamm/lamm_ideal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lamm/globals.h"
#include "numerics/globals.h"
#include "numerics/nrutil.h"

// Every field belongs to one group: the three that CopySettings copies and the work state.  A field
// declared in the class itself would belong to none.
static_assert(sizeof(CLammIdeal) == sizeof(LammNumericalOptions) + sizeof(LammOutputTargets) +
                                        sizeof(CLammSettings) + sizeof(CLammWorkState),
              "CLammIdeal keeps its fields in its groups only");

namespace {

// Points 1..n of a 1-based array; empty when there is none.
LammDoubles CopyDoubles(const double* src, int n) {
  if (!src || n <= 0) return {};
  // Element 0 is copied as well so that indices stay 1-based: n = 3 copies four values, and src
  // must have n + 1 readable ones.
  return LammDoubles(src, src + n + 1);
}

}  // namespace

CLammIdeal::CLammIdeal() { CLbDebug = bDebugLammSolver != 0; }

CLammIdeal::~CLammIdeal() {
  FreeAllArrays();
  // FreeAllArrays releases the gradient only while CLbSedimentingCosolute is set, so it is
  // released here regardless of the flag.
  FreeGradientArrays();
  FreeSpeciesResult();
  FreeSchedule();
  FreeComponents();
  FreeInitialProfile();
  delete[] CLpSignalFactor;
  delete[] CLpConvolutionKernel;
  // The scan order is deleted only if LoadOutput made it; otherwise it belongs to the caller or to
  // the template.
  if (CLbOwnScanOrder) delete[] CLpScanOrder;
}

void CLammIdeal::FreeSpeciesResult() {
  // free_matrix needs the bounds of the allocation, so they are kept in their own fields; CLnScans
  // may have changed since.
  if (CLppSpeciesResult) free_matrix(CLppSpeciesResult, 1, CLnSpeciesResultScans, 1, CLnSpeciesResultPoints);
  CLppSpeciesResult = nullptr;
  CLnSpeciesResultScans = CLnSpeciesResultPoints = 0;
}

// Makes the zeroed result matrix for scans that have their own radii, one row per scan and as wide
// as the longest: scans of 300, 450 and 420 points give 3 by 450. With a common radius grid the
// old matrix is freed and none is made.
void CLammIdeal::AllocSpeciesResult() {
  FreeSpeciesResult();
  if (!CLbPerScanRadii || !CLpnScanPoints || CLnScans <= 0) return;
  // Starting at 1 keeps the matrix at least one column wide when every scan is empty.
  int most = 1;
  for (int j = 1; j <= CLnScans; ++j) most = std::max(most, CLpnScanPoints[j]);
  CLppSpeciesResult = matrix(1, CLnScans, 1, most);
  if (!CLppSpeciesResult) return;
  CLnSpeciesResultScans = CLnScans;
  CLnSpeciesResultPoints = most;
  // One fill over the whole matrix relies on matrix() laying its rows end to end.
  std::fill(&CLppSpeciesResult[1][1], &CLppSpeciesResult[1][1] + static_cast<std::size_t>(CLnScans) * most,
            0.0f);
}

void CLammIdeal::FreeSchedule() {
  CLpScheduleStart.clear();
  CLpScheduleRampEnd.clear();
  CLpScheduleRpm.clear();
  CLpScheduleAccel.clear();
  CLnScheduleSteps = 0;
  CLbSpeedSchedule = false;
}

void CLammIdeal::FreeComponents() {
  CLpComponentC0.clear();
  CLpComponentS.clear();
  CLpComponentD.clear();
  CLpComponentWeight.clear();
  FreeComponentProfiles();
}

void CLammIdeal::FreeComponentProfiles() {
  if (CLppComponentProfile) {
    // Rows run from 1, and the count must still be the one they were allocated with, so this has
    // to run before anything replaces CLnComponentProfiles.
    for (int k = 1; k <= CLnComponentProfiles; ++k) delete[] CLppComponentProfile[k];
    delete[] CLppComponentProfile;
  }
  CLppComponentProfile = nullptr;
  CLnComponentProfiles = 0;
  CLnComponentProfileGrid = 0;
}

void CLammIdeal::FreeInitialProfile() {
  CLpInitialProfileC.clear();
  CLpInitialProfileR.clear();
  CLnInitialProfile = 0;
  CLbInitialProfile = false;
}

void CLammIdeal::SetModelIdeal() {
  CLbIdealModel = true;
  CLbModelSet = true;
}

// Stores the values even when they are unusable and reports through CLbGeometryValid and
// CLnGeometryError. LoadSolvent and LoadDiscretization read CLxS or CLxD, so this call comes
// before them.
void CLammIdeal::LoadSpeciesAndGeometry(double s, double D, double meniscus, double bottom, double c0,
                                        float fitLimit1, float fitLimit2) {
  CLxS = s;
  CLxD = D;
  CLxMeniscus = meniscus;
  CLxBottom = bottom;
  CLxC0 = c0;
  CLxRightFitLimit = std::max(fitLimit1, fitLimit2);
  CLxLeftFitLimit = std::min(fitLimit1, fitLimit2);
  // The limits arrive in single precision; compare them with the cell in the same precision.
  const float m = static_cast<float>(meniscus), b = static_cast<float>(bottom);
  // In single precision 6.1 is about 6.0999999, so a left limit set exactly at a meniscus of 6.1
  // would fall outside the cell if compared in double.
  const float left = static_cast<float>(CLxLeftFitLimit), right = static_cast<float>(CLxRightFitLimit);
  CLbRightLimitInCell = right >= m && right <= b;
  CLbLeftLimitInCell = left >= m && left <= b;
  const bool limitsInCell = CLbLeftLimitInCell && CLbRightLimitInCell;
  CLbGeometryValid = !(meniscus > bottom || meniscus <= 0 || bottom <= 0 || !limitsInCell || c0 < 0 || D < 0);
  // The last failing test wins, so a negative c0 together with a negative D gives 3. Fit limits
  // outside the cell, or a meniscus beyond the bottom, make the geometry invalid but leave the
  // code at 0.
  CLnGeometryError = 0;
  if (meniscus <= 0 || bottom <= 0) CLnGeometryError = 1;
  if (c0 < 0) CLnGeometryError = 2;
  if (D < 0) CLnGeometryError = 3;
}

void CLammIdeal::SkipAccelerationCheck() { CLbCheckAcceleration = false; }

void CLammIdeal::LoadRadialSignalGradient(bool on, float x) {
  CLbRadialSignalGradient = on;
  // x is a factor around 1: 1.02 is stored as a slope of 0.02, and 1 means no gradient.
  CLxRadialSignalSlope = on ? x - 1.0 : 0.0;
}

void CLammIdeal::LoadSignalDrift(bool on, bool linear, float linearRatePerHour, bool exponential,
                                 float decayRatePerHour, float plateau) {
  CLbSignalDrift = on;
  // Switching the drift off leaves the rates as they were, so they matter only while
  // CLbSignalDrift is set.
  if (!on) return;
  CLbLinearSignalDrift = linear;
  CLbExpSignalDecay = exponential;
  // Rates arrive per hour and are kept per second: 0.36 per hour becomes 0.0001.
  CLxLinearDriftRate = linearRatePerHour / 3600.0;
  CLxExpDecayRate = decayRatePerHour / 3600.0;
  CLxDecayPlateau = exponential ? plateau : 1.0;
}

void CLammIdeal::LoadExcitationShadow(bool on, float beamRadius) {
  CLbExcitationShadow = on;
  CLxShadowRadius = on ? beamRadius : 0.0;
}

void CLammIdeal::LoadRadialResolution(bool on, float width, float range) {
  // A width of 0.001 or less counts as no convolution, even when it is asked for.
  if (on && width > 0.001f) {
    CLbRadialConvolution = true;
    CLxConvolutionWidth = width;
    CLxConvolutionRange = range;
    CLnConvolutionGrid = 0;
    // The kernel is prepared only once output has been loaded; if this call comes first,
    // LoadOutput prepares it, so the two may come in either order.
    if (CLbOutputLoaded) {
      TestEquidistantRadii();
      PrepareConvolutionKernel();
    }
  } else {
    CLbRadialConvolution = false;
    CLxConvolutionWidth = 0;
  }
}

// Replaces the whole group of output targets, then repairs what the caller left open and decides
// whether the output is usable. The pointers are borrowed, so the caller's arrays must outlive
// their use here.
void CLammIdeal::LoadOutput(const LammOutputTargets& targets) {
  const float previousSpeed = CLxScannerSpeed, previousWidth = CLxRadialResolution;
  // An own list must be deleted before the assignment below overwrites its only pointer.
  if (CLbOwnScanOrder) delete[] CLpScanOrder;
  CLbOwnScanOrder = false;
  static_cast<LammOutputTargets&>(*this) = targets;
  CLbPerScanRadii = !CLpCommonRadius || CLnCommonRadius <= 0;

  // Without a given order the scans are taken as they stand: three scans get the list 0, 1, 2, 3,
  // where entry 0 is just the unused place of a 1-based array.
  if (!CLpScanOrder && CLnScans > 0) {
    CLpScanOrder = new int[CLnScans + 1];
    for (int j = 0; j <= CLnScans; ++j) CLpScanOrder[j] = j;
    CLbOwnScanOrder = true;
  }

  // The speed and the width are taken only when positive; the object's values stay otherwise.
  CLbSimTimeResolution = targets.CLbSimTimeResolution && targets.CLxScannerSpeed > 0;
  if (!(targets.CLxScannerSpeed > 0)) CLxScannerSpeed = previousSpeed;
  CLbSimRadialResolution = targets.CLbSimRadialResolution && targets.CLxRadialResolution > 0;
  if (!(targets.CLxRadialResolution > 0)) CLxRadialResolution = previousWidth;
  // Has to follow the two assignments above, since it overrides them for data that are not
  // absorbance data.
  if (!CLbAbsorbanceOptics) CLbSimTimeResolution = CLbSimRadialResolution = false;

  // Per-scan radii need both the radius rows and the point counts; a common radius grid makes them
  // unnecessary.
  CLbOutputLoaded = CLpScanHeaders && CLppOutput && CLnScans > 0 &&
                    (!CLbPerScanRadii || (CLppScanRadius && CLpnScanPoints));
  AllocSpeciesResult();
  if (CLbRadialConvolution && CLbOutputLoaded) {
    TestEquidistantRadii();
    PrepareConvolutionKernel();
  }
}

// Takes over all numerical options but keeps the previous grid bounds, concentration change limit
// and back-diffusion level wherever the new value is not positive.
void CLammIdeal::LoadDiscretization(const LammNumericalOptions& options) {
  const LammNumericalOptions kept = *this;
  static_cast<LammNumericalOptions&>(*this) = options;
  if (!(options.CLnMinGrid > 0)) CLnMinGrid = kept.CLnMinGrid;
  if (!(options.CLnMaxGrid > 0)) CLnMaxGrid = kept.CLnMaxGrid;
  if (!(options.CLxMaxDcPerC > 0)) CLxMaxDcPerC = kept.CLxMaxDcPerC;
  if (!(options.CLxBackDiffusionLevel > 0)) CLxBackDiffusionLevel = kept.CLxBackDiffusionLevel;
  // The static engine wins when both are asked for. BuildGrid tests the moving hat first, so
  // leaving both flags set would give the moving-frame grid.
  if (CLbMovingHat && CLbClaverie) CLbMovingHat = false;
  // A diffusing species needs the frictional ratio that LoadSolvent computes, so LoadSolvent must
  // run first; with D = 0 the ratio is not required.
  CLbDiscretizationLoaded = !(CLxFrictionalRatio <= 0 && CLxD > 0);
}

void CLammIdeal::LoadBandLoading(bool band, float width, bool complement) {
  CLbBandLoading = band;
  CLxBandWidth = width;
  CLbBandComplement = complement;
}

// Accepts a measured starting profile, 1-based, only if its end points cover the whole cell; the
// order of the points between is not checked. A refused profile leaves the one loaded earlier in
// place.
bool CLammIdeal::LoadInitialProfile(int m, const float* radii, const float* values) {
  if (CLbMultiComponent || !radii || !values || m <= 0) return false;
  // The cell ends are rounded to single precision like the radii, so a profile that ends exactly
  // at the bottom is not refused for rounding.
  if (radii[1] > static_cast<float>(CLxMeniscus) || radii[m] < static_cast<float>(CLxBottom)) return false;
  FreeInitialProfile();
  CLpInitialProfileC.assign(m + 1, 0.0);
  CLpInitialProfileR.assign(m + 1, 0.0);
  for (int i = 1; i <= m; ++i) {
    CLpInitialProfileC[i] = values[i];
    CLpInitialProfileR[i] = radii[i];
  }
  CLnInitialProfile = m;
  CLbInitialProfile = true;
  return true;
}

// Stores the solvent and derives the frictional ratio from CLxS and CLxD: molar mass by the
// Svedberg equation, then the radius of a sphere of that mass and volume, then its friction. It
// must be repeated when s or D changes, as the ratio is not updated elsewhere in the loaders.
void CLammIdeal::LoadSolvent(double temperature, double vbar, double density, double viscosity) {
  CLxTemperature = static_cast<float>(temperature);
  CLxVbar = static_cast<float>(vbar);
  CLxDensity = static_cast<float>(density);
  CLxViscosity = static_cast<float>(viscosity);
  CLxVbarRho = static_cast<float>(vbar * density);
  // f/f0 of the particle that moves with |s| at its own buoyancy: a floating species given with the
  // vbar of a protein (buoyancy and s of opposite signs) gets the ratio of its mirror image, not 0,
  // which would turn off the automatic grid size.
  const double s = std::fabs(CLxS), D = CLxD, buoyancy = std::fabs(1 - vbar * density);
  double M = 0;
  // The factor 1e-13 turns Svedberg units into seconds. With D = 0 or exact density matching M
  // stays 0, which carries through f0 to a ratio of 0 instead of dividing by zero.
  if (D > 0 && buoyancy > 0) M = s * 1e-13 * RGAS * (temperature + 273.15) / (D * buoyancy);
  double f0 = 0;
  if (M > 0 && vbar > 0) {
    const double V = vbar * M * 1.6605392767355127e-24 * 1e-6;
    // Radius of a sphere of volume V, the cube root of 3V / (4 pi). It is taken through the
    // logarithm, hence the test for V > 0.
    const double r0 = V > 0 ? std::exp(std::log(3 * V * 0.07957747163687819) * 0.333333333333333) : 0.0;
    f0 = viscosity * 0.018887255011800004 * r0 * 1000;
  }
  double ratio = 0;
  if (f0 > 0 && s != 0) ratio = M * buoyancy * 1.6605392767355127e-24 / (s * 1e-13) / f0;
  CLxFrictionalRatio = static_cast<float>(ratio);
}

// Overwrites the density, viscosity and vbar that LoadSolvent stored, but not the temperature or
// the frictional ratio. It must therefore follow LoadSolvent, which would otherwise replace these
// values again.
void CLammIdeal::LoadInhomogeneousSolvent(const InhomogeneousSolventSettings& x) {
  CLbInhomogeneousSolvent = x.inhomogeneous;
  CLbSolventSwitch1 = x.switch1;
  CLbCompressibleSolvent = x.compressible;
  CLbSolventSwitch3 = x.switch3;
  CLxCompressibility = x.compressibility;
  CLxApparentVbar = x.apparentVbar;
  CLxViscosity = x.viscosity;
  CLxDensity = x.density;
  CLxVbar = x.vbar;
  CLxVbarRho = x.vbarRho;
  CLxDensity1Atm = x.density1Atm;
  CLxViscosity1Atm = x.viscosity1Atm;
  CLxRelViscosity1Atm = x.relViscosity1Atm;
  CLxSolventConst4 = x.solventConst4;
  // Without coefficients the four already held stay in force.
  if (x.densityGradientCoef)
    for (int k = 0; k < 4; ++k) CLpDensityGradientCoef[k] = (*x.densityGradientCoef)[k];
}

// Also sets CLbInhomogeneousSolvent and CLxCompressibility, which LoadInhomogeneousSolvent writes
// too, so the later of the two calls decides them.
void CLammIdeal::LoadCosoluteSedimentation(const CosoluteSedimentationSettings& x) {
  CLbInhomogeneousSolvent = x.inhomogeneous;
  CLbDynamicGradient = x.dynamicGradient;
  CLbAddWaterCompressibility = x.addWaterCompressibility;
  CLxCosoluteS = x.cosoluteS;
  CLxCosoluteD = x.cosoluteD;
  CLbSedimentingCosolute = x.sedimentingCosolute;
  CLnCosoluteGrid = x.cosoluteGrid;
  CLbCosoluteNonideal = x.cosoluteNonideal;
  CLbReadCosoluteTable = x.readTable;
  CLxCosoluteC0 = x.cosoluteC0;
  CLbShowCosolute = x.showCosolute;
  CLbSaveCosoluteScans = x.saveCosoluteScans;
  CLxCompressibility = x.compressibility;
  // Folder and file names are cut to 259 characters; a longer path is shortened without notice.
  auto bounded = [](const std::string& text) { return text.size() > 259 ? text.substr(0, 259) : text; };
  CLpCosoluteFolder = bounded(x.folder);
  CLbCosoluteCsCl = x.cosoluteCsCl;
  CLpCosoluteSFile = bounded(x.sFile);
  CLpCosoluteDFile = bounded(x.dFile);
  CLpViscosityCoef = CopyDoubles(x.viscosityCoef, x.nViscosityCoef);
  // The count is forced to 0 when nothing was copied, so it never promises coefficients that the
  // array lacks.
  CLnViscosityCoef = CLpViscosityCoef.empty() ? 0 : x.nViscosityCoef;
  CLpDensityCoef = CopyDoubles(x.densityCoef, x.nDensityCoef);
  CLnDensityCoef = CLpDensityCoef.empty() ? 0 : x.nDensityCoef;
  // Comes last, when the folder and the file names are already stored.
  if (x.readTable && x.cosoluteNonideal) LoadCosoluteTable();
}

void CLammIdeal::LoadNonIdeality(const NonIdealitySettings& x) {
  const bool ideal = x.ideal, nonIdealModel = x.nonIdealModel, associationModel = x.associationModel;
  const bool concDepEngine = x.concDepEngine, multiComponent = x.multiComponent;
  const bool ksNegative = x.ksNegative, kdNegative = x.kdNegative;
  const int n = x.n;
  const double *c0 = x.c0, *s = x.s, *D = x.D, *weight = x.weight;
  const float log10Ks = x.log10Ks, log10Kd = x.log10Kd;
  const double scale = x.scale, sModel = x.sModel, dModel = x.dModel, c0Model = x.c0Model;
  FreeComponents();
  CLbIdealModel = ideal;
  CLbNonIdealModel = nonIdealModel;
  CLbAssociationModel = associationModel;
  CLbConcDepEngine = concDepEngine;
  CLbMultiComponent = multiComponent;
  CLxLog10Ks = log10Ks;
  CLxLog10Kd = log10Kd;
  // The constants arrive as decimal logarithms, -2 meaning 0.01. A logarithm cannot carry a sign,
  // so negative constants are marked by the two flags that follow.
  CLxKs = std::pow(10.0, log10Ks);
  CLxKd = std::pow(10.0, log10Kd);
  CLbKsNegative = ksNegative;
  CLbKdNegative = kdNegative;
  CLxNonIdealScale = scale;
  CLxConcDepS = sModel;
  CLxConcDepD = dModel;
  CLxConcDepC0 = c0Model;
  // The request for automatic grid size moves to the concentration-dependent engine and is cleared
  // for the other. The copy must come before the clearing, and a second call without setting
  // CLbAutoGridSize again would store false.
  CLbConcDepAutoGrid = CLbAutoGridSize;
  CLbAutoGridSize = false;
  CLbOptimizeGridSpacing = false;
  CLbModelSet = true;

  bool ok = true;
  CLnComponents = 0;
  if (n > 0) {
    if (!c0 || !s || !D) {
      ok = false;
    } else {
      // Only empty components at the end are dropped: concentrations 1, 0, 2, 0, 0 keep three, and
      // the empty second one stays so that indices still match the caller's.
      int kept = n;
      while (kept > 0 && c0[kept] == 0) --kept;  // trailing empty components
      CLnComponents = kept;
      CLpComponentC0 = CopyDoubles(c0, kept);
      CLpComponentS = CopyDoubles(s, kept);
      CLpComponentD = CopyDoubles(D, kept);
      if (kept > 0) CLpComponentWeight.assign(kept + 1, 0.0);
      for (int k = 1; k <= kept; ++k) {
        // Missing weights count as 1. A component with D of 0 or less is still stored, but makes
        // the whole model unusable.
        CLpComponentWeight[k] = weight ? weight[k] : 1.0;
        if (D[k] <= 0) ok = false;
      }
    }
  }
  if (multiComponent) CLbBackDiffusionNegligible = true;
  // A multi-component model whose concentrations are all zero has no component left here and is
  // refused.
  ok = ok && dModel != 0 && !ideal && concDepEngine && (!multiComponent || CLnComponents >= 1);
  CLbNonIdealityOK = ok;
  CLbConcDepModel = ok;
}

void CLammIdeal::SetScanStartRadius(float r) {
  CLxTimeOffset = 0;
  if (CLbSimTimeResolution && CLxScannerSpeed > 0 && CLbAbsorbanceOptics) {
    // Time the scanner needs from its start radius r to the meniscus, with the speed per minute
    // turned into one per second. From 5.8 to 6.0 at 2.5 per minute this is 4.8 s; a start beyond
    // the meniscus gives 0. LoadOutput must have set the speed and the flags before.
    CLxTimeOffset = (CLxMeniscus - r) / (CLxScannerSpeed / 60.0);
    if (CLxTimeOffset < 0) CLxTimeOffset = 0;
  }
}

// Points a prepared object at another species and other output rows without reloading the rest.
// The scan count, scan headers and scan order stay those of the earlier LoadOutput or
// CopySettings, and the frictional ratio is not recomputed.
void CLammIdeal::LoadSpeciesJob(double s, double D, float** outputRows, float* commonRadius, int nCommon,
                                const float* const* scanRadius, const int* scanPoints) {
  CLxS = s;
  CLxD = D;
  CLppOutput = outputRows;
  CLpCommonRadius = commonRadius;
  CLnCommonRadius = nCommon;
  CLppScanRadius = scanRadius;
  CLpnScanPoints = scanPoints;
  CLbPerScanRadii = !commonRadius || nCommon <= 0;
  // Reads the radius mode and the point counts set just above, so it cannot be moved up.
  AllocSpeciesResult();
  if (CLbRadialConvolution) {
    TestEquidistantRadii();
    PrepareConvolutionKernel();
  }
  CLbOutputLoaded = outputRows && (!CLbPerScanRadii || (scanRadius && scanPoints));
}

void CLammIdeal::CopySettings(const CLammIdeal& t) {
  // The own scan-order list and the component profiles are sized by values the copy replaces.
  if (CLbOwnScanOrder) delete[] CLpScanOrder;
  CLbOwnScanOrder = false;
  FreeComponentProfiles();

  // Each cast assigns one base group only, so the work state, with the arrays this object owns, is
  // not overwritten by the template's. A worker can thus run on its own arrays while the template
  // stays untouched.
  static_cast<LammNumericalOptions&>(*this) = t;
  static_cast<LammOutputTargets&>(*this) = t;  // the scan-order list stays the template's
  static_cast<CLammSettings&>(*this) = t;

  // The result matrix is sized by the scan counts just copied, and each object needs its own to
  // write into.
  AllocSpeciesResult();
  if (CLbRadialConvolution && CLbOutputLoaded) {
    TestEquidistantRadii();
    PrepareConvolutionKernel();
  }
}
