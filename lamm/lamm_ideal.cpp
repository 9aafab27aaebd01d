// CLammIdeal: construction, the loaders (which only store and check) and the copy of a template
// for the worker threads.

#include "lamm/lamm_ideal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lamm/globals.h"
#include "numerics/nrutil.h"

namespace {

double* CopyDoubles(const double* src, int n) {
  if (!src || n <= 0) return nullptr;
  double* dst = new double[n + 1]();
  std::copy(src + 1, src + n + 1, dst + 1);
  return dst;
}

}  // namespace

CLammIdeal::CLammIdeal() : CLbDebug(bDebugLammSolver != 0) {}

CLammIdeal::~CLammIdeal() {
  FreeAllArrays();
  FreeGradientArrays();
  FreeSpeciesResult();
  FreeSchedule();
  FreeComponents();
  FreeInitialProfile();
  delete[] CLpSignalFactor;
  delete[] CLpConvolutionKernel;
  delete[] CLpViscosityCoef;
  delete[] CLpDensityCoef;
  delete[] CLpCosoluteSCoef;
  delete[] CLpCosoluteDCoef;
  if (CLbOwnScanOrder) delete[] CLpScanOrder;
}

void CLammIdeal::FreeSpeciesResult() {
  if (CLppSpeciesResult) free_matrix(CLppSpeciesResult, 1, CLnSpeciesResultScans, 1, CLnSpeciesResultPoints);
  CLppSpeciesResult = nullptr;
  CLnSpeciesResultScans = CLnSpeciesResultPoints = 0;
}

void CLammIdeal::AllocSpeciesResult() {
  FreeSpeciesResult();
  if (!CLbPerScanRadii || !CLpnScanPoints || CLnScans <= 0) return;
  int most = 1;
  for (int j = 1; j <= CLnScans; ++j) most = std::max(most, CLpnScanPoints[j]);
  CLppSpeciesResult = matrix(1, CLnScans, 1, most);
  if (!CLppSpeciesResult) return;
  CLnSpeciesResultScans = CLnScans;
  CLnSpeciesResultPoints = most;
  std::fill(&CLppSpeciesResult[1][1], &CLppSpeciesResult[1][1] + static_cast<std::size_t>(CLnScans) * most,
            0.0f);
}

void CLammIdeal::FreeSchedule() {
  delete[] CLpScheduleStart;
  delete[] CLpScheduleRampEnd;
  delete[] CLpScheduleRpm;
  delete[] CLpScheduleAccel;
  CLpScheduleStart = CLpScheduleRampEnd = CLpScheduleRpm = CLpScheduleAccel = nullptr;
  CLnScheduleSteps = 0;
  CLbSpeedSchedule = false;
}

void CLammIdeal::FreeComponents() {
  delete[] CLpComponentC0;
  delete[] CLpComponentS;
  delete[] CLpComponentD;
  delete[] CLpComponentWeight;
  CLpComponentC0 = CLpComponentS = CLpComponentD = CLpComponentWeight = nullptr;
  if (CLppComponentProfile) {
    for (int k = 1; k <= CLnComponents; ++k) delete[] CLppComponentProfile[k];
    delete[] CLppComponentProfile;
  }
  CLppComponentProfile = nullptr;
  CLnComponentProfileGrid = 0;
}

void CLammIdeal::FreeInitialProfile() {
  delete[] CLpInitialProfileC;
  delete[] CLpInitialProfileR;
  CLpInitialProfileC = CLpInitialProfileR = nullptr;
  CLnInitialProfile = 0;
  CLbInitialProfile = false;
}

void CLammIdeal::SetModelIdeal() {
  CLbIdealModel = true;
  CLbModelSet = true;
}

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
  const float left = static_cast<float>(CLxLeftFitLimit), right = static_cast<float>(CLxRightFitLimit);
  CLbRightLimitInCell = right >= m && right <= b;
  const bool limitsInCell = left >= m && left <= b && CLbRightLimitInCell;
  CLbGeometryValid = !(meniscus > bottom || meniscus <= 0 || bottom <= 0 || !limitsInCell || c0 < 0 || D < 0);
  CLnGeometryError = 0;
  if (meniscus <= 0 || bottom <= 0) CLnGeometryError = 1;
  if (c0 < 0) CLnGeometryError = 2;
  if (D < 0) CLnGeometryError = 3;
}

