/*
 * Keeps a rotor's speed steps (start time, speed, acceleration) in 1-based arrays of nSteps
 * entries and moves them to and from a text file with one step per line. SetSteps and ReadFile
 * both drop the old steps first; ReadFile also pushes apart steps whose acceleration phase runs
 * into the next step. A single step is kept but reported as not valid, so a caller that accepts
 * one has to test nSteps. ReadFile and WriteFile also record the file name, from which Reload
 * reads again. The remaining functions hold scan headers against the steps, or judge a speed
 * change from the headers alone.
 */
#include "speedprofile/rotor_speed_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "numerics/nrutil.h"
#include "platform/core/error_box.h"
#include "platform/core/file_reading.h"
#include "platform/core/replacing_file.h"
#include "scandata/scan_header.h"

namespace {
constexpr std::size_t kFileNameChars = 260;  // the least the name buffer holds
constexpr float kOverlapTolerance = 1e-3f;   // s

// A step the profile can hold: finite numbers and an acceleration to divide by.
bool UsableStep(float t, float w, float a) {
  return std::isfinite(t) && std::isfinite(w) && std::isfinite(a) && a != 0.0f;
}

}  // namespace

CRotorSpeedProfile::CRotorSpeedProfile() : szFileName(new char[kFileNameChars]) {
  std::strcpy(szFileName, "speedsteps.txt");
}

void CRotorSpeedProfile::SetFileName(const std::string& path) {
  // The name may be this profile's own; it is copied before the buffer changes.  Every buffer
  // holds kFileNameChars at least, so only a longer name needs a new one.
  const std::string name = path;
  // The extra character is the terminator: 259 characters still fit the first buffer, 260 do not.
  if (name.size() + 1 > kFileNameChars) {
    char* grown = new char[name.size() + 1];
    delete[] szFileName;
    szFileName = grown;
  }
  std::memcpy(szFileName, name.c_str(), name.size() + 1);
}

CRotorSpeedProfile::~CRotorSpeedProfile() {
  Clear();
  delete[] szFileName;
}

// The arrays must be freed with the bounds they were allocated with, so nSteps has to match the
// allocation whenever this runs. The file name and schedule mode survive. A second call finds
// nSteps 0 and frees nothing.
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

// The inputs are 1-based, element 0 is ignored. They must not be this profile's own arrays,
// because Clear frees those before anything is copied. One unusable step refuses the whole set and
// leaves the profile empty. The result is false for a single step too, although that step is
// stored.
bool CRotorSpeedProfile::SetSteps(int n, const float* startTimes, const float* speeds,
                                  const float* accelerations) {
  Clear();
  if (n <= 0 || !startTimes || !speeds || !accelerations) return bValid;
  for (int i = 1; i <= n; ++i)
    if (!UsableStep(startTimes[i], speeds[i], accelerations[i])) return bValid;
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
  SetFileName(other.szFileName);
}

float CRotorSpeedProfile::GetFinalSpeed() const { return nSteps > 0 ? pSpeed[nSteps] : 0.0f; }

// The name is taken over before the file is opened, so it changes even when writing fails.
bool CRotorSpeedProfile::WriteFile(const char* path) {
  const std::string name = path ? path : "";
  SetFileName(name);
  platform::ReplacingFile out(name, "wb");
  if (!out) {
    szMessage = "\n\aAttention: could not open " + name;
    ErrorBox(szMessage.c_str(), 0);
    return false;
  }
  for (int i = 1; i <= nSteps; ++i)
    std::fprintf(out.get(), "%f\t%f\t%f\n", static_cast<double>(pStartTime[i]),
                 static_cast<double>(pSpeed[i]), static_cast<double>(pAcceleration[i]));
  if (!out.Commit()) {
    szMessage = "\n\aAttention: could not write " + name;
    ErrorBox(szMessage.c_str(), 0);
    return false;
  }
  return true;
}

// Each speed w becomes floor(w * sqrt(a / (a - b * w * w * 1e-6))). With a = 7.2, b = 0.00001 and
// w = 50000 the stretch is 0.025, the root about 1.00174 and the new speed 50087. The speeds in
// memory are replaced before the file is written and stay corrected if writing fails; a second
// call would correct them again.
bool CRotorSpeedProfile::CorrectRotorStretch(double a, double b, const char* path) {
  // Every speed is computed first: a refused step leaves the whole profile as it was.
  std::vector<float> corrected(static_cast<std::size_t>(nSteps) + 1, 0.0f);
  for (int i = 1; i <= nSteps; ++i) {
    const double w = pSpeed[i];
    const double shifted = a - b * w * w * 1e-6;
    const double speed = shifted > 0 && a > 0 ? std::floor(w * std::sqrt(a / shifted)) : NAN;
    // The NAN set for a stretch that reaches a ends here, as does a speed too large for the float
    // it is stored in.
    if (!std::isfinite(speed) || std::fabs(speed) > 3.0e38) {
      char text[200];  // "%g" keeps every number short
      std::snprintf(text, sizeof text,
                    "rotor stretch of %g cm at %g rpm reaches the reference radius %g cm - "
                    "speeds not corrected",
                    b * w * w * 1e-6, w, a);
      szMessage = text;
      ErrorBox(szMessage.c_str(), 0);
      return false;
    }
    corrected[static_cast<std::size_t>(i)] = static_cast<float>(speed);
  }
  for (int i = 1; i <= nSteps; ++i) pSpeed[i] = corrected[static_cast<std::size_t>(i)];
  return WriteFile(path);
}

