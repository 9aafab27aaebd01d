// The rotor of a Lamm solution: the acceleration phase taken from the scan headers, the speed
// schedule of a stepped run, the effective speed of each time step (the root mean square of the
// speeds at its two ends, so that omega^2 integrates correctly over a linear ramp), and the test
// whether back-diffusion from the bottom may be neglected.

#include <cmath>
#include <cstdio>

#include "lamm/lamm_ideal.h"
#include "numerics/globals.h"
#include "platform/core/error_box.h"
#include "scandata/scan_header.h"
#include "speedprofile/rotor_speed_profile.h"

namespace {
// Ramps shorter than this are treated as a jump to the new speed.
constexpr double kShortestRamp = 10.0;
}  // namespace

// Takes ramp duration, rate and plateau speed from the first and last scans in CLpScanOrder, which
// counts from 1, and lets a loaded schedule override them. Solve calls it again before each retry,
// because a run moves the acceleration flags and the schedule position onward, and these have to
// go back to the start.
void CLammIdeal::SetupAcceleration() {
  CLbAccelerating = CLbRampOmega || CLbSpeedSchedule;
  CLxMaxDtAccel = 10.0;
  const ScanHeader* first = nullptr;
  const ScanHeader* last = nullptr;
  if (CLpScanHeaders && CLpScanOrder && CLnScans > 0) {
    first = &CLpScanHeaders[CLpScanOrder[1]];
    last = &CLpScanHeaders[CLpScanOrder[CLnScans]];
  }
  if (CLbRampOmega) {
    CLxAccelDuration = first ? first->dAccelTime : 0.0;
    CLxAccelRate = first ? first->dAccelRate : 0.0;
    CLxPlateauRpm = last ? last->fRpm : CLxPlateauRpm;
    CLxOmegaStep = CLxPlateauRpm;
    if (CLxAccelDuration < kShortestRamp) {
      CLxAccelDuration = 0;
      CLbAccelerating = false;
    }
  } else {
    CLxAccelRate = first ? first->dAccelRate : 0.0;
    CLxPlateauRpm = last ? last->fRpm : CLxPlateauRpm;
    CLxOmegaStep = CLxPlateauRpm;
    CLxAccelDuration = 0;
    CLbAccelerating = false;
  }
  // This comes after the header values so that the schedule wins. The schedule position goes back
  // to step 1 and both plateau flags are cleared, otherwise UpdateSpeedStep would return at once
  // on a second run.
  if (CLbSpeedSchedule && CLnScheduleSteps > 0) {
    CLxAccelDuration = CLpScheduleRampEnd[1];
    CLxAccelRate = CLpScheduleAccel[1];
    CLxPlateauRpm = CLpScheduleRpm[CLnScheduleSteps];
    CLnSpeedStep = 1;
    if (CLpScheduleRampEnd[1] - CLpScheduleStart[1] < kShortestRamp) CLxAccelDuration = 0;
    CLbScheduleAtPlateau = false;
    CLbScheduleEnded = false;
    const double v = SpeedAt(CLxMaxDtAccel);
    // Root mean square over a first step that starts from rest, so the other end contributes zero.
    // At 280 rpm/s the speed after 10 s is 2800 rpm and the effective one 1980 rpm.
    CLxOmegaStep = std::sqrt(0.5 * v * v);
  }
  const double omega = CLxPlateauRpm * 2 * PI / 60.0;
  // CLxS is in Svedberg units, hence the 1e-13. At 50000 rpm omega is 5236 rad/s, and with s = 4
  // the product is about 1.1e-5 per second.
  CLxOmega2S = omega * omega * CLxS * 1e-13;
}

