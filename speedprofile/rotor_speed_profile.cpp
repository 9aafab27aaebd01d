#include "speedprofile/rotor_speed_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "numerics/nrutil.h"
#include "platform/core/error_box.h"
#include "platform/core/replacing_file.h"
#include "scandata/scan_header.h"

namespace {
constexpr int kFileNameChars = 260;
constexpr float kOverlapTolerance = 1e-3f;  // s
}

CRotorSpeedProfile::CRotorSpeedProfile() : szFileName(new char[kFileNameChars]) {
  std::strcpy(szFileName, "speedsteps.txt");
  szMessage[0] = '\0';
}

CRotorSpeedProfile::~CRotorSpeedProfile() {
  Clear();
  delete[] szFileName;
}

void CRotorSpeedProfile::Clear() {
  if (nSteps > 0) {
    free_vector(pStartTime, 1, nSteps);
    free_vector(pSpeed, 1, nSteps);
    free_vector(pAcceleration, 1, nSteps);
  }
  pStartTime = pSpeed = pAcceleration = nullptr;
  nSteps = 0;
  bValid = false;
}

bool CRotorSpeedProfile::SetSteps(int n, const float* startTimes, const float* speeds,
                                  const float* accelerations) {
  Clear();
  if (n <= 0 || !startTimes || !speeds || !accelerations) return bValid;
  pStartTime = vector(1, n);
  pSpeed = vector(1, n);
  pAcceleration = vector(1, n);
  if (!pStartTime || !pSpeed || !pAcceleration) {
    free_vector(pStartTime, 1, n);
    free_vector(pSpeed, 1, n);
    free_vector(pAcceleration, 1, n);
    pStartTime = pSpeed = pAcceleration = nullptr;
    return bValid;
  }
  nSteps = n;
  for (int i = 1; i <= n; ++i) {
    pStartTime[i] = startTimes[i];
    pSpeed[i] = speeds[i];
    pAcceleration[i] = accelerations[i];
  }
  bValid = n > 1;
  return bValid;
}

void CRotorSpeedProfile::CopyFrom(const CRotorSpeedProfile& other) {
  if (&other == this) return;
  SetSteps(other.nSteps, other.pStartTime, other.pSpeed, other.pAcceleration);
  bValid = other.bValid;
  nScheduleMode = other.nScheduleMode;
  std::strncpy(szFileName, other.szFileName, kFileNameChars - 1);
  szFileName[kFileNameChars - 1] = '\0';
}

float CRotorSpeedProfile::GetFinalSpeed() const { return nSteps > 0 ? pSpeed[nSteps] : 0.0f; }

bool CRotorSpeedProfile::WriteFile(const char* path) {
  const std::string name = path ? path : "";
  std::snprintf(szFileName, kFileNameChars, "%s", name.c_str());
  path = name.c_str();
  platform::ReplacingFile out(path);
  if (!out) {
    ErrorBox((std::string("Attention: could not open ") + path).c_str(), 0);
    return false;
  }
  for (int i = 1; i <= nSteps; ++i)
    std::fprintf(out.get(), "%f\t%f\t%f\n", static_cast<double>(pStartTime[i]),
                 static_cast<double>(pSpeed[i]), static_cast<double>(pAcceleration[i]));
  if (!out.Commit()) {
    ErrorBox((std::string("Attention: could not write ") + path).c_str(), 0);
    return false;
  }
  return true;
}

bool CRotorSpeedProfile::CorrectRotorStretch(double a, double b, const char* path) {
  for (int i = 1; i <= nSteps; ++i) {
    const double w = pSpeed[i];
    const double shifted = a - b * w * w * 1e-6;
    if (shifted > 0) pSpeed[i] = static_cast<float>(std::floor(w * std::sqrt(a / shifted)));
  }
  return WriteFile(path);
}

namespace {

void ShowProfileMessage(const char* text) { ErrorBox(text, 0); }

// Duration of step i's acceleration phase, s: from the previous step's speed (0 before step 1).
float RampDuration(const CRotorSpeedProfile& p, int i) {
  const float from = i > 1 ? p.pSpeed[i - 1] : 0.0f;
  return std::fabs((p.pSpeed[i] - from) / p.pAcceleration[i]);
}

}  // namespace

