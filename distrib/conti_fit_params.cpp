/*
 * Translates between the model's global variables and the 1-based vector that a continuous fit
 * searches over. A fixed sequence of rows defines the layout: each row is in or out according to
 * the fit flags and the selected model, and those present take consecutive entries with no gaps.
 * Packing, unpacking and the derivative steps walk the rows in the same order with the same
 * presence test, so an entry keeps its meaning only while flags and model stay unchanged between
 * the calls. Packing also records where meniscus, bottom and zone entries landed, which the
 * initial steps rely on, so it has to run first. Unpacking puts values within bounds and rebuilds
 * the grid when an end of the solution column moved.
 */
#include "distrib/conti_fit_params.h"

#include <algorithm>
#include <cmath>

#include "distrib/globals.h"
#include "fit/globals.h"
#include "lamm/model_properties.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "scandata/globals.h"

namespace {

// Upper end of every walk over the rows; a row added to the switches without raising this would
// never be visited.
constexpr int kRows = 33;
// These must equal the case labels of the same rows in the switches below, since the positions of
// the entries are recorded by comparing against them.
constexpr int kMeniscusRow = 30, kBottomRow = 31, kZoneRow = 32;

// Whether a row is packed, for a model with the properties `model`.
bool Present(int row, ModelProperties model) {
  using P = ModelProperty;
  // Gates rows 12 to 18 together. The pbBufFit indices do not follow the row order: row 12 reads
  // flag 2, row 13 flag 0 and row 14 flag 1.
  const bool buffer = bBufferSedCorrection != 0;
  switch (row) {
    case 1:
      return bFloatVbar && bInhomogeneousSolvent;
    case 2:
      return bExcitationShadow && bFitShadowCone;
    case 3:
      return bTemporalSignalChange && bPhotophysicsExp && bFitPhotophysicsRate;
    case 4:
      return bTemporalSignalChange && bPhotophysicsExp && bFitPhotophysicsLimit;
    case 5:
      return bTemporalSignalChange && bLinearDrift && bFitLinearDrift;
    case 6:
      return bRadialConvolution && bFitConvolutionWidth;
    case 7:
      return bRadialMagGradient && bFitRadialMagGradient;
    case 8:
      return bNonlinearDetection && bFitNonlinearPower;
    case 9:
      return bJODepletion && bFitJOs;
    case 10:
      return bJODepletion && bFitJOD;
    case 11:
      return bJODepletion && bFitJOAmplitude;
    case 12:
      return buffer && pbBufFit[2] && !bConcentrationsByNNLS;
    case 13:
      return buffer && pbBufFit[0];
    case 14:
      return buffer && pbBufFit[1];
    case 15:
      return buffer && bBufMeniscusDiff && pbBufFit[3];
    case 16:
      return buffer && bBufMeniscusDiff && pbBufFit[4];
    case 17:
      return buffer && bBufRefDiffers && pbBufFit[5];
    case 18:
      return buffer && bBufRefDiffers && pbBufFit[6];
    case 19:
      return !model.Has(P::TwoDimensionalGrid) && bFitFrictionalRatio == 1;
    case 20:
      return bFitFf0Second == 1 && model.Has(P::FitsSecondFrictionalRatio);
    case 21:
      return bFitFloatingVbar == 1 && model.Has(P::FitsFloatingVbar);
    case 22:
      return bFitScalingKs == 1 && model.Has(P::FitsScalingLaw);
    case 23:
      return bFitScalingBs == 1 && model.Has(P::FitsScalingLaw);
    case 24:
      return bFitWlcPersistence == 1 && model.Has(P::FitsPersistenceLength);
    case 25:
      return bFitInvariantD == 1;
    case 26:
      return model.Has(P::FitsDiscreteNonideality) && bFitLog10Ks;
    case 27:
      return model.Has(P::FitsDiscreteNonideality) && bFitLog10Kd;
    case 28:
      return model.Has(P::DiscretePointFamily) && bFitDiscreteS == 1;
    case 29:
      return model.Has(P::DiscretePointFamily) && bFitDiscreteM == 1;
    case 30:
      // The pointer is tested before the index, so without a flag array rows 30 to 32 simply drop
      // out of the vector.
      return pbFitParams && pbFitParams[13];
    case 31:
      return pbFitParams && pbFitParams[14];
    case 32:
      // The band loading belongs to the experiment, not to one model: it stays among the
      // continuous models, and the kernels load a band exactly while it is set.
      return bZoneCentrifugation && pbFitParams && pbFitParams[23];
    case 33:
      return model.Has(P::FitsMobilityGridD) && bFitCvConstantD == 1;
    default:
      return false;
  }
}

// A model value below `low` becomes `to`, in the model.
template <typename T>
T Raised(T& value, double low, double to) {
  // The threshold and the replacement can differ: with low 0 and to 0.01, a value of -0.5 becomes
  // 0.01 while exactly 0 is left alone.
  if (value < low) value = static_cast<T>(to);
  return value;
}

// The model value of a present row after its packing clamp (which sets the model value too).
float PackValue(int row, ModelProperties model) {
  switch (row) {
    case 1:
      // The same flag picks the target variable in Unpack, so it must not change between packing
      // and unpacking.
      if (bApparentVbar) return Raised(xApparentVbar, 0, 0.01);
      return Raised(VBAR, 0, 0.01);
    case 2:
      return xShadowConeRadius;
    case 3:
      return xPhotophysicsRate;
    case 4:
      return xPhotophysicsLimit;
    case 5:
      return xLinearDriftRate;
    case 6:
      return xConvolutionWidth;
    case 7:
      return xRadialMagFactor;
    case 8:
      return xNonlinearPower;
    case 9:
      return xJOs;
    case 10:
      return xJOD;
    case 11:
      return xJOAmplitude;
    case 12:
      return static_cast<float>(xBufSignal);
    case 13:
      // One entry carries either the molar mass or D, depending on bFitMAndS. Only D is bounded
      // here; the lower bound of 10 on the mass is applied when the entry is unpacked.
      if (bFitMAndS) return static_cast<float>(xBufMb);
      return static_cast<float>(Raised(xBufD, 0.01, 0.01));
    case 14:
      return static_cast<float>(xBufS);
    case 15:
      return static_cast<float>(xBufMeniscusDiff);
    case 16:
      return static_cast<float>(Raised(xBufConcRatio, 0.0001, 0.0001));
    case 17:
      if (bFitMAndS) return static_cast<float>(xBufRefMb);
      return static_cast<float>(Raised(xBufRefD, 0, 0.01));
    case 18:
      return static_cast<float>(xBufRefS);
    case 19:
      return Raised(xFrictionalRatio, 0, 0.01);
    case 20:
      return Raised(xFf0Second, 0, 0.01);
    case 21:
      Raised(VBAR, 0.1, 0.1);
      // VBARRHO is a product of VBAR, so it is recomputed whether or not the line above raised
      // VBAR.
      VBARRHO = VBAR * fBufferDensity;
      return VBAR;
    case 22:
      return Raised(xScalingKs, 1e-8, 1e-8);
    case 23:
      return Raised(xScalingBs, 0.001, 0.001);
    case 24:
      return Raised(xWlcPersistenceLength, 0.1, 0.1);
    case 25:
      return Raised(xInvariantD, 0, 0.001);
    case 26:
      return xLog10Ks;
    case 27:
      return xLog10Kd;
    case 28:
      return xDiscreteS;
    case 29:
      if (model.Has(ModelProperty::DiscreteSpeciesByD)) return Raised(xDiscreteD, 0, 0.01);
      return Raised(xDiscreteM, 0, 0.01);
    case 30:
      // Rows 30 to 33 also copy the model value into its pFitParams slot. For meniscus and bottom,
      // those slots are what UnpackContiFitParams takes as the grid's ends when none are recorded
      // yet.
      return pFitParams[13] = Meniscus;
    case 31:
      return pFitParams[14] = Bottom;
    case 32:
      return pFitParams[23] = xZoneParam;
    case 33:
      return pFitParams[3] = xCvConstantD;
    default:
      return 0;
  }
}

// A vector entry below `low` becomes `to`, in the vector too (the rows marked "back").
float RaisedBack(float& entry, float low, float to) {
  if (entry < low) entry = to;
  return entry;
}
// The same for the model value only: the vector keeps the entry.
float RaisedHere(float entry, float low, float to) { return entry < low ? to : entry; }

// The buffer's molar mass or D from the magnitude of an entry, then the bounds of both.
void BufferMassOrD(float entry, double& mass, double& D) {
  (bFitMAndS ? mass : D) = std::fabs(entry);
  if (mass < 10) mass = 10;
  if (D > 1000) D = 1000;
  if (D < 0.01) D = 0.01;
}

// Applies one entry to the model and, where the row has one, to its pFitParams slot. Rows that use
// RaisedBack correct the caller's vector as well; rows that use RaisedHere or std::clamp leave the
// entry as proposed, so vector and model can then differ. For example, an entry of 1.7 in row 2
// sets the model to 1.0 and stays 1.7 in the vector.
void Unpack(int row, float& v, ModelProperties model) {
  switch (row) {
    case 1:
      RaisedBack(v, 0, 0);
      if (bApparentVbar) {
        xApparentVbar = v;
      } else {
        VBAR = v;
        VBARRHO = VBAR * STANDARDDENSITY;
      }
      break;
    case 2:
      xShadowConeRadius = std::clamp(v, 0.01f, 1.0f);
      break;
    case 3:
      xPhotophysicsRate = RaisedBack(v, 0, 0);
      break;
    case 4:
      xPhotophysicsLimit = RaisedBack(v, 0, 0);
      break;
    case 5:
      xLinearDriftRate = v;
      break;
    case 6:
      xConvolutionWidth = v;
      break;
    case 7:
      xRadialMagFactor = std::clamp(v, 0.5f, 2.0f);
      break;
    case 8:
      xNonlinearPower = v;
      break;
    case 9:
      xJOs = RaisedHere(v, 0, 0.01f);
      break;
    case 10:
      xJOD = RaisedHere(v, 0, 0.01f);
      break;
    case 11:
      xJOAmplitude = RaisedHere(v, 0, 0);
      break;
    case 12:
      xBufSignal = RaisedHere(v, 0, 0);
      break;
    case 13:
      BufferMassOrD(v, xBufMb, xBufD);
      break;
    case 14:
      xBufS = v;
      break;
    case 15:
      xBufMeniscusDiff = v;
      break;
    case 16:
      xBufConcRatio = RaisedHere(v, 0.0001f, 0.0001f);
      break;
    case 17:
      BufferMassOrD(v, xBufRefMb, xBufRefD);
      break;
    case 18:
      xBufRefS = v;
      break;
    case 19:
      // Slot 11 is shared by rows 19, 21, 22, 24 and 25, whose meaning depends on the kind of
      // model. Rows are applied in ascending order, so if several were present the last one's
      // value would remain.
      pFitParams[11] = xFrictionalRatio = RaisedBack(v, 0, 0);
      break;
    case 20:
      pFitParams[10] = xFf0Second = RaisedBack(v, 0, 0);
      break;
    case 21:
      pFitParams[11] = VBAR = RaisedBack(v, 0.1f, 0.1f);
      VBARRHO = VBAR * fBufferDensity;
      break;
    case 22:
      pFitParams[11] = xScalingKs = RaisedBack(v, 1e-8f, 1e-8f);
      break;
    case 23:
      pFitParams[18] = xScalingBs = RaisedBack(v, 0.001f, 0.001f);
      break;
    case 24:
      pFitParams[11] = xWlcPersistenceLength = RaisedBack(v, 0.1f, 0.1f);
      break;
    case 25:
      pFitParams[11] = xInvariantD = RaisedBack(v, 0, 0);
      break;
    case 26:
      pFitParams[20] = xLog10Ks = v;
      break;
    case 27:
      pFitParams[21] = xLog10Kd = v;
      break;
    case 28:
      xDiscreteS = v;
      // Models that keep the discrete species in the component extras need the value in both
      // pCompExtra and slot 17; the others read it from slot 6.
      if (model.Has(ModelProperty::DiscreteSpeciesInComponentExtras)) {
        pCompExtra[2] = pFitParams[17] = v;
      } else {
        pFitParams[6] = v;
      }
      break;
    case 29:
      RaisedBack(v, 0, 0.001f);
      // Tested before the component extras, so a model with both properties gets D in slot 10 and
      // its pCompExtra[1] is not touched by this row.
      if (model.Has(ModelProperty::DiscreteSpeciesByD)) {
        pFitParams[10] = xDiscreteD = v;
      } else if (model.Has(ModelProperty::DiscreteSpeciesInComponentExtras)) {
        pCompExtra[1] = pFitParams[16] = xDiscreteM = v;
      } else {
        pFitParams[10] = xDiscreteM = v;
      }
      break;
    case 30:
      // std::clamp requires its lower bound not to exceed the upper one. Taking the larger of the
      // two limits as the upper bound keeps the call defined when the limits are crossed, and the
      // meniscus then lands on MINMENISCUS.
      Meniscus = pFitParams[13] = std::clamp(v, MINMENISCUS, std::max(MINMENISCUS, MAXMENISCUS));
      break;
    case 31:
      Bottom = pFitParams[14] = std::clamp(v, MINBOTTOM, std::max(MINBOTTOM, MAXBOTTOM));
      break;
    case 32:
      xZoneParam = pFitParams[23] = RaisedHere(v, 0, 0);
      break;
    case 33:
      xCvConstantD = pFitParams[3] = RaisedHere(v, 0, 0);
      break;
    default:
      break;
  }
}

// The pair stored for one entry in the Marquardt-Levenberg arrays pMLDerivFactor and
// pMLDerivDelta.
struct Derivative {
  float factor, step;
};

// Row 21 joins the first group because it packs VBAR, as row 1 can, and so gets the same fine
// values.
Derivative DerivativeOf(int row) {
  if (row <= 11 || row == 21) return {1.0001f, 0.0001f};
  switch (row) {
    case 13:
    case 17:
      // The step follows what the entry holds: 10 for a molar mass, 0.1 for D.
      return bFitMAndS ? Derivative{1.01f, 10.0f} : Derivative{1.01f, 0.1f};
    case 15:
    case 30:
    case 31:
    case 32:
      return {1.0001f, 0.001f};
    case 16:
    case 24:
    case 25:
    case 27:
    case 29:
    case 33:
      return {1.01f, 0.01f};
    case 22:
      return {1.01f, 1e-6f};
    case 23:
      return {1.01f, 0.0001f};
    default:
      return {1.001f, 0.001f};  // 12, 14, 18, 19, 20, 26, 28
  }
}

}  // namespace

