/*
 * Turns a short parameter vector into a rotor speed schedule. BuildSpeedSteps samples SpeedAtTime
 * on a time grid, limits each change to what the rotor can follow and drops idle steps, or else
 * takes the schedule from a file through ReadSpeedStepsArrays. The vector's length comes from
 * nSpeedParams, so the two must agree. EstimateEquilibriumTime stands apart and uses only its
 * arguments.
 */
#include "equilibrium/speed_law.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "equilibrium/globals.h"
#include "numerics/globals.h"
#include "speedprofile/equ_method.h"
#include "speedprofile/rotor_speed_profile.h"

namespace {

// More grid steps than any overspeed time of a run needs (a year at one second).
constexpr int kMaxGridSteps = 100000;

// The minimum of 1 keeps the grid loop moving forward however small the interval is.
float WholeSeconds(double x) { return static_cast<float>(std::max(1.0, std::floor(x + 0.5))); }

}  // namespace

double EstimateEquilibriumTime(double rpm, double temperatureC, double mass, double density, double vbar,
                               double bottom, double meniscus, double d, double eps) {
  const double omega = rpm * 0.10471976;
  const double alpha =
      (temperatureC + 273.15) * 1.662902e8 /
      ((bottom * bottom - meniscus * meniscus) * (1 - vbar * density) * mass * omega * omega);
  const double beta = 1 + 1 / (4 * PI * PI * alpha * alpha);
  // eps and d must be positive. The time is positive only while the logarithm's argument is below
  // 1, so a large eps can give a negative result.
  return -(bottom - meniscus) * (bottom - meniscus) / (PI * PI * d * beta) *
         std::log(PI * PI * eps * beta * beta / (4 * (1 + std::cosh(1 / (2 * alpha))))) / 3600;
}

float SpeedAtTime(const float* p, float t, bool bRound, float step) {
  const int n = nSpeedParams;
  const double th = t / 3600.0, overspeedH = xOverspeedTime / 3600.0;
  if (!p || t < 0 || th > overspeedH || n < (bExponentialLaw ? 2 : 1)) return xFinalRpm;
  double omega;
  if (bExponentialLaw) {
    // The floor of half an hour avoids a division by zero when p[1] is 0; p[1] = 0.05 would give
    // 0.25 h and is raised to 0.5 h.
    const double tau = std::max(std::fabs(static_cast<double>(p[1])) * kDecayTimeScale, 0.5);
    // With n = 3 and 6 h there are two segments of 3 h, so 4 h falls in segment 2 and uses p[3].
    // The decay runs from time 0 and does not restart in a segment.
    int i = 1;
    while (i < n - 1 && th > i * overspeedH / (n - 1)) ++i;
    omega = xFinalRpm * (1 + p[i + 1] * std::exp(-th / tau));
  } else {
    // A time on a boundary belongs to the earlier segment: with n = 3 and 6 h, 2 h still uses p[1]
    // and 4.5 h uses p[3].
    int i = 1;
    while (i < n && i * overspeedH / n < th) ++i;
    omega = xFinalRpm * p[i];
  }
  if (bRound) omega = step * std::floor(omega / step + 0.5);
  return static_cast<float>(
      std::clamp(omega, static_cast<double>(kMinProfileRpm), static_cast<double>(kMaxProfileRpm)));
}

void SpeedSteps::Add(float t, float rpm, float a) {
  ++n;
  time.push_back(t);
  speed.push_back(rpm);
  accel.push_back(a);
}

bool ReadSpeedStepsArrays(const std::string& path, SpeedSteps* steps) {
  std::string file = path;
  const std::filesystem::path fsPath(path);
  const std::string ext = fsPath.extension().string();
  if (ext.size() > 1 && (ext[1] == 'E' || ext[1] == 'e')) {
    file = (fsPath.parent_path() / "speedsteps.txt").string();
    if (!ConvertEquToSpeedSteps(path.c_str(), file.c_str())) return false;
  }
  CRotorSpeedProfile profile;
  // A failed read returns before *steps is touched, so the caller's old list remains.
  if (!profile.ReadFile(file.c_str())) return false;
  *steps = SpeedSteps{};
  for (int i = 1; i <= profile.nSteps; ++i)
    steps->Add(profile.pStartTime[i], profile.pSpeed[i], profile.pAcceleration[i]);
  return true;
}

bool BuildSpeedSteps(const float* p, SpeedSteps* steps, bool bRound, float step) {
  if (bJustRunFile) return ReadSpeedStepsArrays(szRotorSpeedFile, steps);
  if (!(xStepInterval > 0) || !(xAccelUp > 0) || !(xAccelDown > 0)) return false;
  const float tolerance = bRound ? step : 1.0f;

  // The grid below the overspeed time; from there on the law gives the final speed.
  SpeedSteps grid;
  for (double t = 0; t < xOverspeedTime && grid.n < kMaxGridSteps;) {
    float omega = SpeedAtTime(p, static_cast<float>(t), bRound, step);
    float a = xAccelUp;
    if (grid.n > 0) {
      // The limit starts from the speed actually reached, so a lag carries over: at 10 rpm/s and
      // 400 s per step, a jump from 10000 to 20000 passes through 14000 and 18000.
      const float previous = grid.speed[grid.n];
      const float dt = static_cast<float>(t) - grid.time[grid.n];
      a = 0;
      if (omega > previous) {
        a = xAccelUp;
        omega = std::min(omega, previous + dt * xAccelUp);
      } else if (omega < previous) {
        a = xAccelDown;
        omega = std::max(omega, previous - dt * xAccelDown);
      }
    }
    grid.Add(static_cast<float>(t), omega, a);
    // An interval of 600 s gives steps of 400, 600 and 1200 s.
    t += WholeSeconds(t < 3600 ? 2.0 / 3.0 * xStepInterval : t < 10800 ? xStepInterval : 2.0 * xStepInterval);
  }
  const float lastGridSpeed = grid.n > 0 ? grid.speed[grid.n] : 0;
  grid.Add(xOverspeedTime, xFinalRpm, xFinalRpm < lastGridSpeed ? xAccelDown : xAccelUp);

  // Steps that hardly change the speed are left out (their acceleration is 0, which no schedule
  // may hold); the closing step ends the list once.
  *steps = SpeedSteps{};
  // Entry 1 exists even when the overspeed time is 0, because the closing step was already added
  // to the grid.
  steps->Add(grid.time[1], grid.speed[1], grid.accel[1]);
  for (int k = 2; k <= grid.n; ++k)
    if (std::fabs(grid.speed[k] - grid.speed[k - 1]) >= tolerance)
      steps->Add(grid.time[k], grid.speed[k], grid.accel[k]);
  // The filter drops the closing step when the grid had already reached the final speed; it is
  // restored here so that the schedule still ends at xOverspeedTime.
  if (steps->time[steps->n] < xOverspeedTime)
    steps->Add(xOverspeedTime, xFinalRpm, xFinalRpm < steps->speed[steps->n] ? xAccelDown : xAccelUp);
  return true;
}
