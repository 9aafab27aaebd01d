#pragma once
// The rotor speed profiles that the time-to-equilibrium optimizer tries: the estimate of the time
// to equilibrium at constant speed, the speed law that turns a short parameter vector into a speed
// at any time, and the speed steps built from it (or read from a file) for the approach
// simulation.  All settings are the Fenk parameters (globals.h).
//
// GUI thread only (the steps read the Fenk globals).

#include <string>
#include <vector>

// Hours per unit of the first parameter of the exponential law, and the speed range of a profile.
inline constexpr float kDecayTimeScale = 5.0f;
inline constexpr float kMinProfileRpm = 3000.0f;
inline constexpr float kMaxProfileRpm = 50000.0f;

// The estimated time (h) until the rms difference to the equilibrium profile of a single species
// falls below eps at constant speed, from the slowest relaxation mode of the Lamm equation in a
// sector cell: omega = rpm 0.10471976, alpha = (T + 273.15) 1.662902e8 / ((b^2 - m^2)(1 - vbar
// rho) M omega^2), beta = 1 + 1 / (4 pi^2 alpha^2), t = -(b - m)^2 / (pi^2 D beta) ln(pi^2 eps
// beta^2 / (4 (1 + cosh(1 / (2 alpha))))) / 3600.
double EstimateEquilibriumTime(double rpm, double temperatureC, double mass, double density, double vbar,
                               double bottom, double meniscus, double d, double eps);

// The speed (rpm) of the law with parameters p[1..nSpeedParams] at time t (s).  With T =
// xOverspeedTime and the final speed xFinalRpm: before 0, after T, without parameters or with fewer
// than the law needs (2 exponential, 1 step law) the final speed, unrounded.  Exponential law
// (bExponentialLaw): the overspeed time in n - 1 equal segments, segment i holding xFinalRpm (1 +
// p[i + 1] exp(-t / tau)), tau = max(|p[1]| kDecayTimeScale, 0.5) h.  Step law: n equal segments,
// segment i holding xFinalRpm p[i].  With bRound the speed is the nearest multiple of step; then
// it is clamped to [3000, 50000].
float SpeedAtTime(const float* p, float t, bool bRound, float step);

// A list of speed steps, 1-based (entry 0 unused): start time (s), speed (rpm), acceleration (rpm/s).
struct SpeedSteps {
  int n = 0;
  std::vector<float> time{0}, speed{0}, accel{0};
  void Add(float t, float rpm, float a);
};

// The steps of a candidate: with bJustRunFile the rotor speed file szRotorSpeedFile
// (ReadSpeedStepsArrays); otherwise from the speed law with parameters p: a grid of whole seconds
// from 0 in steps of 2/3 xStepInterval below 3600 s, xStepInterval below 10800 s and 2
// xStepInterval beyond, ending before xOverspeedTime (where the law already gives the final
// speed); each grid step at SpeedAtTime, its rise limited by xAccelUp and its fall by xAccelDown
// over the time since the previous step; steps that change the speed by less than the rounding step
// (1 rpm unrounded) are left out; and the closing step at xOverspeedTime with the final speed.
// Start times rise strictly.  False (no steps) when the grid interval or an acceleration is not
// positive or the file did not give a valid profile.
bool BuildSpeedSteps(const float* p, SpeedSteps* steps, bool bRound, float step);

// The steps of a speed-step file, or of an instrument method file (extension beginning with 'E' or
// 'e'), which is first converted into "speedsteps.txt" in its folder.  False when the file does not
// give a valid profile.
bool ReadSpeedStepsArrays(const std::string& path, SpeedSteps* steps);
