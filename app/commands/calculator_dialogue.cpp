/*
 * Puts the calculators' questions and answers into prompts and message boxes. A calculator
 * typically asks with Ask, tests the buoyancy with a refusal, computes, passes its numbers through
 * ResultDefined and ends with Format and ShowResult. The refusals and ResultDefined show their own
 * box, so their caller just returns.
 */
#include "app/commands/calculator_dialogue.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "numerics/globals.h"
#include "platform/core/dialog_host.h"
#include "platform/core/prompts.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

namespace calculator {

bool Ask(float* value, float shown, const char* prompt, const char* caption) {
  return InputFloat(value, shown, true, prompt, caption);
}

void ShowResult(const char* caption, const std::string& text) {
  platform::MessageBox(caption, text, platform::Icon::None, platform::Buttons::OK, true);
}

std::string Format(const char* format, ...) {
  char text[1000] = {};
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

bool ResultDefined(const char* caption, std::initializer_list<double> values) {
  for (double v : values) {
    // The first value that is not finite shows the box and ends the loop, so several bad values
    // still give one box.
    if (std::isfinite(v)) continue;
    ShowResult(caption, "no result: not defined for these inputs");
    return false;
  }
  return true;
}

namespace {
bool RefuseS(const char* caption, float s, double buoyancy) {
  ShowResult(caption, Format("s = %.3f S and 1 - v*rho = %.4f: no particle has this s",
                             static_cast<double>(s), buoyancy));
  return true;
}
}  // namespace

bool RefuseZeroBuoyancy(const char* caption, float s, double buoyancy) {
  return buoyancy == 0 && RefuseS(caption, s, buoyancy);
}

bool RefuseSignOfS(const char* caption, float s, double buoyancy) {
  // An s of 0 fits neither case and passes unless the buoyancy is 0. With 1 - 0.73 * 1.0 = 0.27, s
  // = 5 passes and s = -5 is refused.
  const bool opposite = (s > 0 && buoyancy < 0) || (s < 0 && buoyancy > 0);
  return (buoyancy == 0 || opposite) && RefuseS(caption, s, buoyancy);
}

float ExperimentTemperature() {
  if (nScans <= 0) return 20.0f;
  if (bDLSData) return xTemperatureK - 273.15f;
  return LoadedScans().Header(nScans).fTemperature;
}

float RelativeViscosityFromPoise(float poise) { return static_cast<float>(poise * 99.80039920159682); }

}  // namespace calculator
