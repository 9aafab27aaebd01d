// The converters of line-by-line tables: the coefficient blocks of the Dynamics software, the
// PhotoCor runtime report and plain two-column tables.

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "distrib/dls_converters.h"
#include "distrib/dls_export_text.h"

namespace {

// Both the coefficient block reader and the PhotoCor converter stop at this many points; the
// two-column tables have no such limit.
constexpr int kMaxBlockPoints = 1000;

// All seven arguments are plain numbers that convert silently into each other, and their order
// differs from that of the public converters, so a swapped pair compiles without complaint. Check
// each call against this order.
DlsHeader Optics(float temperature, double time, float meanIntensity, float refractiveIndex, float viscosity,
                 float angle, float wavelength) {
  DlsHeader h;
  h.xTemperature = temperature;
  h.xTime = time;
  h.xMeanIntensity = meanIntensity;
  h.xRefractiveIndex = refractiveIndex;
  h.xViscosity = viscosity;
  h.xAngle = angle;
  h.xWavelength = wavelength;
  return h;
}

// Lag (us) and g(2) per line from the line after the first one holding "Coef".
int ConvertCoefficientBlock(const char* input, const char* output, bool commaSeparated, const DlsHeader& h,
                            std::string* why) {
  std::string text;
  if (!output || !*output || !ReadExportText(input, text))
    return NothingConverted(why, UnreadableExportReason(input));
  // Each comma becomes one blank, so the text keeps its length and the block can be split at
  // blanks alone: "2.5,1.83" turns into two words.
  if (commaSeparated) std::replace(text.begin(), text.end(), ',', ' ');
  const std::size_t title = text.find("Coef");
  // Without a title the search starts at 0, so the first line counts as the title and is skipped.
  // A title on the last line gives npos, the loop does not run and the empty set is refused below.
  std::size_t line = NextLineStart(text, title == std::string::npos ? 0 : title);
  ConvertedDlsSet set;
  set.header = h;
  while (line != std::string::npos && set.Count() < kMaxBlockPoints) {
    double pair[2];
    // Words after the second are ignored. The first line that fails ends the block for good, so
    // numbers further down, past a gap or a heading, are not picked up.
    if (!LeadingNumbers(LineAt(text, line), "", 2, pair)) break;
    // A line "2.5 1.83" is stored as lag 2.5e-6 s and value 0.83.
    set.Add(pair[0] * 1e-6, pair[1] - 1);
    line = NextLineStart(text, line);
  }
  if (set.Count() == 0) return NothingConverted(why, "no lag and coefficient lines after \"Coef\"");
  // The list holds the address of the local set, which stays alive until the write has returned.
  return WriteConvertedSets({{output, &set}}, why);
}

// Every line of two numbers, as read.
std::vector<std::pair<double, double>> TwoNumberLines(const std::string& text) {
  std::vector<std::pair<double, double>> rows;
  for (std::size_t line = 0; line != std::string::npos; line = NextLineStart(text, line)) {
    double pair[2];
    // The comma is a separator here, so decimals need a point: "0.5;1.2" gives 0.5 and 1.2. A line
    // that fails is passed over and the scan goes on, unlike in the coefficient block.
    if (LeadingNumbers(LineAt(text, line), ",;", 2, pair)) rows.emplace_back(pair[0], pair[1]);
  }
  return rows;
}

}  // namespace

int ConvertDlsDynamics7(const char* input, const char* output, float refractiveIndex, float viscosity,
                        float wavelength, float angle, float temperature, std::string* why) {
  return ConvertCoefficientBlock(
      input, output, true, Optics(temperature, 0, 1, refractiveIndex, viscosity, angle, wavelength), why);
}

int ConvertDlsPSDynamics6(const char* input, const char* output, float refractiveIndex, float viscosity,
                          float wavelength, float angle, float temperature, std::string* why) {
  // Commas are left in place here, so a word such as "1.5,1.8" is not a number and ends the block.
  return ConvertCoefficientBlock(
      input, output, false, Optics(temperature, 0, 1, refractiveIndex, viscosity, angle, wavelength), why);
}

