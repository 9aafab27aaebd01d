/*
 * Maps the parameters that float in the current fit to one dense vector, counted from 1, and back.
 * The correction and signal terms come first in the order of Row, then the flagged entries of the
 * fit vector. Each function walks that order again and asks Floats which rows are present, so
 * model switches and fit flags must not change between packing a vector and reading it back. The
 * ways back differ in strictness: applying a vertex makes few corrections, while unpacking also
 * enforces the bounds.
 */
#include "fit/floating_parameters.h"

#include <algorithm>
#include <cmath>

#include "fit/globals.h"
#include "fit/marquardt_levenberg.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"

namespace {

// The order is the layout of the packed vector, so moving a row moves its coordinate. A new row
// goes before kRows, which must equal the last one, and needs cases in Floats, Get and Set.
enum Row {
  kVbar = 1,
  kExcitationCone,
  kBleachRate,
  kBleachLimit,
  kDriftRate,
  kConvolutionWidth,
  kRadialMagFactor,
  kNonlinearCoeff,
  kJOs,
  kJOD,
  kJOAmp,
  kJOLogKs,
  kBufSignal,
  kBufMOrD,
  kBufS,
  kBufMeniscusDiff,
  kBufConcRatio,
  kBufRefMOrD,
  kBufRefS,
  kRows = kBufRefS
};

// A row needs both its model switch and its fit flag. A flag left set while the model is off takes
// no coordinate.
bool Floats(int row) {
  const bool buffer = bBufferSedCorrection != 0;
  switch (row) {
    case kVbar:
      return bFloatVbar && bInhomogeneousSolvent;
    case kExcitationCone:
      return bExcitationShadow && bFitShadowCone;
    case kBleachRate:
      return bTemporalSignalChange && bPhotophysicsExp && bFitPhotophysicsRate;
    case kBleachLimit:
      return bTemporalSignalChange && bPhotophysicsExp && bFitPhotophysicsLimit;
    case kDriftRate:
      return bTemporalSignalChange && bLinearDrift && bFitLinearDrift;
    case kConvolutionWidth:
      return bRadialConvolution && bFitConvolutionWidth;
    case kRadialMagFactor:
      return bRadialMagGradient && bFitRadialMagGradient;
    case kNonlinearCoeff:
      return bNonlinearDetection && bFitNonlinearPower;
    case kJOs:
      return bJODepletion && bFitJOs;
    case kJOD:
      return bJODepletion && bFitJOD;
    case kJOAmp:
      return bJODepletion && bFitJOAmplitude;
    case kJOLogKs:
      return bJODepletion && bFitJOks;
    case kBufSignal:
      // When the concentrations come from NNLS the buffer signal takes no coordinate, whatever its
      // flag says.
      return buffer && pbBufFit[2] && !bConcentrationsByNNLS;
    case kBufMOrD:
      return buffer && pbBufFit[0];
    case kBufS:
      return buffer && pbBufFit[1];
    case kBufMeniscusDiff:
      return buffer && bBufMeniscusDiff && pbBufFit[3];
    case kBufConcRatio:
      return buffer && bBufMeniscusDiff && pbBufFit[4];
    case kBufRefMOrD:
      return buffer && bBufRefDiffers && pbBufFit[5];
    case kBufRefS:
      return buffer && bBufRefDiffers && pbBufFit[6];
    default:
      return false;
  }
}

double Get(int row) {
  switch (row) {
    case kVbar:
      return bApparentVbar ? xApparentVbar : VBAR;
    case kExcitationCone:
      return xShadowConeRadius;
    case kBleachRate:
      return xPhotophysicsRate;
    case kBleachLimit:
      return xPhotophysicsLimit;
    case kDriftRate:
      return xLinearDriftRate;
    case kConvolutionWidth:
      return xConvolutionWidth;
    case kRadialMagFactor:
      return xRadialMagFactor;
    case kNonlinearCoeff:
      return xNonlinearPower;
    case kJOs:
      return xJOs;
    case kJOD:
      return xJOD;
    case kJOAmp:
      return xJOAmplitude;
    case kJOLogKs:
      return xJOLogKs;
    case kBufSignal:
      return xBufSignal;
    case kBufMOrD:
      return bFitMAndS ? xBufMb : xBufD;
    case kBufS:
      return xBufS;
    case kBufMeniscusDiff:
      return xBufMeniscusDiff;
    case kBufConcRatio:
      return xBufConcRatio;
    case kBufRefMOrD:
      return bFitMAndS ? xBufRefMb : xBufRefD;
    case kBufRefS:
      return xBufRefS;
    default:
      return 0;
  }
}

void SetVbar(float v) {
  if (bApparentVbar) {
    xApparentVbar = v;
  } else {
    VBAR = v;
    // VBARRHO is derived from VBAR and must follow each change. The apparent vbar does not enter
    // it.
    VBARRHO = VBAR * fBufferDensity;
  }
}

void Set(int row, float v) {
  switch (row) {
    case kVbar:
      SetVbar(v);
      break;
    case kExcitationCone:
      xShadowConeRadius = v;
      break;
    case kBleachRate:
      xPhotophysicsRate = v;
      break;
    case kBleachLimit:
      xPhotophysicsLimit = v;
      break;
    case kDriftRate:
      xLinearDriftRate = v;
      break;
    case kConvolutionWidth:
      xConvolutionWidth = v;
      break;
    case kRadialMagFactor:
      xRadialMagFactor = v;
      break;
    case kNonlinearCoeff:
      xNonlinearPower = v;
      break;
    case kJOs:
      xJOs = v;
      break;
    case kJOD:
      xJOD = v;
      break;
    case kJOAmp:
      xJOAmplitude = v;
      break;
    case kJOLogKs:
      xJOLogKs = v;
      break;
    case kBufSignal:
      xBufSignal = v;
      break;
    case kBufMOrD:
      (bFitMAndS ? xBufMb : xBufD) = v;
      break;
    case kBufS:
      xBufS = v;
      break;
    case kBufMeniscusDiff:
      xBufMeniscusDiff = v;
      break;
    case kBufConcRatio:
      xBufConcRatio = v;
      break;
    case kBufRefMOrD:
      (bFitMAndS ? xBufRefMb : xBufRefD) = v;
      break;
    case kBufRefS:
      xBufRefS = v;
      break;
    default:
      break;
  }
}

// The corrections that every assignment of a vertex makes: the bleach terms cannot be negative
// (the vertex keeps the corrected value), the buffers' M or D are magnitudes.
float Corrected(int row, float& coordinate) {
  // The coordinate is a reference, so a bleach term of -0.2 becomes 0 in the caller's vertex too.
  // For the buffers' M or D the vertex keeps its sign: -3 stays in the vector while 3 is used.
  if ((row == kBleachRate || row == kBleachLimit) && coordinate < 0) coordinate = 0;
  if (row == kBufMOrD || row == kBufRefMOrD) return std::fabs(coordinate);
  return coordinate;
}

// Packing clamps: they act only when the coordinate is written.
float PackedValue(int row) {
  // Each clamp also writes the global, so the packed vector and the globals start from the same
  // value: a vbar of -0.2 becomes 0.01 in both.
  double v = Get(row);
  if (row == kVbar && v < 0) {
    v = 0.01;
    SetVbar(0.01f);
  }
  if (row == kBufMOrD && !bFitMAndS && xBufD < 0.01) v = xBufD = 0.01;
  if (row == kBufConcRatio && xBufConcRatio < 0.0001) v = xBufConcRatio = 0.0001;
  if (row == kBufRefMOrD && !bFitMAndS && xBufRefD < 0) v = xBufRefD = 0.01;
  return static_cast<float>(v);
}

// Vbar and the bleach terms are corrected in the vector as well. The bounds of the other rows act
// on the globals alone: a convolution width of 1.7 sets the global to 1.0 and leaves 1.7 in the
// vector.
void UnpackRow(int row, float& c) {
  switch (row) {
    case kVbar:
      if (c < 0) c = 0;
      SetVbar(c);
      return;
    case kExcitationCone:
      xShadowConeRadius = std::clamp(c, 0.01f, 1.0f);
      return;
    case kBleachRate:
    case kBleachLimit:
      if (c < 0) c = 0;
      Set(row, c);
      return;
    case kConvolutionWidth:
      xConvolutionWidth = std::clamp(c, 0.01f, 1.0f);
      return;
    case kRadialMagFactor:
      xRadialMagFactor = std::clamp(c, 0.5f, 2.0f);
      return;
    case kBufSignal:
      xBufSignal = c < 0 ? 0 : c;
      return;
    case kBufMOrD:
      Set(row, std::fabs(c));
      // Both M and D are bounded whichever of them is fitted, so the one not in use can change
      // here too.
      if (xBufMb < 10) xBufMb = 10;
      if (xBufD > 1000) xBufD = 1000;
      if (xBufD <= 0.01) xBufD = 0.01;
      return;
    case kBufConcRatio:
      xBufConcRatio = c <= 0.0001f ? 0.0001 : c;
      return;
    case kBufRefMOrD:
      Set(row, std::fabs(c));
      if (xBufRefMb < 10) xBufRefMb = 10;
      if (xBufRefD > 1000) xBufRefD = 1000;
      if (xBufRefD < 0.01) xBufRefD = 0.01;
      return;
    default:
      Set(row, c);
      return;
  }
}

}  // namespace