namespace {

void ShowProfileMessage(const std::string& text) { ErrorBox(text.c_str(), 0); }

// Duration of step i's acceleration phase, s: from the previous step's speed (0 before step 1).
float RampDuration(const CRotorSpeedProfile& p, int i) {
  // A step of 42000 rpm at 280 rpm/s takes 150 s; the sign of the acceleration does not matter.
  const float from = i > 1 ? p.pSpeed[i - 1] : 0.0f;
  return std::fabs((p.pSpeed[i] - from) / p.pAcceleration[i]);
}

}  // namespace

bool CRotorSpeedProfile::ReadFile(const char* path) {
  Clear();
  const std::string name = path ? path : "";
  SetFileName(name);
  std::FILE* f = platform::OpenFileForReading(name.c_str(), "r");
  if (!f) {
    szMessage = "\n\aAttention: could not open " + name;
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
  // Set before parsing, so that Clear can free the arrays with the right bounds if a step is
  // refused.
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
  // This check has to precede the overlap test, which divides by the acceleration.
  for (int i = 1; i <= nSteps; ++i) {
    if (!UsableStep(pStartTime[i], pSpeed[i], pAcceleration[i])) {
      Clear();
      szMessage = "\n\aAttention: bad speedstep data in " + name;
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

// Without bRepair this only reports whether each acceleration phase ends before the next step
// starts. The last step has no successor and is not tested.
bool CRotorSpeedProfile::FixAccelerationOverlap(bool bRepair) {
  if (nSteps < 2) return true;
  bool ok = true;
  // Going forward lets a shift carry on: with starts 0, 100, 200 s and ramps of 150 and 60 s, step
  // 2 moves to 150 and step 3 then to 210.
  for (int i = 1; i < nSteps; ++i) {
    const float d = RampDuration(*this, i);
    // A step moved to the end of a phase must pass the next check despite single-precision rounding.
    if (d > pStartTime[i + 1] - pStartTime[i] + kOverlapTolerance) {
      ok = false;
      if (bRepair) pStartTime[i + 1] = pStartTime[i] + d;
    }
  }
  if (!bRepair || ok) return ok;
  // Copied because WriteFile below changes the profile's name to the "_fixed" one, which Reload
  // then reads.
  const std::string read = szFileName;
  if (FixAccelerationOverlap(false)) {
    const std::string fixed = read + "_fixed";
    WriteFile(fixed.c_str());
    szMessage = "ERROR: rotor speed profile " + read + " fixed in " + fixed;
    ShowProfileMessage(szMessage);
    return true;
  }
  szMessage = "ERROR: rotor speed profile " + read + " could not be fixed";
  ShowProfileMessage(szMessage);
  return false;
}

// Headers are 1-based. Only a scan taken during an acceleration phase of a multi-step profile
// brings a message; the other mismatches just return false.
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
    // A scan belongs to the step whose start it follows, up to and including the next start; one
    // later than all starts stays with the last step.
    int j = nSteps;
    for (int i = 1; i < nSteps; ++i) {
      if (t > pStartTime[i] && t <= pStartTime[i + 1]) {
        j = i;
        break;
      }
    }
    if (t < pStartTime[j] + RampDuration(*this, j)) {
      const double w = om;
      const int chars =
          std::snprintf(nullptr, 0, "inconsistent file %d (t = %f, om = %f) with speed step %d", k, t, w, j);
      szMessage.assign(static_cast<std::size_t>(std::max(chars, 0)), '\0');
      std::snprintf(szMessage.data(), szMessage.size() + 1,
                    "inconsistent file %d (t = %f, om = %f) with speed step %d", k, t, w, j);
      ShowProfileMessage(szMessage);
      return false;
    }
    if (std::fabs(om - pSpeed[j]) >= 10.0f) return false;
  }
  return true;
}

// Speeds are compared with the first scan's, not with the neighbour's, so a slow drift counts once
// it reaches 10 rpm.
bool HasRotorSpeedChange(int nScans, const ScanHeader* headers) {
  for (int k = 2; k <= nScans; ++k)
    if (std::fabs(headers[k].fRpm - headers[1].fRpm) >= 10.0f) return true;
  return false;
}

bool ClassifyRotorSpeedHistory(int nScans, const ScanHeader* headers, bool* bMixedSeries,
                               bool* bRisingSteps) {
  if (!HasRotorSpeedChange(nScans, headers)) {
    *bMixedSeries = *bRisingSteps = false;
    return false;
  }
  *bRisingSteps = true;
  *bMixedSeries = false;
  std::vector<float> speeds{headers[1].fRpm};
  for (int k = 1; k <= nScans; ++k) {
    // All pairs are compared, so the scans need not be in time order: one faster scan taken before
    // a slower one ends the rising series.
    for (int l = 1; l <= nScans; ++l)
      if (headers[l].fRpm > headers[k].fRpm && headers[l].dTime < headers[k].dTime) *bRisingSteps = false;
    if (std::find(speeds.begin(), speeds.end(), headers[k].fRpm) == speeds.end())
      speeds.push_back(headers[k].fRpm);
    // A scan later than 10 hours marks the series as mixed when a scan up to it in the list ran
    // faster, such as 3000 rpm at 40000 s listed after 50000 rpm.
    if (headers[k].dTime > 36000.0 &&
        std::any_of(speeds.begin(), speeds.end(), [&](float s) { return s > headers[k].fRpm; }))
      *bMixedSeries = true;
  }
  if (speeds.size() < 2) *bRisingSteps = false;
  for (int k = 2; k <= nScans; ++k)
    if (headers[k].nCell != headers[1].nCell ||
        std::fabs(headers[k].fWavelength - headers[1].fWavelength) > 10.0f)
      *bMixedSeries = true;
  return true;
}