int ConvertDlsPhotoCor(const char* input, const char* output, std::string* why) {
  std::string text;
  if (!output || !*output || !ReadExportText(input, text))
    return NothingConverted(why, UnreadableExportReason(input));
  struct Key {
    const char* key;
    double value;
  };
  // The code below picks the values by index, so a new key belongs at the end. The texts are
  // searched for exactly as spelled here, units included.
  Key keys[] = {{"Temperature, C", 0},       {"Viscosity, cP", 0},         {"Refractive index", 0},
                {"Laser wavelength, nm", 0}, {"Scatteting angle, deg", 0}, {"Mean signal intensity, Hz", 0},
                {"Sample time, s", 0},       {"Number of channels", 0}};
  for (Key& k : keys)
    if (!NumberAfterKey(text, k.key, ':', &k.value)) return NothingConverted(why, MissingKey(k.key));
  // The limit is applied while the count is still a double, because converting a double beyond the
  // range of int is undefined.
  const double channels = std::min(keys[7].value, static_cast<double>(kMaxBlockPoints));
  // A count that is not a number has been read as 0 and is refused here, as is a fraction below 1.
  if (!(channels >= 1)) return NothingConverted(why, "no channels (\"Number of channels\")");
  ConvertedDlsSet set;
  // Centipoise become poise and nanometres become metres: 0.89 cP is stored as 0.0089 and 632.8 nm
  // as 6.328e-7.
  set.header = Optics(static_cast<float>(keys[0].value), 1, static_cast<float>(keys[5].value),
                      static_cast<float>(keys[2].value), static_cast<float>(keys[1].value * 0.01),
                      static_cast<float>(keys[4].value), static_cast<float>(keys[3].value * 1e-9));
  const double sampleTime = keys[6].value;
  const int n = static_cast<int>(channels);
  for (int i = 1; i <= n; ++i) {
    char argKey[32], acfKey[32];
    // The closing bracket is part of the key, so channel 1 does not match "ARG[10] =". Each key is
    // searched from the start of the text, so the channels may stand in any order.
    std::snprintf(argKey, sizeof argKey, "ARG[%d] =", i);
    std::snprintf(acfKey, sizeof acfKey, "ACF[%d] =", i);
    double arg = 0, acf = 0;
    if (!NumberRightAfterKey(text, argKey, &arg)) return NothingConverted(why, MissingKey(argKey));
    if (!NumberRightAfterKey(text, acfKey, &acf)) return NothingConverted(why, MissingKey(acfKey));
    // An argument of 3 with a sample time of 2e-7 s gives a lag of 6e-7 s; the value is stored
    // without subtracting 1.
    set.Add(arg * sampleTime, acf);
  }
  return WriteConvertedSets({{output, &set}}, why);
}

int ConvertDlsTwoColumnG2(const char* input, const char* output, float lagUnit, float baseline,
                          float temperature, float time, float countRate, float refractiveIndex,
                          float viscosity, float angle, float wavelength, std::string* why) {
  std::string text;
  if (!output || !*output || !ReadExportText(input, text))
    return NothingConverted(why, UnreadableExportReason(input));
  // The baseline divides every count below; written this way, the test refuses NaN as well as zero
  // and negative values.
  if (!(baseline > 0)) return NothingConverted(why, "the baseline count rate is not positive");
  std::vector<std::pair<double, double>> rows = TwoNumberLines(text);
  if (rows.empty()) return NothingConverted(why, "no line of two numbers");
  // Rows with equal lags are all kept, in the order of the file.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  ConvertedDlsSet set;
  set.header = Optics(temperature, time, countRate, refractiveIndex, viscosity, angle, wavelength);
  // With a baseline of 1000, a count of 1500 becomes 0.5.
  for (const auto& [lag, counts] : rows) set.Add(lag * lagUnit, counts / baseline - 1);
  return WriteConvertedSets({{output, &set}}, why);
}

int ConvertDlsTwoColumnG2m1(const char* input, const char* output, float temperature, float time,
                            float meanIntensity, float refractiveIndex, float viscosity, float angle,
                            float wavelength, std::string* why) {
  std::string text;
  if (!output || !*output || !ReadExportText(input, text))
    return NothingConverted(why, UnreadableExportReason(input));
  const std::vector<std::pair<double, double>> rows = TwoNumberLines(text);
  if (rows.empty()) return NothingConverted(why, "no line of two numbers");
  ConvertedDlsSet set;
  set.header = Optics(temperature, time, meanIntensity, refractiveIndex, viscosity, angle, wavelength);
  // A lag of 250 is stored as 2.5e-4 s.
  for (const auto& [lag, value] : rows) set.Add(lag * 1e-6, value);
  return WriteConvertedSets({{output, &set}}, why);
}