// The result is in rpm, not in rad/s. With a schedule it relies on CLnSpeedStep, so
// UpdateSpeedStep has to have selected the step for this time first. Without one it also clears
// CLbAccelerating once the ramp is over.
double CLammIdeal::StepOmega(double t, double dt) {
  if (CLbSpeedSchedule && CLnScheduleSteps > 0) {
    const int i = CLnSpeedStep;
    const double speed = CLpScheduleRpm[i];
    if (CLpScheduleRampEnd[i] - CLpScheduleStart[i] < kShortestRamp) return speed;
    const double v0 = SpeedAt(t), v1 = SpeedAt(t + dt);
    double v = std::sqrt(0.5 * (v0 * v0 + v1 * v1));
    // The clamps keep the mean from passing the target of the current step, from below when
    // speeding up and from above when slowing down. Step 1 has no predecessor and counts as a rise
    // from rest.
    if (i == 1) {
      if (v > speed) v = speed;
    } else if (speed > CLpScheduleRpm[i - 1]) {
      if (v > speed) v = speed;
    } else if (v < speed) {
      v = speed;
    }
    return v;
  }
  if (CLxAccelDuration < kShortestRamp) {
    CLbAccelerating = false;
    return CLxPlateauRpm;
  }
  if (t >= CLxAccelDuration) {
    CLbAccelerating = false;
    return CLxPlateauRpm;
  }
  const double a = CLxAccelRate;
  // The ramp is linear from rest at time 0. With a = 200 rpm/s, t = 10 and dt = 10 the ends are
  // 2000 and 4000 rpm, which gives 3162 rpm rather than the plain mean of 3000.
  const double v0 = a * t, v1 = a * (t + dt);
  const double v = std::sqrt(0.5 * (v0 * v0 + v1 * v1));
  return v > CLxPlateauRpm ? CLxPlateauRpm : v;
}

// The loop has no break, so the highest step already started wins, which needs start times in
// ascending order. Reaching the plateau of the last step sets CLbScheduleEnded, and later calls
// then return without searching.
void CLammIdeal::UpdateSpeedStep(double t) {
  if (!CLbSpeedSchedule || CLbScheduleEnded) return;
  CLbAccelerating = false;
  CLbScheduleAtPlateau = true;
  for (int i = 1; i <= CLnScheduleSteps; ++i) {
    if (CLpScheduleStart[i] > t) continue;
    CLnSpeedStep = i;
    CLbAccelerating = t < CLpScheduleRampEnd[i];
    CLbScheduleAtPlateau = !CLbAccelerating;
  }
  if (CLbScheduleAtPlateau && CLnSpeedStep == CLnScheduleSteps) CLbScheduleEnded = true;
}

// Later steps overwrite earlier ones, and a time before the first start gives 0. For a step from
// 3000 rpm that starts at 600 s with 100 rpm/s, time 650 gives 8000 rpm while its ramp lasts.
double CLammIdeal::SpeedAt(double t) const {
  double v = 0.0;
  for (int i = 1; i <= CLnScheduleSteps; ++i) {
    if (CLpScheduleStart[i] > t) continue;
    if (t > CLpScheduleRampEnd[i]) {
      v = CLpScheduleRpm[i];
    } else if (i == 1) {
      v = (t - CLpScheduleStart[1]) * CLpScheduleAccel[1];
    } else if (CLpScheduleRpm[i] > CLpScheduleRpm[i - 1]) {
      v = CLpScheduleRpm[i - 1] + (t - CLpScheduleStart[i]) * CLpScheduleAccel[i];
    } else {
      // Accelerations carry no sign: the direction comes from comparing the two speeds, so a
      // slowdown subtracts.
      v = CLpScheduleRpm[i - 1] - (t - CLpScheduleStart[i]) * CLpScheduleAccel[i];
    }
  }
  return v;
}

void CLammIdeal::LoadStartTime(double t0) { CLxStartTime = t0; }

void CLammIdeal::LoadInitialTimeStep(double dt) {
  if (dt > 0) {
    CLbFixedInitialDt = true;
    CLxFixedInitialDt = dt;
  }
}

void CLammIdeal::LoadRotorSpeedProfile(const CRotorSpeedProfile& profile) {
  LoadSpeedSchedule(profile.nSteps, profile.pStartTime, profile.pSpeed, profile.pAcceleration,
                    profile.nScheduleMode);
}