void CLammIdeal::SkipAccelerationCheck() { CLbCheckAcceleration = false; }

void CLammIdeal::LoadRadialSignalGradient(bool on, float x) {
  CLbRadialSignalGradient = on;
  CLxRadialSignalSlope = on ? x - 1.0 : 0.0;
}

void CLammIdeal::LoadSignalDrift(bool on, bool linear, float linearRatePerHour, bool exponential,
                                 float decayRatePerHour, float plateau) {
  CLbSignalDrift = on;
  if (!on) return;
  CLbLinearSignalDrift = linear;
  CLbExpSignalDecay = exponential;
  CLxLinearDriftRate = linearRatePerHour / 3600.0;
  CLxExpDecayRate = decayRatePerHour / 3600.0;
  CLxDecayPlateau = exponential ? plateau : 1.0;
}

void CLammIdeal::LoadExcitationShadow(bool on, float beamRadius) {
  CLbExcitationShadow = on;
  CLxShadowRadius = on ? beamRadius : 0.0;
}

void CLammIdeal::LoadRadialResolution(bool on, float width, float range) {
  if (on && width > 0.001f) {
    CLbRadialConvolution = true;
    CLxConvolutionWidth = width;
    CLxConvolutionRange = range;
    CLnConvolutionGrid = 0;
    if (CLbOutputLoaded) {
      TestEquidistantRadii();
      PrepareConvolutionKernel();
    }
  } else {
    CLbRadialConvolution = false;
    CLxConvolutionWidth = 0;
  }
}

void CLammIdeal::LoadOutput(LammLiveView* window, CWINPlot* livePlot, ScanHeader* headers, float** outputRows,
                            float* commonRadius, int nCommon, float** scanRadius, int* scanPoints,
                            bool liveOutput, int* scanOrder, int nScans, int speciesNumber, bool inFit,
                            bool inDistributionSimplex, bool timeResolution, float scannerSpeed,
                            bool radialResolution, float radialResolutionWidth, bool absorbanceOptics) {
  CLpWindow = window;
  CLpLivePlot = livePlot;
  CLpScanHeaders = headers;
  CLppOutput = outputRows;
  CLpCommonRadius = commonRadius;
  CLnCommonRadius = nCommon;
  CLppScanRadius = scanRadius;
  CLpnScanPoints = scanPoints;
  CLbLiveOutput = liveOutput;
  CLnScans = nScans;
  CLnSpecies = speciesNumber;
  CLbInFit = inFit;
  CLbInDistributionSimplex = inDistributionSimplex;
  CLbPerScanRadii = !commonRadius || nCommon <= 0;

  if (CLbOwnScanOrder) delete[] CLpScanOrder;
  CLbOwnScanOrder = false;
  CLpScanOrder = scanOrder;
  if (!scanOrder && nScans > 0) {
    CLpScanOrder = new int[nScans + 1];
    for (int j = 0; j <= nScans; ++j) CLpScanOrder[j] = j;
    CLbOwnScanOrder = true;
  }

  CLbSimTimeResolution = timeResolution && scannerSpeed > 0;
  if (scannerSpeed > 0) CLxScannerSpeed = scannerSpeed;
  CLbSimRadialResolution = radialResolution && radialResolutionWidth > 0;
  if (radialResolutionWidth > 0) CLxRadialResolution = radialResolutionWidth;
  CLbAbsorbanceOptics = absorbanceOptics;
  if (!absorbanceOptics) CLbSimTimeResolution = CLbSimRadialResolution = false;

  CLbOutputLoaded = headers && outputRows && nScans > 0 && (!CLbPerScanRadii || (scanRadius && scanPoints));
  AllocSpeciesResult();
  if (CLbRadialConvolution && CLbOutputLoaded) {
    TestEquidistantRadii();
    PrepareConvolutionKernel();
  }
}

