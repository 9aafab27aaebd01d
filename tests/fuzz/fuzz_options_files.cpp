// Preference files, the Lamm options, coefficient files and the approach-to-equilibrium
// parameter file: any bytes are read without harm, the input is never changed, and the Lamm
// options taken from a file are written and read back.

#include <cstdint>
#include <string>
#include <vector>

#include "equilibrium/fenk_params.h"
#include "lamm/lamm_options.h"
#include "lamm/solvent_laws.h"
#include "platform/core/preference_files.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet();
  fuzz::ClearWorkFolder();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string in = fuzz::WriteInput("prefs.ini", data, size);

  std::vector<double> numbers;
  ReadPreferenceNumbers(in, numbers);
  std::vector<double> coef;
  const int n = ReadCoefficientFile(in.c_str(), &coef);
  fuzz::Check(n >= 0 && (n == 0 || coef.size() >= static_cast<std::size_t>(n) + 1),
              "coefficients beyond their vector");

  if (ReadLammEqParameterPreferences(in)) {
    const std::string out = fuzz::WorkFolder() + "ravlenlammparams.ini";
    fuzz::Check(SaveLammEqParameterPreferences(out), "Lamm options cannot be written");
    fuzz::Check(ReadLammEqParameterPreferences(out), "written Lamm options do not read back");
  }
  ReadSimAppEqParams(in);
  fuzz::Check(fuzz::Contents(in) == bytes, "a reader changed its input");
  return 0;
}
