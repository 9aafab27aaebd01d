/*
 * Reads and writes light-scattering correlation files and converts loaded values between g(2)-1
 * and g(1). Reading splits the text into lines, checks the header letter, gathers the points and
 * only then allocates the arrays and fills the caller's outputs. The public writers all end in
 * WriteDlsdatCurve, which writes the file and hands back whether a value exceeded 1; the callers
 * differ in who tells the user. The two conversions are guarded by bFieldACF in the header record,
 * so the record and its values must be kept together.
 */
#include "scandata/dlsdat_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "platform/core/error_box.h"
#include "platform/core/file_reading.h"
#include "platform/core/replacing_file.h"
#include "scandata/globals.h"
#include "scandata/text_words.h"

namespace {

// The closing zero may land at index 99, so szDescription must hold at least 100 characters.
constexpr int kDescriptionChars = 99;

bool IsDescriptionChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the terminating zero of its string, so '\0' has to be ruled out first.
  return c != '\0' && std::strchr(" #\\_/:,.", c) != nullptr;
}

// The views point into text, which must outlive them and stay unchanged. Empty lines inside the
// text are kept, so the header is looked for strictly on the second line; a newline at the very
// end adds no further line.
std::vector<std::string_view> Lines(const std::string& text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(std::string_view(text).substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

void CopyDescription(std::string_view line, DlsHeader& h) {
  int n = 0;
  // Copying ends at the first character not allowed rather than skipping it: "Lysozyme (5 mg)"
  // becomes "Lysozyme " because of the bracket.
  while (n < kDescriptionChars && static_cast<std::size_t>(n) < line.size() && IsDescriptionChar(line[n])) {
    h.szDescription[n] = line[n];
    ++n;
  }
  h.szDescription[n] = '\0';
}

bool IsBlankLine(std::string_view line) {
  for (char c : line)
    if (!IsBlank(c)) return false;
  return true;
}

// The letter of the header line (A or C), 0 for any other line.
char HeaderLetter(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i < line.size() && (line[i] == 'A' || line[i] == 'C')) return line[i];
  return 0;
}

void ReadHeaderValues(std::string_view line, DlsHeader& h) {
  const std::string text(line);
  // Relies on HeaderLetter having accepted the line: only blanks precede the letter, so the first
  // A or C found is the header letter itself. The values must then be read in the order of the
  // file, as each call takes the next word.
  const std::size_t letter = text.find_first_of("AC");
  WordReader words(text, letter + 1);
  h.xTemperature = ToFloat(words.number());
  h.xTime = words.number();
  h.xMeanIntensity = ToFloat(words.number());
  h.xRefractiveIndex = ToFloat(words.number());
  h.xViscosity = ToFloat(words.number());
  h.xAngle = ToFloat(words.number());
  h.xWavelength = ToFloat(words.number());
}

struct Point {
  float logLag;
  float value;
};

// The data block: one point per line that begins with a positive lag, blank lines passed over.
std::vector<Point> ReadPoints(const std::vector<std::string_view>& lines, std::size_t first) {
  std::vector<Point> points;
  for (std::size_t k = first; k < lines.size(); ++k) {
    if (IsBlankLine(lines[k])) continue;
    const std::string text(lines[k]);
    WordReader words(text, 0);
    const double lag = words.number();
    // Written as a negation so that NaN ends the data too. It also keeps zero and negative lags
    // away from the logarithm below.
    if (!(lag > 0)) break;
    const float logLag = ToFloat(std::log10(lag));
    points.push_back({logLag, ToFloat(words.number())});
  }
  return points;
}

// A header value held as float, as the decimal number it stands for: its shortest decimal form
// read back as a double, so that a mean temperature of 20.55 is written 20.550000, not the
// 20.549999 of the float's binary value.
double HeaderDecimal(float v) {
  char text[32];
  const auto printed = std::to_chars(text, text + sizeof text, v);
  // from_chars leaves d alone if it fails, so the plain float value is the fallback. The printed
  // text has no closing zero; printed.ptr marks its end.
  double d = v;
  std::from_chars(text, printed.ptr, d);
  return d;
}

void ReportCannotOpen(const char* path) {
  const std::string message = std::string("\n\aAttention: could not open ") + path;
  ErrorBox(message.c_str(), 0);
}

}  // namespace