void CLammIdeal::LoadDiscretization(
    int minGrid, int maxGrid, float maxDcPerC, bool backDiffusionNegligible, double backDiffusionLevel,
    bool shutOffOption, bool optimizeGridSpacing, bool autoGridSize, float frictionalRatio, bool rampOmega,
    bool fixedStep, int trackTotalAmount, double stopThreshold, double autoSGridValue, bool autoSGrid,
    bool runToEquilibrium, bool autoAlgorithm, double dtMaxIncrease, double dtWindowLow, double dtWindowHigh,
    double maxDcPerCStep, int requestedGrid, int globalArraysSize, bool movingHat, bool claverie,
    float depletionFraction, double truncateThreshold, bool truncateGrid, double stepFactorB,
    double stepFactorA, double algorithmThreshold, double optimizedThreshold) {
  if (minGrid > 0) CLnMinGrid = minGrid;
  if (maxGrid > 0) CLnMaxGrid = maxGrid;
  if (maxDcPerC > 0) CLxMaxDcPerC = maxDcPerC;
  CLbBackDiffusionNegligible = backDiffusionNegligible;
  if (backDiffusionLevel > 0) CLxBackDiffusionLevel = backDiffusionLevel;
  CLbShutOffOption = shutOffOption;
  CLbOptimizeGridSpacing = optimizeGridSpacing;
  CLbAutoGridSize = autoGridSize;
  CLxFrictionalRatio = frictionalRatio;
  CLbRampOmega = rampOmega;
  CLbFixedDt = fixedStep;
  CLbTrackTotalAmount = trackTotalAmount;
  CLxStopThreshold = stopThreshold;
  CLxAutoSGridValue = autoSGridValue;
  CLbAutoSGrid = autoSGrid;
  CLbRunToEquilibrium = runToEquilibrium;
  CLbAutoAlgorithm = autoAlgorithm;
  CLxDtMaxIncrease = dtMaxIncrease;
  CLxDtWindowLow = dtWindowLow;
  CLxDtWindowHigh = dtWindowHigh;
  CLxFixedDt = maxDcPerCStep;
  CLnRequestedGrid = requestedGrid;
  CLnGlobalArraysSize = globalArraysSize;
  CLbMovingHat = movingHat;
  CLbClaverie = claverie;
  if (movingHat && claverie) CLbMovingHat = false;
  CLxDepletionFraction = depletionFraction;
  CLxTruncateThreshold = truncateThreshold;
  CLbTruncateGrid = truncateGrid;
  CLxStepFactorB = stepFactorB;
  CLxStepFactorA = stepFactorA;
  CLxAlgorithmThreshold = algorithmThreshold;
  CLxOptimizedThreshold = optimizedThreshold;
  CLbDiscretizationLoaded = !(frictionalRatio <= 0 && CLxD > 0);
}

void CLammIdeal::LoadBandLoading(bool band, float width, bool complement) {
  CLbBandLoading = band;
  CLxBandWidth = width;
  CLbBandComplement = complement;
}

bool CLammIdeal::LoadInitialProfile(int m, const float* radii, const float* values) {
  if (CLbMultiComponent || !radii || !values || m <= 0) return false;
  if (radii[1] > static_cast<float>(CLxMeniscus) || radii[m] < static_cast<float>(CLxBottom)) return false;
  FreeInitialProfile();
  CLpInitialProfileC = new double[m + 1]();
  CLpInitialProfileR = new double[m + 1]();
  for (int i = 1; i <= m; ++i) {
    CLpInitialProfileC[i] = values[i];
    CLpInitialProfileR[i] = radii[i];
  }
  CLnInitialProfile = m;
  CLbInitialProfile = true;
  return true;
}

