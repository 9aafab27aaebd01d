#include "lamm/lamm_options.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "lamm/globals.h"
#include "numerics/cvector.h"
#include "scandata/globals.h"

namespace {

LammOptionsModel gModel;

void Log(const LammDebugLog& log, const char* text) {
  if (log) log(text);
}

// Flags are stored as 1 or 0 and count as set only when stored as exactly 1.
std::uint8_t FlagFromFile(float value) { return value == 1.0f ? 1 : 0; }

// The integer part of a stored number, kept inside the range of int.
int IntFromFile(float value) {
  if (!(value > static_cast<float>(INT_MIN))) return value < 0 ? INT_MIN : 0;  // also NaN
  if (value >= static_cast<float>(INT_MAX)) return INT_MAX;
  return static_cast<int>(value);
}

}  // namespace

bool SaveLammEqParameterPreferences(const std::string& path, const LammDebugLog& log) {
  Log(log, "\nEnter SaveLammEqParameterPreferences");
  const float values[kLammOptionsFileEntries] = {
      xAutoAlgorithmThreshold,
      bShutOffBackDiffusion ? 1.0f : 0.0f,
      static_cast<float>(xBackDiffusionThreshold),
      bAutoGridSize ? 1.0f : 0.0f,
      static_cast<float>(nGridSize),
      xMaxDcPerC,
      static_cast<float>(nGridUpperLimit),
      static_cast<float>(nGridLowerLimit),
      bTimesFromW2t ? 1.0f : 0.0f,
      bAutoFEAlgorithm ? 1.0f : 0.0f,
      bFixedDt ? 1.0f : 0.0f,
      bClaverieAlgorithm ? 1.0f : 0.0f,
      bMovingHatAlgorithm ? 1.0f : 0.0f,
      bAutoSGrid ? 1.0f : 0.0f,
      static_cast<float>(xAutoSGridValue),
      xFitTolerance,
      static_cast<float>(xFixedDt),
      xGridOptimizeLevel,
      bOptimizeGridSpacing ? 1.0f : 0.0f,
      bExperimentalInitialDistribution ? 1.0f : 0.0f,
      bTruncateGrid ? 1.0f : 0.0f,
      static_cast<float>(std::log10(xTruncateThreshold)),
      bSimulateTimeResolution ? 1.0f : 0.0f,
      bSimulateRadialResolution ? 1.0f : 0.0f,
      xScannerSpeed,
      xRadialConvolutionRange,
      bCheckRotorAcceleration ? 1.0f : 0.0f,
      0.0f,
      0.0f,
      0.0f,
      0.0f,
  };
  CVector file;
  for (float v : values) file.Append(v);
  const bool written = file.WriteToFile(path.c_str()) == 1;
  Log(log, " --> done.");
  return written;
}

bool ReadLammEqParameterPreferences(const std::string& path, const LammDebugLog& log) {
  Log(log, "\nEnter ReadLammEqParameterPreferences");
  // A missing file is the normal first start: no message, the start values stay.
  if (FILE* probe = std::fopen(path.c_str(), "r"))
    std::fclose(probe);
  else
    return false;
  CVector file;
  file.ReadFromFile(path.c_str());
  if (file.count < static_cast<std::uint32_t>(kLammOptionsFileMinimum)) return false;
  const float* v = file.data;
  xAutoAlgorithmThreshold = v[0];
  bShutOffBackDiffusion = v[1] > 0.0f ? 1 : 0;
  xBackDiffusionThreshold = v[2];
  bAutoGridSize = FlagFromFile(v[3]);
  nGridSize = IntFromFile(v[4]);
  xMaxDcPerC = v[5];
  nGridUpperLimit = IntFromFile(v[6]);
  nGridLowerLimit = IntFromFile(v[7]);
  bTimesFromW2t = FlagFromFile(v[8]);
  bRampOmega = bTimesFromW2t ? 0 : 1;
  bAutoFEAlgorithm = FlagFromFile(v[9]);
  bFixedDt = FlagFromFile(v[10]);
  bClaverieAlgorithm = FlagFromFile(v[11]);
  bMovingHatAlgorithm = FlagFromFile(v[12]);
  bAutoSGrid = FlagFromFile(v[13]);
  xAutoSGridValue = v[14];
  xFitTolerance = v[15];
  xFixedDt = v[16];
  xGridOptimizeLevel = v[17];
  bOptimizeGridSpacing = FlagFromFile(v[18]);
  bExperimentalInitialDistribution = FlagFromFile(v[19]);
  bTruncateGrid = FlagFromFile(v[20]);
  xTruncateThreshold = std::pow(10.0, static_cast<double>(v[21]));
  bSimulateTimeResolution = FlagFromFile(v[22]);
  bSimulateRadialResolution = FlagFromFile(v[23]);
  xScannerSpeed = v[24];
  xRadialConvolutionRange = v[25];
  bCheckRotorAcceleration = FlagFromFile(v[26]);
  Log(log, " --> done.");
  return true;
}

LammOptionsModel SetLammOptionsModel(LammOptionsModel model) {
  LammOptionsModel previous = std::move(gModel);
  gModel = std::move(model);
  return previous;
}

const LammOptionsModel& GetLammOptionsModel() { return gModel; }

double AnalysisTimeFromW2t(double w2t, float rpm) {
  if (!(rpm > 0.0f)) return -1.0;
  const double omega = static_cast<double>(rpm) * std::numbers::pi / 30.0;
  return w2t / (omega * omega);
}

void ApplyW2tScanTimes() {
  if (bElectrophoresisData || bDLSData || !pScanHeaders) return;
  for (int i = 1; i <= nScans; ++i) {
    // A header without a speed would give an infinite time; such a scan keeps the one it has.
    const double t = AnalysisTimeFromW2t(pScanHeaders[i].dW2t, pScanHeaders[i].fRpm);
    if (t >= 0.0) pScanHeaders[i].dTime = t;
  }
}

void ApplyRecordedScanTimes() {
  if (bElectrophoresisData || bDLSData || !pScanHeaders) return;
  for (int i = 1; i <= nScans; ++i) pScanHeaders[i].dTime = pScanHeaders[i].dRecordedTime;
}

void RestoreRecordedScanTimes() {
  if (!bTimesFromW2t) return;
  bTimesFromW2t = 0;
  ApplyRecordedScanTimes();
}

void ClearRotorRampOption() { bRampOmega = 0; }

void SetScanTimesFromW2t() {
  ClearRotorRampOption();
  bTimesFromW2t = 1;
  ApplyW2tScanTimes();
}
