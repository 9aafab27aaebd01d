#include "speedprofile/rotor_speed_profile.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "numerics/nrutil.h"
#include "platform/core/error_box.h"
#include "platform/core/replacing_file.h"

namespace {
constexpr int kFileNameChars = 260;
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

bool CRotorSpeedProfile::WriteFile(const char* path) const {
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