void CLammIdeal::LoadSolvent(double temperature, double vbar, double density, double viscosity) {
  CLxTemperature = static_cast<float>(temperature);
  CLxVbar = static_cast<float>(vbar);
  CLxDensity = static_cast<float>(density);
  CLxViscosity = static_cast<float>(viscosity);
  CLxVbarRho = static_cast<float>(vbar * density);
  const double s = CLxS, D = CLxD;
  double M = 0;
  if (D > 0) M = s * 1e-13 * 8.31451e7 * (temperature + 273.15) / (D * (1 - vbar * density));
  double f0 = 0;
  if (M > 0 && vbar > 0) {
    const double V = vbar * M * 1.6605392767355127e-24 * 1e-6;
    const double r0 = V > 0 ? std::exp(std::log(3 * V * 0.07957747163687819) * 0.333333333333333) : 0.0;
    f0 = viscosity * 0.018887255011800004 * r0 * 1000;
  }
  double ratio = 0;
  if (f0 > 0 && s != 0) ratio = M * (1 - vbar * density) * 1.6605392767355127e-24 / (s * 1e-13) / f0;
  CLxFrictionalRatio = static_cast<float>(ratio);
}

void CLammIdeal::LoadInhomogeneousSolvent(bool inhomogeneous, bool switch1, bool compressible, bool switch3,
                                          double compressibility, float apparentVbar, float viscosity,
                                          float density, float vbar, float vbarRho, float density1Atm,
                                          float viscosity1Atm, float relViscosity1Atm, float solventConst4,
                                          const double densityGradientCoef[4]) {
  CLbInhomogeneousSolvent = inhomogeneous;
  CLbSolventSwitch1 = switch1;
  CLbCompressibleSolvent = compressible;
  CLbSolventSwitch3 = switch3;
  CLxCompressibility = compressibility;
  CLxApparentVbar = apparentVbar;
  CLxViscosity = viscosity;
  CLxDensity = density;
  CLxVbar = vbar;
  CLxVbarRho = vbarRho;
  CLxDensity1Atm = density1Atm;
  CLxViscosity1Atm = viscosity1Atm;
  CLxRelViscosity1Atm = relViscosity1Atm;
  CLxSolventConst4 = solventConst4;
  if (densityGradientCoef)
    for (int k = 0; k < 4; ++k) CLpDensityGradientCoef[k] = densityGradientCoef[k];
}

void CLammIdeal::LoadCosoluteSedimentation(bool inhomogeneous, bool dynamicGradient,
                                           bool addWaterCompressibility, double cosoluteS, double cosoluteD,
                                           bool sedimentingCosolute, int cosoluteGrid, bool cosoluteNonideal,
                                           bool readTable, double cosoluteC0, bool showCosolute,
                                           bool saveCosoluteScans, double compressibility, const char* folder,
                                           bool cosoluteCsCl, const char* sFile, const char* dFile,
                                           const double* viscosityCoef, int nViscosityCoef,
                                           const double* densityCoef, int nDensityCoef) {
  CLbInhomogeneousSolvent = inhomogeneous;
  CLbDynamicGradient = dynamicGradient;
  CLbAddWaterCompressibility = addWaterCompressibility;
  CLxCosoluteS = cosoluteS;
  CLxCosoluteD = cosoluteD;
  CLbSedimentingCosolute = sedimentingCosolute;
  CLnCosoluteGrid = cosoluteGrid;
  CLbCosoluteNonideal = cosoluteNonideal;
  CLbReadCosoluteTable = readTable;
  CLxCosoluteC0 = cosoluteC0;
  CLbShowCosolute = showCosolute;
  CLbSaveCosoluteScans = saveCosoluteScans;
  CLxCompressibility = compressibility;
  auto bounded = [](const char* text) {
    std::string s = text ? text : "";
    if (s.size() > 259) s.resize(259);
    return s;
  };
  CLpCosoluteFolder = bounded(folder);
  CLbCosoluteCsCl = cosoluteCsCl;
  CLpCosoluteSFile = bounded(sFile);
  CLpCosoluteDFile = bounded(dFile);
  delete[] CLpViscosityCoef;
  delete[] CLpDensityCoef;
  CLpViscosityCoef = CopyDoubles(viscosityCoef, nViscosityCoef);
  CLnViscosityCoef = CLpViscosityCoef ? nViscosityCoef : 0;
  CLpDensityCoef = CopyDoubles(densityCoef, nDensityCoef);
  CLnDensityCoef = CLpDensityCoef ? nDensityCoef : 0;
  if (readTable && cosoluteNonideal) LoadCosoluteTable();
}

