// The ALV correlator's ASCII export, single- or multi-angle.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "distrib/dls_converters.h"
#include "distrib/dls_export_text.h"

namespace {

constexpr int kMaxBlockPoints = 1000;
constexpr int kMaxAngles = 64;

// Seconds of the day from the clock time "HH:MM:SS" that follows the first double quote after
// "Time"; false when the export has none.
bool ClockTime(const std::string& text, double* seconds) {
  const std::size_t key = text.find("Time");
  if (key == std::string::npos) return false;
  const std::size_t quote = text.find('"', key + 4);
  if (quote == std::string::npos || quote + 8 >= text.size()) return false;
  auto field = [&](std::size_t offset) {
    double v = 0;
    return WordIsNumber(std::string_view(text).substr(quote + offset, 2), &v) ? v : 0.0;
  };
  *seconds = 3600 * field(1) + 60 * field(4) + field(7);
  return true;
}

struct Angle {
  double degrees = 0;
  double meanIntensity = 0;  // kHz
};

// The angles and mean count rates: "Angle " and "MeanCR0 " for one angle, else "Angle(k)" and
// "MeanCRk " for k = 1, 2, ... as far as the export has them.
bool ReadAngles(const std::string& text, std::vector<Angle>* angles, bool* multiAngle, std::string* missing) {
  Angle one;
  *multiAngle = false;
  if (NumberAfterKey(text, "Angle ", '\t', &one.degrees)) {
    if (!NumberAfterKey(text, "MeanCR0 ", '\t', &one.meanIntensity)) {
      *missing = "MeanCR0 ";
      return false;
    }
    angles->push_back(one);
    return true;
  }
  for (int k = 1; k <= kMaxAngles; ++k) {
    const std::string angleKey = "Angle(" + std::to_string(k) + ")";
    Angle a;
    if (!NumberAfterKey(text, angleKey, '\t', &a.degrees)) break;
    const std::string rateKey = "MeanCR" + std::to_string(k) + " ";
    if (!NumberAfterKey(text, rateKey, '\t', &a.meanIntensity)) {
      *missing = rateKey;
      return false;
    }
    angles->push_back(a);
    *multiAngle = true;
  }
  if (angles->empty()) *missing = "Angle ";
  return !angles->empty();
}

// Output name of angle k of a multi-angle export: "_k" before ".dlsdat".
std::string AngleFileName(const std::string& output, int k) {
  const std::string ext = ".dlsdat";
  std::string stem = output;
  if (stem.size() >= ext.size() && stem.compare(stem.size() - ext.size(), ext.size(), ext) == 0)
    stem.resize(stem.size() - ext.size());
  return stem + "_" + std::to_string(k) + ext;
}

// The correlation block ends at an empty line or at the title of the next block ("Count Rate"),
// which the export writes in double quotes; every other line is a point.
bool EndsBlock(std::string_view line) {
  for (char c : line) {
    if (c == ' ' || c == '\t') continue;
    return c == '"';
  }
  return true;
}

// A line as the message shows it: tabs as blanks, cut to a readable length.
std::string Shown(std::string_view line) {
  std::string s(line.substr(0, 120));
  for (char& c : s)
    if (c == '\t') c = ' ';
  return "\"" + s + (line.size() > 120 ? "...\"" : "\"");
}

}  // namespace

int ConvertDlsALV(const char* input, const char* output, std::string* why) {
  std::string text;
  if (!output || !*output || !ReadExportText(input, text))
    return NothingConverted(why, UnreadableExportReason(input));
  double time = 0;
  if (!ClockTime(text, &time)) return NothingConverted(why, MissingKey("Time"));
  const char* keys[] = {"Temperature ", "Viscosity ", "Index", "Wavelength "};
  double values[4];
  for (int i = 0; i < 4; ++i)
    if (!NumberAfterKey(text, keys[i], '\t', &values[i])) return NothingConverted(why, MissingKey(keys[i]));
  std::vector<Angle> angles;
  std::string missing;
  bool multiAngle = false;
  if (!ReadAngles(text, &angles, &multiAngle, &missing)) return NothingConverted(why, MissingKey(missing));
  const int nAngles = static_cast<int>(angles.size());

  std::size_t title = text.find("Lag [ms]");
  if (title == std::string::npos) title = text.find("Correlation");
  if (title == std::string::npos) return NothingConverted(why, MissingKey("Correlation"));

  std::vector<ConvertedDlsSet> sets(angles.size());
  for (int k = 0; k < nAngles; ++k) {
    DlsHeader& h = sets[k].header;
    h.xTime = time;
    h.xTemperature = static_cast<float>(values[0] - 273.15);
    h.xViscosity = static_cast<float>(values[1] * 0.01);
    h.xRefractiveIndex = static_cast<float>(values[2]);
    h.xWavelength = static_cast<float>(values[3] * 1e-9);
    h.xAngle = static_cast<float>(angles[k].degrees);
    h.xMeanIntensity = static_cast<float>(angles[k].meanIntensity * 1000);
  }
  std::vector<double> row(static_cast<std::size_t>(nAngles) + 1);
  int n = 0;
  bool closed = false;
  for (std::size_t line = NextLineStart(text, title); line != std::string::npos && n < kMaxBlockPoints;
       line = NextLineStart(text, line), ++n) {
    const std::string_view content = LineAt(text, line);
    if (EndsBlock(content)) {
      closed = true;
      break;
    }
    // A lag with fewer values than angles, or a value such as NaN, is a damaged export: ending the
    // block there would write shortened functions that look whole and fit to wrong sizes.
    if (!LeadingNumbers(content, "", nAngles + 1, row.data()))
      return NothingConverted(why, "line " + std::to_string(LineNumber(text, line)) + " of " + input +
                                       " cannot be read as a lag and " + std::to_string(nAngles) +
                                       (nAngles == 1 ? " value" : " values") + ": " + Shown(content) +
                                       "\nnothing was written");
    for (int k = 0; k < nAngles; ++k) sets[k].Add(row[0] * 1e-3, row[k + 1]);
  }
  // The export closes the block with an empty line (or the next block's title).  A text that ends
  // inside it was cut: its last lines are missing, and a function shortened at a line end looks
  // whole and fits to wrong sizes.  1000 points end the block as well.
  if (!closed && n < kMaxBlockPoints)
    return NothingConverted(why, CutShort(text, input, "the correlation block has no empty line after it"));
  if (n == 0)
    return NothingConverted(why, "the correlation block after line " +
                                     std::to_string(LineNumber(text, title)) + " of " + input +
                                     " holds no lines\nnothing was written");
  DlsOutputFiles files;
  for (int k = 0; k < nAngles; ++k)
    files.emplace_back(multiAngle ? AngleFileName(output, k + 1) : std::string(output), &sets[k]);
  return WriteConvertedSets(files, why);
}
