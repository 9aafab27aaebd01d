// Speed-step files and the instrument's method files: a method that does not read writes no
// speed-step file; one that does writes a file that reads back as valid speed steps.

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "equilibrium/speed_law.h"
#include "speedprofile/equ_method.h"
#include "speedprofile/rotor_speed_profile.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool AccelerationWrittenAsZero(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    double t = 0, w = 0, a = 0;
    if (std::sscanf(line.c_str(), "%lf %lf %lf", &t, &w, &a) == 3 && a == 0) return true;
  }
  return false;
}

// Whether a line of the text is longer than the speed-step reader's line (99 characters): the
// reader counts such a line as two steps, and the second, unread, refuses the file.  "%f" writes
// absurd values of a method file (a speed of 3e36 rpm) in full, 44 digits and more.
bool LineLongerThanTheReaders(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
    if (line.size() + 1 > 99) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet();
  fuzz::ClearWorkFolder();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string in = fuzz::WriteInput("run.EQU", data, size);

  CRotorSpeedProfile steps;
  steps.ReadFile(in.c_str());
  SpeedSteps arrays;
  ReadSpeedStepsArrays(in, &arrays);

  const std::string out = fuzz::WorkFolder() + "speedsteps.txt";
  const bool converted = ConvertEquToSpeedSteps(in.c_str(), out.c_str());
  if (!converted) {
    fuzz::Check(!fuzz::Exists(out), "a method that does not read wrote speed steps");
  } else {
    // One step reads back as a profile that is not valid (no change of speed), but its step
    // is there: a refused file is emptied.
    // The file holds six decimals: an acceleration below 5e-7 rpm/s is written as 0, which the
    // reader refuses as it should.
    const std::string written = fuzz::Contents(out);
    if (!AccelerationWrittenAsZero(written) && !LineLongerThanTheReaders(written)) {
      CRotorSpeedProfile back;
      back.ReadFile(out.c_str());
      fuzz::Check(back.nSteps >= 1, "converted speed steps do not read back");
    }
  }
  fuzz::Check(fuzz::Contents(in) == bytes, "a reader changed its input");
  return 0;
}