// The input arrays are read from index 1 to n and need n + 1 elements. Accelerations must be above
// zero, because the ramp lengths are found by dividing by them. FreeSchedule runs before the
// arguments are tested, so a refused call has already let go of the previous schedule.
void CLammIdeal::LoadSpeedSchedule(int n, const float* startTimes, const float* speeds,
                                   const float* accelerations, int checkMode) {
  FreeSchedule();
  if (n <= 0 || !startTimes || !speeds || !accelerations) return;
  CLnScheduleSteps = n;
  CLpScheduleStart.assign(n + 1, 0.0);
  CLpScheduleRampEnd.assign(n + 1, 0.0);
  CLpScheduleRpm.assign(n + 1, 0.0);
  CLpScheduleAccel.assign(n + 1, 0.0);
  for (int i = 1; i <= n; ++i) {
    CLpScheduleStart[i] = startTimes[i];
    CLpScheduleRpm[i] = speeds[i];
    CLpScheduleAccel[i] = accelerations[i];
  }
  // The rotor starts from rest at time 0.
  CLpScheduleRampEnd[1] = CLpScheduleRpm[1] / CLpScheduleAccel[1];
  // A ramp from 3000 to 50000 rpm at 400 rpm/s takes 117.5 s, so a step that starts at 3600 s ends
  // its ramp at 3717.5 s.
  for (int i = 2; i <= n; ++i)
    CLpScheduleRampEnd[i] =
        std::fabs(CLpScheduleRpm[i] - CLpScheduleRpm[i - 1]) / CLpScheduleAccel[i] + CLpScheduleStart[i];
  // A ramp that would run into the next step is cut to end one second before it. SpeedAt then
  // reports the full target speed for that last second.
  for (int i = 1; i < n; ++i)
    if (CLpScheduleRampEnd[i] > CLpScheduleStart[i + 1])
      CLpScheduleRampEnd[i] = CLpScheduleStart[i + 1] - 1.0;

  CLbSpeedSchedule = true;
  CLbCheckAcceleration = false;
  CLxPlateauRpm = CLpScheduleRpm[n];
  CLbScheduleAtPlateau = false;
  CLbScheduleEnded = false;
  CLnSpeedStep = 1;

  // Mode 0 or below skips the comparison with the scans, mode 1 reports deviations above 100 rpm,
  // and other modes overwrite the speed in the scan headers with the predicted one.
  if (checkMode <= 0) return;
  if (!CLbGeometryValid || !CLpScanHeaders || CLnScans <= 0) {
    ErrorBox("can't check rotor speeds - data not loaded", 0);
    return;
  }
  for (int j = 1; j <= CLnScans; ++j) {
    ScanHeader& h = CLpScanHeaders[CLpScanOrder ? CLpScanOrder[j] : j];
    const double predicted = SpeedAt(h.dRecordedTime);
    if (checkMode == 1) {
      if (std::fabs(predicted - h.fRpm) > 100.0) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "\nrotor speed scan #%d is %f, incompatible with schedule at time %f predicting %.0f",
                      j, static_cast<double>(h.fRpm), h.dRecordedTime, predicted);
        ErrorBox(text, 0);
      }
    } else {
      h.fRpm = static_cast<float>(predicted);
    }
  }
}

// Compares the equilibrium concentration at the right fit limit with the loading concentration and
// accepts when the ratio is below CLxBackDiffusionLevel. Flotation and D = 0 give false unless
// CLbBackDiffusionNegligible already decides.
bool CLammIdeal::BackDiffusionNegligible(double s, double D) {
  if (CLbBackDiffusionNegligible) return true;
  if (!CLbShutOffOption || s <= 0 || D <= 0) return false;
  double T = 20.0 + 273.15, rpm = CLxPlateauRpm;
  if (CLpScanHeaders && CLnScans > 0) {
    const ScanHeader& last = CLpScanHeaders[CLpScanOrder ? CLpScanOrder[CLnScans] : CLnScans];
    T = last.fTemperature + 273.15;
    rpm = last.fRpm;
  }
  const double mb = s * 1e-13 * T * RGAS / D;
  const double omega = rpm * 2 * PI / 60.0;
  // Temperature and gas constant cancel against mb, leaving s omega^2 / (2D). With s = 4, D = 6e-7
  // and 50000 rpm sigma is about 9.1 per cm^2.
  const double sigma = mb * omega * omega / (T * (2 * RGAS));
  if (sigma > 100) return true;
  const double b = CLxBottom, m = CLxMeniscus, r = CLxRightFitLimit;
  const double L = sigma * (b * b - r * r);
  // Leaving here keeps the exponential below in range. For sigma = 9.14, b = 7.2 and a fit limit
  // of 7.0, L is about 26, and with m = 6 the ratio comes to roughly 8e-10.
  if (L > 100) return true;
  const double ratio = (sigma * (b * b - m * m)) / (std::exp(L) - std::exp(sigma * (m * m - r * r)));
  return ratio < CLxBackDiffusionLevel;
}