std::string UnreadDlsdatText(const std::string& path) {
  // An empty text means that size was not the reason for the refusal, and the path then stands
  // alone.
  const std::string tooLarge = platform::TooLargeText(path, kMaxDlsdatFileBytes);
  return tooLarge.empty() ? path : path + "\n" + tooLarge;
}

int ReadDlsdatFile(const char* path, DlsHeader* header, int* nPoints, float** lags, float** values,
                   int keepG2) {
  if (!path || !header || !nPoints || !lags || !values) return 0;
  *nPoints = 0;
  std::string text;
  if (!ReadWholeFile(path, text, kMaxDlsdatFileBytes)) return 0;
  const std::vector<std::string_view> lines = Lines(text);
  if (lines.size() < 2) return 0;
  const char letter = HeaderLetter(lines[1]);
  if (letter == 0) return 0;
  const std::vector<Point> points = ReadPoints(lines, 2);
  // Last check before the arrays are made, so the early returns have nothing to free and leave
  // header, lags and values untouched.
  if (points.empty()) return 0;

  DlsHeader h;
  CopyDescription(lines[0], h);
  ReadHeaderValues(lines[1], h);
  const int n = static_cast<int>(points.size());
  float* x = vector(1, n);
  float* y = vector(1, n);
  for (int k = 1; k <= n; ++k) {
    x[k] = points[static_cast<std::size_t>(k - 1)].logLag;
    y[k] = points[static_cast<std::size_t>(k - 1)].value;
    // The 1 must come off before the square root: a g(2) of 1.25 becomes 0.25 and then a g(1) of
    // 0.5.
    if (letter == 'C') y[k] -= 1.0f;
  }
  h.nPoints = n;
  // Must be 0 before the conversion, which does nothing when the flag is already set.
  h.bFieldACF = 0;
  if (!keepG2) ConvertToFieldAutocorrelation(n, y, &h);
  *header = h;
  *nPoints = n;
  *lags = x;
  *values = y;
  return 1;
}

namespace {

// The writer itself; *aboveOne tells whether a written value exceeds 1.  reportFailure: a file
// that cannot be written is reported here; otherwise the caller reports it.
int WriteDlsdatCurve(const char* path, const CCurve& curve, const char* description, const DlsHeader& header,
                     bool* aboveOneOut, bool reportFailure = true,
                     bool lagsInSeconds = bDlsLagsInSeconds != 0) {
  *aboveOneOut = false;
  if (!path) return 1;
  platform::ReplacingFile out(path, "w");
  std::FILE* f = out.get();
  if (!f) {
    if (reportFailure) ReportCannotOpen(path);
    return 1;
  }
  const DlsHeader& h = header;
  // The values go out as g(2)-1 whatever bFieldACF says, so a caller holding g(1) data has to run
  // ConvertToIntensityAutocorrelation first.
  std::fprintf(f, "%s\n", description ? description : "");
  std::fprintf(f, "A %f %ld %.2f %f %f %f %e\n", HeaderDecimal(h.xTemperature), Truncate<long>(h.xTime),
               HeaderDecimal(h.xMeanIntensity), HeaderDecimal(h.xRefractiveIndex),
               HeaderDecimal(h.xViscosity), HeaderDecimal(h.xAngle), HeaderDecimal(h.xWavelength));
  bool aboveOne = false;
  // A curve lacking x or y gives a file with just the two heading lines, which counts as success.
  // If the two lengths differ, the shorter one decides.
  const std::uint32_t n = curve.x && curve.y ? curve.Count() : 0;
  for (std::uint32_t p = 0; p < n && p < curve.y->count; ++p) {
    const double x = curve.x->data[p];
    // With log lags, x = -3 is written as 1.00000e-03.
    const double lag = lagsInSeconds ? x : std::pow(10.0, x);
    const double value = curve.y->data[p];
    // Tests the value itself, not the printed digits: a float just above 1 raises the flag
    // although the file shows 1.00000e+00.
    if (value > 1) aboveOne = true;
    std::fprintf(f, "   %1.5e  %1.5e \n", lag, value);
  }
  // The flag is handed out only after Commit succeeds, so a failed write never brings up the range
  // message as well.
  if (!out.Commit()) {
    if (reportFailure) ReportCannotOpen(path);
    return 1;
  }
  *aboveOneOut = aboveOne;
  return 0;
}

}  // namespace