void CLammIdeal::LoadNonIdeality(bool ideal, bool nonIdealModel, bool associationModel, bool concDepEngine,
                                 bool multiComponent, int n, const double* c0, const double* s,
                                 const double* D, const double* weight, float log10Ks, float log10Kd,
                                 bool ksNegative, bool kdNegative, double scale, double sModel, double dModel,
                                 double c0Model) {
  FreeComponents();
  CLbIdealModel = ideal;
  CLbNonIdealModel = nonIdealModel;
  CLbAssociationModel = associationModel;
  CLbConcDepEngine = concDepEngine;
  CLbMultiComponent = multiComponent;
  CLxLog10Ks = log10Ks;
  CLxLog10Kd = log10Kd;
  CLxKs = std::pow(10.0, log10Ks);
  CLxKd = std::pow(10.0, log10Kd);
  CLbKsNegative = ksNegative;
  CLbKdNegative = kdNegative;
  CLxNonIdealScale = scale;
  CLxConcDepS = sModel;
  CLxConcDepD = dModel;
  CLxConcDepC0 = c0Model;
  CLbAutoGridSize = false;
  CLbOptimizeGridSpacing = false;
  CLbModelSet = true;

  bool ok = true;
  CLnComponents = 0;
  if (n > 0) {
    if (!c0 || !s || !D) {
      ok = false;
    } else {
      int kept = n;
      while (kept > 0 && c0[kept] == 0) --kept;  // trailing empty components
      CLnComponents = kept;
      CLpComponentC0 = CopyDoubles(c0, kept);
      CLpComponentS = CopyDoubles(s, kept);
      CLpComponentD = CopyDoubles(D, kept);
      CLpComponentWeight = kept > 0 ? new double[kept + 1] : nullptr;
      for (int k = 1; k <= kept; ++k) {
        CLpComponentWeight[k] = weight ? weight[k] : 1.0;
        if (D[k] <= 0) ok = false;
      }
    }
  }
  if (multiComponent) CLbBackDiffusionNegligible = true;
  ok = ok && dModel != 0 && !ideal && concDepEngine && (!multiComponent || CLnComponents >= 1);
  CLbNonIdealityOK = ok;
  CLbConcDepModel = ok;
}

void CLammIdeal::SetScanStartRadius(float r) {
  CLxTimeOffset = 0;
  if (CLbSimTimeResolution && CLxScannerSpeed > 0 && CLbAbsorbanceOptics) {
    CLxTimeOffset = (CLxMeniscus - r) / (CLxScannerSpeed / 60.0);
    if (CLxTimeOffset < 0) CLxTimeOffset = 0;
  }
}

void CLammIdeal::LoadSpeciesJob(double s, double D, float** outputRows, float* commonRadius, int nCommon,
                                float** scanRadius, int* scanPoints) {
  CLxS = s;
  CLxD = D;
  CLppOutput = outputRows;
  CLpCommonRadius = commonRadius;
  CLnCommonRadius = nCommon;
  CLppScanRadius = scanRadius;
  CLpnScanPoints = scanPoints;
  CLbPerScanRadii = !commonRadius || nCommon <= 0;
  AllocSpeciesResult();
  if (CLbRadialConvolution) {
    TestEquidistantRadii();
    PrepareConvolutionKernel();
  }
  CLbOutputLoaded = outputRows && (!CLbPerScanRadii || (scanRadius && scanPoints));
}

