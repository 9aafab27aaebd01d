#pragma once
// What the calculator commands (Options > Calculator, and the F statistics of the Statistics menu)
// share: their number prompts, result boxes, the refusals of inputs for which the relations give
// no number, and the defaults they take from the loaded data.
//
// A calculator asks its values one by one (Cancel ends the command silently, with nothing
// changed), and shows its result in one box (OK) whose caption names the calculation.  No result
// ever shows an infinity or a not-a-number: such a result is replaced by "no result: not defined
// for these inputs".
//
// GUI thread only.

#include <initializer_list>
#include <string>

namespace calculator {

// Asks a value with the number prompt (shown value, prompt text, caption); false on Cancel.
bool Ask(float* value, float shown, const char* prompt, const char* caption);
// The result box: the text, OK, the caption.
void ShowResult(const char* caption, const std::string& text);
// printf into the result text (at most 999 characters, as the result buffer holds).
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// True when every value is finite; otherwise shows "no result: not defined for these inputs"
// with the caption and returns false.
bool ResultDefined(const char* caption, std::initializer_list<double> values);
// A particle sediments in the direction of its buoyancy 1 - v rho: for s of the other sign, or a
// buoyancy of 0, no particle has that s.  Shows "s = %.3f S and 1 - v*rho = %.4f: no particle has
// this s" with the caption and returns true (the command then ends); otherwise false.
bool RefuseSignOfS(const char* caption, float s, double buoyancy);
// Refuses a buoyancy of 0 alone (the same box); for relations defined for either sign of s.
bool RefuseZeroBuoyancy(const char* caption, float s, double buoyancy);

// The temperature of the experiment (C): 20 without scans, the light-scattering data's
// temperature, else the temperature of the last scan in storage order.
float ExperimentTemperature();
// A viscosity typed in poise as a viscosity relative to STANDARDVISCOSITY (1 / 0.01002 poise).
float RelativeViscosityFromPoise(float poise);

}  // namespace calculator