int WriteDlsdatCurveFile(const char* path, const CCurve& curve, const char* description,
                         const DlsHeader& header) {
  bool aboveOne = false;
  const int result = WriteDlsdatCurve(path, curve, description, header, &aboveOne);
  if (aboveOne) ErrorBox("please check DLSDAT format - should be g(2)-1", 0);
  return result;
}

int WriteDlsdatArraysChecked(const char* path, int n, const float* lags, const float* values,
                             const char* description, const DlsHeader& header, bool* aboveOne) {
  return WriteDlsdatArraysChecked(path, n, lags, values, description, header, aboveOne,
                                  bDlsLagsInSeconds != 0);
}

int WriteDlsdatArraysChecked(const char* path, int n, const float* lags, const float* values,
                             const char* description, const DlsHeader& header, bool* aboveOne,
                             bool lagsInSeconds) {
  bool above = false;
  int result = 1;
  // A negative n, or missing arrays with n above 0, returns 1 without opening the file or showing
  // a box. With n = 0 the arrays may be null.
  if (n >= 0 && (n == 0 || (lags && values))) {
    CVector x, y;
    // The views only read the arrays.
    x.AttachFrom(const_cast<float*>(lags), static_cast<std::uint32_t>(n), 1);
    y.AttachFrom(const_cast<float*>(values), static_cast<std::uint32_t>(n), 1);
    CCurve curve(&x, &y);
    // Whoever passes aboveOne takes over both messages, so the failure box is turned off along
    // with the range box.
    result = WriteDlsdatCurve(path, curve, description, header, &above, aboveOne == nullptr, lagsInSeconds);
  }
  if (aboveOne)
    *aboveOne = above;
  else if (above)
    ErrorBox("please check DLSDAT format - should be g(2)-1", 0);
  return result;
}

int WriteDlsdatArrays(const char* path, int n, const float* lags, const float* values,
                      const char* description, const DlsHeader& header) {
  return WriteDlsdatArraysChecked(path, n, lags, values, description, header, nullptr);
}

int WriteDlsdatFile(const char* path, int n, const float* lags, const float* values, const char* description,
                    const DlsHeader& header) {
  return WriteDlsdatArrays(path, n, lags, values, description ? description : header.szDescription, header);
}

int ConvertToFieldAutocorrelation(int n, float* values, DlsHeader* header) {
  if (!header || header->bFieldACF) return 0;
  for (int k = 1; values && k <= n; ++k) {
    const float v = values[k];
    // The root keeps the sign, so noise around zero survives and can be turned back: -0.04 becomes
    // -0.2. NaN fails both comparisons and becomes 0.
    values[k] = v > 0 ? std::sqrt(v) : v < 0 ? -std::sqrt(-v) : 0.0f;
  }
  // Set even when values is null; the record then changes without any data.
  header->bFieldACF = 1;
  return 1;
}

bool ConvertToIntensityAutocorrelation(int n, float* values, DlsHeader* header) {
  if (!header || !header->bFieldACF) return false;
  // Multiplying by the absolute value undoes the signed root, apart from rounding: -0.2 gives
  // -0.04 again, where a plain square would lose the sign.
  for (int k = 1; values && k <= n; ++k) values[k] = values[k] * std::fabs(values[k]);
  header->bFieldACF = 0;
  return true;
}