// Returns the number of present rows, even when it exceeds capacity; entries beyond capacity are
// not written, and their packing clamps are not applied to the model either. A null vector
// therefore just counts. Entry 0 is never written, so a vector of capacity n needs n + 1 floats.
int PackContiFitParams(int capacity, float* vector) {
  // Zero means absent. Without this reset, a position from an earlier model or flag setting would
  // give some other parameter the meniscus, bottom or zone step.
  nContiMeniscusIndex = nContiBottomIndex = nContiZoneIndex = 0;
  const ModelProperties model = SelectedModelProperties();
  int k = 0;
  for (int row = 1; row <= kRows; ++row) {
    if (!Present(row, model)) continue;
    ++k;
    if (row == kMeniscusRow) nContiMeniscusIndex = k;
    if (row == kBottomRow) nContiBottomIndex = k;
    if (row == kZoneRow) nContiZoneIndex = k;
    if (vector && k <= capacity) vector[k] = PackValue(row, model);
  }
  return k;
}

// The vector is not bounds-checked: it must hold an entry for every row present now, as counted by
// PackContiFitParams.
void UnpackContiFitParams(float* vector) {
  if (!vector || !pFitParams) return;
  // Zero stands for no recorded grid. The old ends have to be read before the rows are applied,
  // because rows 30 and 31 overwrite these slots. With slot 13 at 6.00 and an entry of 6.01 within
  // its limits, the comparison below sees the move; read afterwards, both would be 6.01 and the
  // grid would stay as it was.
  if (xContiGridMeniscus == 0) xContiGridMeniscus = pFitParams[13];
  if (xContiGridBottom == 0) xContiGridBottom = pFitParams[14];
  const ModelProperties model = SelectedModelProperties();
  int k = 0;
  for (int row = 1; row <= kRows; ++row)
    if (Present(row, model)) Unpack(row, vector[++k], model);
  // An exact comparison, so the smallest shift of either end rebuilds the grid, while steps in the
  // other parameters leave it alone.
  if (Meniscus != xContiGridMeniscus || Bottom != xContiGridBottom) {
    BuildLammGrid();
    xContiGridMeniscus = Meniscus;
    xContiGridBottom = Bottom;
  }
}

// Positions count from 1, so an absent row's index of 0 matches none of them. The indices are
// those of the latest PackContiFitParams call.
float ContiFitInitialStep(int position) {
  if (position == nContiMeniscusIndex || position == nContiBottomIndex) return 0.01f;
  if (position == nContiZoneIndex) return 0.1f;
  return 1.0f;
}

void FillContiDerivativeSteps(int n) {
  if (!MarquardtRun().pMLDerivFactor || !MarquardtRun().pMLDerivDelta) return;
  const ModelProperties model = SelectedModelProperties();
  int k = 0;
  // Stops after n entries, so the arrays need room for indices 1 to n even if more rows are
  // present.
  for (int row = 1; row <= kRows && k < n; ++row) {
    if (!Present(row, model)) continue;
    const Derivative d = DerivativeOf(row);
    ++k;
    MarquardtRun().pMLDerivFactor[k] = d.factor;
    MarquardtRun().pMLDerivDelta[k] = d.step;
  }
}