void CLammIdeal::CopySettings(const CLammIdeal& t) {
  // Geometry, species and the loaders' checks.
  CLxC0 = t.CLxC0;
  CLxBottom = t.CLxBottom;
  CLxMeniscus = t.CLxMeniscus;
  CLxS = t.CLxS;
  CLxD = t.CLxD;
  CLbGeometryValid = t.CLbGeometryValid;
  CLbRightLimitInCell = t.CLbRightLimitInCell;
  CLnGeometryError = t.CLnGeometryError;
  CLbModelSet = t.CLbModelSet;
  CLbDiscretizationLoaded = t.CLbDiscretizationLoaded;
  CLbOutputLoaded = t.CLbOutputLoaded;
  CLxLeftFitLimit = t.CLxLeftFitLimit;
  CLxRightFitLimit = t.CLxRightFitLimit;

  // Signal corrections (the drift factors and the kernel are made per object).
  CLxTimeOffset = t.CLxTimeOffset;
  CLbRadialSignalGradient = t.CLbRadialSignalGradient;
  CLxRadialSignalSlope = t.CLxRadialSignalSlope;
  CLbSignalDrift = t.CLbSignalDrift;
  CLbExpSignalDecay = t.CLbExpSignalDecay;
  CLxExpDecayRate = t.CLxExpDecayRate;
  CLxDecayPlateau = t.CLxDecayPlateau;
  CLbLinearSignalDrift = t.CLbLinearSignalDrift;
  CLxLinearDriftRate = t.CLxLinearDriftRate;
  CLbRadialConvolution = t.CLbRadialConvolution;
  CLxConvolutionWidth = t.CLxConvolutionWidth;
  CLxConvolutionRange = t.CLxConvolutionRange;
  CLnConvolutionGrid = t.CLnConvolutionGrid;
  CLbExcitationShadow = t.CLbExcitationShadow;
  CLxShadowRadius = t.CLxShadowRadius;

  // Output targets; the scan-order list stays the template's.
  CLpWindow = t.CLpWindow;
  CLpLivePlot = t.CLpLivePlot;
  CLpScanHeaders = t.CLpScanHeaders;
  CLnScans = t.CLnScans;
  if (CLbOwnScanOrder) delete[] CLpScanOrder;
  CLpScanOrder = t.CLpScanOrder;
  CLbOwnScanOrder = false;
  CLppOutput = t.CLppOutput;
  CLpCommonRadius = t.CLpCommonRadius;
  CLnCommonRadius = t.CLnCommonRadius;
  CLbPerScanRadii = t.CLbPerScanRadii;
  CLppScanRadius = t.CLppScanRadius;
  CLpnScanPoints = t.CLpnScanPoints;
  CLbLiveOutput = t.CLbLiveOutput;
  CLbInFit = t.CLbInFit;
  CLbInDistributionSimplex = t.CLbInDistributionSimplex;
  CLnSpecies = t.CLnSpecies;
  CLnThread = t.CLnThread;

  // Numerical options and grid choice.
  CLbTrackTotalAmount = t.CLbTrackTotalAmount;
  CLxAutoSGridValue = t.CLxAutoSGridValue;
  CLbAutoSGrid = t.CLbAutoSGrid;
  CLbRunToEquilibrium = t.CLbRunToEquilibrium;
  CLbAutoAlgorithm = t.CLbAutoAlgorithm;
  CLxDtMaxIncrease = t.CLxDtMaxIncrease;
  CLxDtWindowLow = t.CLxDtWindowLow;
  CLxDtWindowHigh = t.CLxDtWindowHigh;
  CLxFixedDt = t.CLxFixedDt;
  CLnRequestedGrid = t.CLnRequestedGrid;
  CLnGlobalArraysSize = t.CLnGlobalArraysSize;
  CLbMovingHat = t.CLbMovingHat;
  CLbClaverie = t.CLbClaverie;
  CLxStepFactorA = t.CLxStepFactorA;
  CLxAlgorithmThreshold = t.CLxAlgorithmThreshold;
  CLxOptimizedThreshold = t.CLxOptimizedThreshold;
  CLxStepFactorB = t.CLxStepFactorB;
  CLbFixedDt = t.CLbFixedDt;
  CLxDepletionFraction = t.CLxDepletionFraction;
  CLxStopThreshold = t.CLxStopThreshold;
  CLxTruncateThreshold = t.CLxTruncateThreshold;
  CLbTruncateGrid = t.CLbTruncateGrid;
  CLbRampOmega = t.CLbRampOmega;
  CLbCheckAcceleration = t.CLbCheckAcceleration;
  CLxFrictionalRatio = t.CLxFrictionalRatio;
  CLbAutoGridSize = t.CLbAutoGridSize;
  CLbOptimizeGridSpacing = t.CLbOptimizeGridSpacing;
  CLbShutOffOption = t.CLbShutOffOption;
  CLxBackDiffusionLevel = t.CLxBackDiffusionLevel;
  CLbBackDiffusionNegligible = t.CLbBackDiffusionNegligible;
  CLxMaxDcPerC = t.CLxMaxDcPerC;
  CLnMinGrid = t.CLnMinGrid;
  CLnMaxGrid = t.CLnMaxGrid;
  CLxStartTime = t.CLxStartTime;
  CLbFixedInitialDt = t.CLbFixedInitialDt;
  CLxFixedInitialDt = t.CLxFixedInitialDt;

  // Solvent, output resolution.
  CLxTemperature = t.CLxTemperature;
  CLxViscosity = t.CLxViscosity;
  CLxDensity = t.CLxDensity;
  CLxVbar = t.CLxVbar;
  CLxVbarRho = t.CLxVbarRho;
  CLbSimTimeResolution = t.CLbSimTimeResolution;
  CLxScannerSpeed = t.CLxScannerSpeed;
  CLbSimRadialResolution = t.CLbSimRadialResolution;
  CLxRadialResolution = t.CLxRadialResolution;
  CLbAbsorbanceOptics = t.CLbAbsorbanceOptics;
  CLxCompositeSteps = t.CLxCompositeSteps;

  // Inhomogeneous solvent and co-solute.
  for (int k = 0; k < 4; ++k) CLpDensityGradientCoef[k] = t.CLpDensityGradientCoef[k];
  CLbInhomogeneousSolvent = t.CLbInhomogeneousSolvent;
  CLbSolventSwitch1 = t.CLbSolventSwitch1;
  CLbCompressibleSolvent = t.CLbCompressibleSolvent;
  CLbSolventSwitch3 = t.CLbSolventSwitch3;
  CLxCompressibility = t.CLxCompressibility;
  CLxApparentVbar = t.CLxApparentVbar;
  CLxDensity1Atm = t.CLxDensity1Atm;
  CLxViscosity1Atm = t.CLxViscosity1Atm;
  CLxRelViscosity1Atm = t.CLxRelViscosity1Atm;
  CLxSolventConst4 = t.CLxSolventConst4;
  CLbSedimentingCosolute = t.CLbSedimentingCosolute;
  CLbDynamicGradient = t.CLbDynamicGradient;
  CLbAddWaterCompressibility = t.CLbAddWaterCompressibility;
  CLbCosoluteNonideal = t.CLbCosoluteNonideal;
  CLbCosoluteCsCl = t.CLbCosoluteCsCl;
  CLbReadCosoluteTable = t.CLbReadCosoluteTable;
  CLnCosoluteGrid = t.CLnCosoluteGrid;
  CLxCosoluteS = t.CLxCosoluteS;
  CLxCosoluteD = t.CLxCosoluteD;
  CLxCosoluteC0 = t.CLxCosoluteC0;
  CLpCosoluteFolder = t.CLpCosoluteFolder;
  CLpCosoluteSFile = t.CLpCosoluteSFile;
  CLpCosoluteDFile = t.CLpCosoluteDFile;
  CLbShowCosolute = t.CLbShowCosolute;
  CLbSaveCosoluteScans = t.CLbSaveCosoluteScans;
  auto dup = [](double*& dst, int& nDst, const double* src, int n) {
    delete[] dst;
    dst = CopyDoubles(src, n);
    nDst = dst ? n : 0;
  };
  dup(CLpViscosityCoef, CLnViscosityCoef, t.CLpViscosityCoef, t.CLnViscosityCoef);
  dup(CLpDensityCoef, CLnDensityCoef, t.CLpDensityCoef, t.CLnDensityCoef);
  dup(CLpCosoluteSCoef, CLnCosoluteSCoef, t.CLpCosoluteSCoef, t.CLnCosoluteSCoef);
  dup(CLpCosoluteDCoef, CLnCosoluteDCoef, t.CLpCosoluteDCoef, t.CLnCosoluteDCoef);

  // Concentration-dependent model.
  FreeComponents();
  CLbConcDepEngine = t.CLbConcDepEngine;
  CLbIdealModel = t.CLbIdealModel;
  CLbNonIdealModel = t.CLbNonIdealModel;
  CLbAssociationModel = t.CLbAssociationModel;
  CLbConcDepModel = t.CLbConcDepModel;
  CLbNonIdealityOK = t.CLbNonIdealityOK;
  CLbMultiComponent = t.CLbMultiComponent;
  CLnComponents = t.CLnComponents;
  CLpComponentC0 = CopyDoubles(t.CLpComponentC0, t.CLnComponents);
  CLpComponentS = CopyDoubles(t.CLpComponentS, t.CLnComponents);
  CLpComponentD = CopyDoubles(t.CLpComponentD, t.CLnComponents);
  CLpComponentWeight = CopyDoubles(t.CLpComponentWeight, t.CLnComponents);
  CLxLog10Ks = t.CLxLog10Ks;
  CLxLog10Kd = t.CLxLog10Kd;
  CLxKs = t.CLxKs;
  CLxKd = t.CLxKd;
  CLbKsNegative = t.CLbKsNegative;
  CLbKdNegative = t.CLbKdNegative;
  CLxNonIdealScale = t.CLxNonIdealScale;
  CLxConcDepS = t.CLxConcDepS;
  CLxConcDepD = t.CLxConcDepD;
  CLxConcDepC0 = t.CLxConcDepC0;

  // Band loading, initial profile, speed schedule, debug flag.
  CLbBandLoading = t.CLbBandLoading;
  CLxBandWidth = t.CLxBandWidth;
  CLbBandComplement = t.CLbBandComplement;
  FreeInitialProfile();
  if (t.CLbInitialProfile) {
    CLnInitialProfile = t.CLnInitialProfile;
    CLpInitialProfileC = CopyDoubles(t.CLpInitialProfileC, t.CLnInitialProfile);
    CLpInitialProfileR = CopyDoubles(t.CLpInitialProfileR, t.CLnInitialProfile);
    CLbInitialProfile = true;
  }
  FreeSchedule();
  if (t.CLbSpeedSchedule && t.CLnScheduleSteps > 0) {
    const int n = t.CLnScheduleSteps;
    CLnScheduleSteps = n;
    CLpScheduleStart = CopyDoubles(t.CLpScheduleStart, n);
    CLpScheduleRampEnd = CopyDoubles(t.CLpScheduleRampEnd, n);
    CLpScheduleRpm = CopyDoubles(t.CLpScheduleRpm, n);
    CLpScheduleAccel = CopyDoubles(t.CLpScheduleAccel, n);
    CLbSpeedSchedule = true;
  }
  CLxPlateauRpm = t.CLxPlateauRpm;
  CLbDebug = t.CLbDebug;

  AllocSpeciesResult();
  if (CLbRadialConvolution && CLbOutputLoaded) {
    TestEquidistantRadii();
    PrepareConvolutionKernel();
  }
}
