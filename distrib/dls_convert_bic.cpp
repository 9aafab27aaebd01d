// The BIC exports: one stream of numbers whose meaning is given by position.

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "distrib/dls_converters.h"
#include "distrib/dls_export_text.h"
#include "scandata/text_words.h"

namespace {

constexpr std::size_t kDescriptionLineChars = 99;
constexpr std::size_t kDescriptionChars = 199;

// The line that begins at pos, cut to kDescriptionLineChars; the position of the next line
// (npos at the end of the text).
std::string DescriptionLine(const std::string& text, std::size_t* pos) {
  if (*pos == std::string::npos) return {};
  const std::string_view line = LineAt(text, *pos);
  *pos = NextLineStart(text, *pos);
  return std::string(line.substr(0, kDescriptionLineChars));
}

// firstData: the position of the first lag word (1-based); withDescription: 9kdlsw32's count in
// two parts and its four lines of description after the pairs.
int ConvertBicStream(const char* input, const char* output, int firstData, bool withDescription,
                     std::string* why) {
  std::string text;
  if (!output || !*output || !ReadExportText(input, text))
    return NothingConverted(why, UnreadableExportReason(input));
  ExportWords words(text, 0);
  std::vector<double> head(static_cast<std::size_t>(firstData), 0.0);  // [1..firstData-1]
  for (int w = 1; w < firstData; ++w)
    if (!words.Number(&head[w]))
      return NothingConverted(why, CutShort(text, input,
                                            "the header ends at word " + std::to_string(w) + " of " +
                                                std::to_string(firstData - 1)));
  const long first = Truncate<long>(head[7]);
  const long second = withDescription ? Truncate<long>(head[21]) : 0;
  if (second > 0 ? first > std::numeric_limits<long>::max() - second
                 : first < std::numeric_limits<long>::min() - second)
    return NothingConverted(why, "the number of points (words 7 and 21) is out of range");
  const long points = first + second;
  if (points < 1) return NothingConverted(why, "no points (word 7)");
  const double baseline = head[23];
  if (!(baseline > 0)) return NothingConverted(why, "the baseline (word 23) is not positive");

  ConvertedDlsSet set;
  DlsHeader& h = set.header;
  h.xMeanIntensity = static_cast<float>(head[2]);
  h.xAngle = static_cast<float>(head[9]);
  h.xWavelength = static_cast<float>(head[10] * 1e-9);
  h.xTemperature = static_cast<float>(head[11] - 273.15);
  h.xViscosity = static_cast<float>(head[12] * 0.01);
  h.xRefractiveIndex = static_cast<float>(head[14]);
  for (long p = 1; p <= points; ++p) {
    double lag = 0, counts = 0;
    if (!words.Number(&lag) || !words.Number(&counts))
      return NothingConverted(why, CutShort(text, input,
                                            "the data end after " + std::to_string(p - 1) + " of " +
                                                std::to_string(points) + " points"));
    set.Add(lag * 1e-6, counts / baseline - 1);
  }
  if (withDescription) {
    // The four lines of description follow the pairs: a text that ends on the line of the last
    // pair was cut, perhaps inside its last number.
    if (text.find('\n', words.Position()) == std::string::npos)
      return NothingConverted(why, CutShort(text, input, "the description lines after the data are missing"));
    std::size_t line = NextLineStart(text, words.Position() == 0 ? 0 : words.Position() - 1);
    std::string parts[4];
    for (std::string& part : parts) part = DescriptionLine(text, &line);
    set.description = "sample: " + parts[0] + ", operator: " + parts[1] + ", " + parts[2] + ", " + parts[3];
    if (set.description.size() > kDescriptionChars) set.description.resize(kDescriptionChars);
  }
  return WriteConvertedSets({{output, &set}}, why);
}

}  // namespace

int ConvertDlsBIC(const char* input, const char* output, std::string* why) {
  return ConvertBicStream(input, output, 38, true, why);
}

int ConvertDlsOldDosBIC(const char* input, const char* output, std::string* why) {
  return ConvertBicStream(input, output, 24, false, why);
}