namespace {

// Coordinates go to v[1] up to v[capacity]; v[0] is not touched, so the array needs capacity + 1
// elements. Counting goes on past the capacity: with room for 3 and 5 floating, three are written
// and 5 is returned. A null v only counts.
int Pack(int capacity, float* v, bool clamped) {
  int k = 0;
  for (int row = 1; row <= kRows; ++row) {
    if (!Floats(row)) continue;
    ++k;
    // PackedValue may change globals, so it runs only for a coordinate that is really written; a
    // counting call changes nothing.
    if (v && k <= capacity) v[k] = clamped ? PackedValue(row) : static_cast<float>(Get(row));
  }
  if (pFitParams && pbFitParams)
    for (int j = 1; j <= nFitParams; ++j) {
      if (!pbFitParams[j]) continue;
      ++k;
      if (v && k <= capacity) v[k] = pFitParams[j];
    }
  return k;
}

}  // namespace

int PackFloatingParameters(int capacity, float* v) { return Pack(capacity, v, true); }
int ReadFloatingParameters(int capacity, float* v) { return Pack(capacity, v, false); }

// Takes no length: v must hold as many coordinates as packing counts under the current flags.
void UnpackFloatingParameters(float* v) {
  if (!v) return;
  int k = 0;
  for (int row = 1; row <= kRows; ++row)
    if (Floats(row)) UnpackRow(row, v[++k]);
  if (pFitParams && pbFitParams)
    for (int j = 1; j <= nFitParams; ++j)
      if (pbFitParams[j]) pFitParams[j] = v[++k];
}