bool CRotorSpeedProfile::ReadFile(const char* path) {
  Clear();
  std::string name = path ? path : "";
  std::snprintf(szFileName, kFileNameChars, "%s", name.c_str());
  std::FILE* f = std::fopen(name.c_str(), "r");
  if (!f) {
    std::snprintf(szMessage, sizeof szMessage, "\n\aAttention: could not open %s", name.c_str());
    ShowProfileMessage(szMessage);
    return false;
  }
  // Lines counted as the file's writer and readers always did: an empty file counts as one line,
  // a line longer than the 100-character buffer as several.
  char line[100];
  int lines = 1;
  (void)std::fgets(line, sizeof line, f);
  while (std::fgets(line, sizeof line, f)) ++lines;
  pStartTime = vector(1, lines);
  pSpeed = vector(1, lines);
  pAcceleration = vector(1, lines);
  nSteps = lines;
  std::rewind(f);
  for (int i = 1; i <= lines; ++i) {
    float t = 0, w = 0, a = 0;
    if (std::fscanf(f, "%f %f %f", &t, &w, &a) != 3) break;
    pStartTime[i] = t;
    pSpeed[i] = w;
    pAcceleration[i] = a;
  }
  std::fclose(f);
  for (int i = 1; i <= nSteps; ++i) {
    if (pAcceleration[i] == 0.0f) {
      Clear();
      std::snprintf(szMessage, sizeof szMessage, "\n\aAttention: bad speedstep data in %s", name.c_str());
      ShowProfileMessage(szMessage);
      return false;
    }
  }
  FixAccelerationOverlap(true);
  bValid = nSteps > 1;
  return bValid;
}

bool CRotorSpeedProfile::Reload() {
  const std::string name = szFileName;
  return ReadFile(name.c_str());
}

bool CRotorSpeedProfile::FixAccelerationOverlap(bool bRepair) {
  if (nSteps < 2) return true;
  bool ok = true;
  for (int i = 1; i < nSteps; ++i) {
    const float d = RampDuration(*this, i);
    // A step moved to the end of a phase must pass the next check despite single-precision rounding.
    if (d > pStartTime[i + 1] - pStartTime[i] + kOverlapTolerance) {
      ok = false;
      if (bRepair) pStartTime[i + 1] = pStartTime[i] + d;
    }
  }
  if (!bRepair || ok) return ok;
  const std::string read = szFileName;
  if (FixAccelerationOverlap(false)) {
    const std::string fixed = read + "_fixed";
    WriteFile(fixed.c_str());
    std::snprintf(szMessage, sizeof szMessage, "ERROR: rotor speed profile %s fixed in %s", read.c_str(),
                  fixed.c_str());
    ShowProfileMessage(szMessage);
    return true;
  }
  std::snprintf(szMessage, sizeof szMessage, "ERROR: rotor speed profile %s could not be fixed", read.c_str());
  ShowProfileMessage(szMessage);
  return false;
}

bool CRotorSpeedProfile::CheckScans(int nScans, const ScanHeader* headers) {
  if (nSteps <= 0) return false;
  for (int k = 1; k <= nScans; ++k) {
    const double t = headers[k].dTime;
    const float om = headers[k].fRpm;
    if (nSteps == 1) {
      if (t <= pStartTime[1] + RampDuration(*this, 1)) return false;
      continue;
    }
    if (t <= pStartTime[1]) continue;
    int j = nSteps;
    for (int i = 1; i < nSteps; ++i) {
      if (t > pStartTime[i] && t <= pStartTime[i + 1]) {
        j = i;
        break;
      }
    }
    if (t < pStartTime[j] + RampDuration(*this, j)) {
      std::snprintf(szMessage, sizeof szMessage, "inconsistent file %d (t = %f, om = %f) with speed step %d", k, t,
                    static_cast<double>(om), j);
      ShowProfileMessage(szMessage);
      return false;
    }
    if (std::fabs(om - pSpeed[j]) >= 10.0f) return false;
  }
  return true;
}

bool HasRotorSpeedChange(int nScans, const ScanHeader* headers) {
  for (int k = 2; k <= nScans; ++k)
    if (std::fabs(headers[k].fRpm - headers[1].fRpm) >= 10.0f) return true;
  return false;
}

bool ClassifyRotorSpeedHistory(int nScans, const ScanHeader* headers, bool* bMixedSeries, bool* bRisingSteps) {
  if (!HasRotorSpeedChange(nScans, headers)) {
    *bMixedSeries = *bRisingSteps = false;
    return false;
  }
  *bRisingSteps = true;
  *bMixedSeries = false;
  std::vector<float> speeds{headers[1].fRpm};
  for (int k = 1; k <= nScans; ++k) {
    for (int l = 1; l <= nScans; ++l)
      if (headers[l].fRpm > headers[k].fRpm && headers[l].dTime < headers[k].dTime) *bRisingSteps = false;
    if (std::find(speeds.begin(), speeds.end(), headers[k].fRpm) == speeds.end()) speeds.push_back(headers[k].fRpm);
    if (headers[k].dTime > 36000.0 &&
        std::any_of(speeds.begin(), speeds.end(), [&](float s) { return s > headers[k].fRpm; }))
      *bMixedSeries = true;
  }
  if (speeds.size() < 2) *bRisingSteps = false;
  for (int k = 2; k <= nScans; ++k)
    if (headers[k].nCell != headers[1].nCell || std::fabs(headers[k].fWavelength - headers[1].fWavelength) > 10.0f)
      *bMixedSeries = true;
  return true;
}