void ApplyFloatingVertex(float* v, int n) {
  if (!v) return;
  // A negative n stands for the full count. A smaller n applies only the leading coordinates and
  // leaves the other parameters as they are.
  if (n < 0) n = PackFloatingParameters(0, nullptr);
  int k = 0;
  for (int row = 1; row <= kRows && k < n; ++row)
    if (Floats(row)) {
      float& c = v[++k];
      Set(row, Corrected(row, c));
    }
  if (pFitParams && pbFitParams)
    for (int j = 1; j <= nFitParams && k < n; ++j)
      if (pbFitParams[j]) pFitParams[j] = v[++k];
}

// Takes only the rows and returns how many it used, so the coordinates of the fit vector begin one
// after the result.
int TakeExtraParametersForEvaluation(float* v, int n) {
  int k = 0;
  for (int row = 1; row <= kRows && k < n; ++row) {
    if (!Floats(row)) continue;
    float& c = v[++k];
    float value = Corrected(row, c);
    // The lower bound is looser than at unpacking: 0.005 is evaluated as it is but becomes 0.01 in
    // UnpackRow. The vertex keeps its own value.
    if (row == kConvolutionWidth) value = value > 1 ? 1.0f : (value <= 0.001f ? 0.001f : value);
    Set(row, value);
  }
  return k;
}

// Walks the rows in packing order, so that step k belongs to coordinate k.
void FillDerivativeSteps(int n) {
  if (!MarquardtRun().pMLDerivFactor || !MarquardtRun().pMLDerivDelta) return;
  struct Step {
    float factor, delta;
  };
  auto rowStep = [](int row) -> Step {
    switch (row) {
      case kVbar:
      case kRadialMagFactor:
      case kNonlinearCoeff:
      case kJOs:
      case kJOD:
      case kJOAmp:
      case kJOLogKs:
        return {1.0001f, 0.0001f};
      case kBufMOrD:
      case kBufRefMOrD:
        // The row holds either M or D, so the absolute step depends on which is fitted: 10 for M,
        // 0.1 for D.
        return {1.01f, bFitMAndS ? 10.0f : 0.1f};
      case kBufMeniscusDiff:
        return {1.0001f, 0.001f};
      case kBufConcRatio:
        return {1.01f, 0.01f};
      default:  // fluorescence terms, convolution, buffer signal and s
        return {1.001f, 0.001f};
    }
  };
  int k = 0;
  for (int row = 1; row <= kRows && k < n; ++row)
    if (Floats(row)) {
      const Step step = rowStep(row);
      ++k;
      MarquardtRun().pMLDerivFactor[k] = step.factor;
      MarquardtRun().pMLDerivDelta[k] = step.delta;
    }
  // What remains up to n are entries of the fit vector, which share the default steps.
  for (; k < n;) {
    ++k;
    MarquardtRun().pMLDerivFactor[k] = static_cast<float>(xMLDefaultDerivFactor);
    MarquardtRun().pMLDerivDelta[k] = static_cast<float>(xMLDefaultDerivDelta);
  }
}

int PackedPositionOfEntry(int e) {
  // Positions start at 1, so 0 can mean that the entry does not float or does not exist.
  if (!pbFitParams || e < 1 || e > nFitParams || !pbFitParams[e]) return 0;
  int k = 0;
  for (int row = 1; row <= kRows; ++row)
    if (Floats(row)) ++k;
  // Adds the flagged entries up to and including e to the floating rows. With 2 rows floating and
  // entries 1, 5 and 13 flagged, entry 5 is at position 4 and entry 13 at 5.
  for (int j = 1; j <= e; ++j)
    if (pbFitParams[j]) ++k;
  return k;
}
