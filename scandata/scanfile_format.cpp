/*
 * Turns scan text files into 1-based float arrays with a header record, and writes such arrays
 * back as text. A read takes the whole file into memory, picks comment and meniscus from the raw
 * text and counts line ends to fix the number of rows. One word reader then runs through header
 * and rows, so each step must consume exactly the words of its part. Outside the electrophoresis
 * mode the header step sets the global detection flags from which the row rules are chosen, so
 * that order matters. Rows are averaged and despiked as they arrive, and the caller's arrays are
 * allocated once the final count is known.
 */
#include "scandata/scanfile_format.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "platform/core/error_box.h"
#include "platform/core/file_reading.h"
#include "platform/core/file_times.h"
#include "platform/core/replacing_file.h"
#include "scandata/globals.h"
#include "scandata/text_words.h"

namespace {

// (60 / 2 pi)^2: turns w2t (rad^2/s) into rpm^2 s.
constexpr double kW2tToRpm2Seconds = 91.189065278104;
constexpr double kNoAcceleration = 1e6;  // rpm/s, "no ramp could be derived"
// szComment must hold at least one character more than this, because ReadComment puts the
// terminator at index 99 when the comment is full.
constexpr int kCommentChars = 99;

bool IsTypeLetter(char c) { return c == 'R' || c == 'W' || c == 'I' || c == 'P' || c == 'F' || c == 'V'; }

// The characters a comment keeps; the copy stops at the first other one.
bool IsCommentChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the terminator of the list, so a zero byte needs its own test to count as a
  // stop.
  return std::strchr(" []_-#/\\:,.", c) != nullptr && c != '\0';
}

void ReadFileTimes(const char* path, ScanHeader& h) {
  const platform::FileTimes t = platform::GetFileTimes(path);
  if (!t.valid) {
    h.bHasFileTimes = 0;
    return;
  }
  h.ftLastAccess = FileTimeFromUnix(t.accessSec, t.accessNsec);
  h.ftLastWrite = FileTimeFromUnix(t.modifySec, t.modifyNsec);
  h.ftCreation = h.ftLastWrite;
  h.bHasFileTimes = 1;
}

// The tags are searched in the kept copy, not in the raw line: a tag behind the 99th character or
// behind a stopping character such as ';' does not set bTimeCorrected.
void ReadComment(const std::string& text, ScanHeader& h) {
  int n = 0;
  while (n < kCommentChars && static_cast<std::size_t>(n) < text.size() && text[n] != '\n' &&
         IsCommentChar(text[n])) {
    h.szComment[n] = text[n];
    ++n;
  }
  h.szComment[n] = '\0';
  const std::string_view comment(h.szComment);
  h.bTimeCorrected = comment.find("[TIMESTAMP CORRECTED") != std::string_view::npos ||
                     comment.find("[T OK]") != std::string_view::npos;
}

// The number that starts within the 6 characters before " - meniscus" (first occurrence).
float ReadStoredMeniscus(const std::string& text) {
  const std::size_t at = text.find(" - meniscus");
  if (at == std::string::npos) return 0.0f;
  // The position is unsigned, so a label nearer than 6 characters to the start must begin at 0
  // instead of wrapping. For "m 6.05 - meniscus" the window is "m 6.05"; the loop skips "m " and
  // 6.05 is parsed.
  std::size_t start = at >= 6 ? at - 6 : 0;
  while (start < at && !(std::isdigit(static_cast<unsigned char>(text[start])) || text[start] == '.' ||
                         text[start] == '-' || text[start] == '+'))
    ++start;
  return ToFloat(ParseNumber(std::string_view(text).substr(start, at - start)));
}

// The number after a label in the comment, 0 when the label is absent.
double CommentValue(const char* comment, const char* label) {
  const char* at = std::strstr(comment, label);
  if (!at) return 0.0;
  const std::string rest(at + std::strlen(label));
  WordReader words(rest, 0);
  return words.number();
}

// Line ends that close the header line and the data lines.  Outside the electrophoresis mode a
// line that begins with the digit 0 ends the data (the line end in front of it closes the last
// data line).  A last line that holds data but no line end counts as closed too: files saved by
// editors without a final line end keep their last point.
long CountLineEnds(const std::string& text, std::size_t headerPos, bool electrophoresis) {
  // The result includes the header line, which the caller subtracts. A header and three rows give
  // 4 with or without a final line end: either four line ends, or three plus the unclosed last
  // line.
  long count = 0;
  std::size_t lineStart = headerPos;
  for (std::size_t i = headerPos; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    ++count;
    lineStart = i + 1;
    // Looks at the first column only: "0.5" there ends the data, while "   0.5", indented as
    // WriteScanFile writes it, is a row.
    if (!electrophoresis && i + 1 < text.size() && text[i + 1] == '0') return count;
  }
  for (std::size_t i = lineStart; i < text.size(); ++i)
    if (!std::isspace(static_cast<unsigned char>(text[i]))) return count + 1;
  return count;
}

void SetTypeFlags(char letter) {
  // Clears all four flags first, so nothing of the previously read file survives.
  bAbsorbanceData = bIntensityData = bInterferenceData = bFluorescenceData = 0;
  switch (letter) {
    case 'R':
    case 'W':
      bAbsorbanceData = 1;
      break;
    case 'I':
    case 'V':
      bIntensityData = 1;
      break;
    case 'P':
      bInterferenceData = 1;
      break;
    case 'F':
      bFluorescenceData = 1;
      break;  // the absorbance flag follows after the rows
    default:
      break;
  }
  // For F the absorbance flag is still 0 here, which selects the fluorescence level. I, V and P
  // leave xSpikeLevel as it was; ChooseRowRules turns spike removal off for them.
  if (bAbsorbanceData)
    xSpikeLevel = xSpikeLevelAbsorbance;
  else if (bFluorescenceData)
    xSpikeLevel = xSpikeLevelFluorescence;
}

// Rotor acceleration of a linear ramp that gives the recorded time and w2t.
void DeriveAcceleration(ScanHeader& h) {
  const double rpm2 = static_cast<double>(h.fRpm) * h.fRpm;
  if (rpm2 == 0) {
    h.dAccelTime = 0;
    h.dAccelRate = kNoAcceleration;
    return;
  }
  // During a linear ramp of length a the integral of the squared speed is a third of its
  // full-speed value, so w2t = omega^2 (t - 2a/3) and a = 1.5 (t - w2t/omega^2). At 50000 rpm, a
  // time of 1000 s with a w2t worth 900 s of full speed gives a = 150 s and a rate of about 333
  // rpm/s.
  h.dAccelTime = 1.5 * (rpm2 * h.dTime - kW2tToRpm2Seconds * h.dW2t) / rpm2;
  h.dAccelRate = h.dAccelTime > 0 ? h.fRpm / h.dAccelTime : kNoAcceleration;
}

// Each call takes the next word, so these statements must stay in the order of the header fields.
void ReadOrdinaryHeader(WordReader& words, char letter, ScanHeader& h) {
  SetTypeFlags(letter);
  h.cType = letter;
  h.nCell = Truncate<std::int32_t>(words.number());
  h.fTemperature = ToFloat(words.number());
  h.fRpm = ToFloat(words.number());
  h.dTime = words.number();
  h.dW2t = words.number();
  h.fWavelength = ToFloat(words.number());
  h.nCount = Truncate<std::int32_t>(words.number());
  // WriteScanFile writes dRecordedTime, so changing dTime alone does not alter the time in a
  // rewritten file.
  h.dRecordedTime = h.dTimeCopy = h.dTime;
  DeriveAcceleration(h);
}

// Leaves the detection flags and xSpikeLevel as they were, since SetTypeFlags is not called. The
// two unused words must still be consumed, or the first row would start with one of them.
void ReadElectrophoresisHeader(WordReader& words, char letter, ScanHeader& h) {
  h.cType = letter;
  words.next();
  const double t = words.number();
  h.fWavelength = ToFloat(words.number());
  h.nCount = Truncate<std::int32_t>(words.number());
  words.next();
  h.dTime = h.dW2t = t;
  h.dRecordedTime = h.dTimeCopy = t;
  h.nCell = 0;
  h.fTemperature = 20.0f;
  h.fRpm = 1.0f;
  // Set directly: DeriveAcceleration with speed 1 and w2t equal to the time would give a negative
  // ramp time.
  h.dAccelRate = kNoAcceleration;
  h.dAccelTime = 0;
}

// Needs cType and szComment, so it runs after the comment and the header are read, and before an
// electrophoresis scan has its type changed to R.
void ReadFluorescenceSettings(ScanHeader& h) {
  h.bFluorescence = 0;
  h.fVoltage = 0;
  h.nGain = h.nRange = 0;
  if (h.cType != 'F') return;
  h.bFluorescence = 1;
  // Holds for F files without a tag too. The caller's timeTag was stored earlier and reports only
  // what the comment says.
  h.bTimeCorrected = 1;
  h.fVoltage = ToFloat(CommentValue(h.szComment, "Voltage: "));
  h.nGain = Truncate<std::int32_t>(CommentValue(h.szComment, "Gain: "));
  h.nRange = Truncate<std::int32_t>(CommentValue(h.szComment, "Range: "));
}

enum class Layout { NColumn, ThreeColumn, TwoColumn };

struct Rows {
  std::vector<float> r, y, z;  // kept rows, 1-based (slot 0 unused)
  // Never exceeds the number of rows read, so arrays of that number plus one suffice.
  long kept = 0;
};

struct RowRules {
  Layout layout;
  int columns;   // values per row
  float width;   // averaging width, cm
  bool despike;  // spike removal applies to this file
  float spikeLevel;
};

// Averages a row into the current run or keeps it as a row of its own, then removes the
// previous row when it stands out from both neighbours as a spike.
void AddRow(Rows& rows, const RowRules& rules, float r, float y, float z, float& runStart, float& merged) {
  long& k = rows.kept;
  // The run is measured from its first radius, not from the moving average, so it cannot creep
  // beyond the width. With width 0.003 the radii 6.000, 6.001 and 6.002 become one point at 6.001,
  // and 6.004 starts the next run.
  if (rules.width > 0 && k >= 1 && r < runStart + rules.width) {
    rows.r[k] = (merged * rows.r[k] + r) / (merged + 1);
    rows.y[k] = (merged * rows.y[k] + y) / (merged + 1);
    rows.z[k] = (merged * rows.z[k] + z) / (merged + 1);
    merged += 1;
    return;
  }
  ++k;
  rows.r[k] = r;
  rows.y[k] = y;
  rows.z[k] = z;
  runStart = r;
  merged = 1;
  // A spike can be judged only when the row after it arrives. With level 0.1 and signals 0.50,
  // 0.51, 0.90, 0.52, the fourth row differs from the third by 0.38 and the third from the second
  // by 0.39, so the fourth takes the third's place. runStart and merged already belong to the
  // moved row, so averaging goes on correctly in its new slot.
  if (rules.despike && k >= 4 && std::fabs(rows.y[k - 1] - rows.y[k - 2]) > rules.spikeLevel &&
      std::fabs(rows.y[k] - rows.y[k - 1]) > rules.spikeLevel) {
    rows.r[k - 1] = rows.r[k];
    rows.y[k - 1] = rows.y[k];
    rows.z[k - 1] = rows.z[k];
    --k;
  }
}

// Reads the global flags and xSpikeLevel, so the header must have been read first. The layout
// decides how many words a row takes and whether a third column can be returned.
RowRules ChooseRowRules(const ScanHeader& h, bool electrophoresis, bool thirdWanted, float width) {
  RowRules rules{};
  rules.width = width > 0 ? width : 0;
  rules.spikeLevel = xSpikeLevel;
  if (bNColumnFormat) {
    rules.layout = Layout::NColumn;
    // Radius and signal are read from every row, so fewer than two columns is not possible.
    rules.columns = nDataFileColumns < 2 ? 2 : nDataFileColumns;
  } else if ((h.nCount > 1 && thirdWanted && !bInterferenceData) || bIntensityData || electrophoresis ||
             bFluorescenceData) {
    rules.layout = Layout::ThreeColumn;
    rules.columns = 3;
  } else {
    rules.layout = Layout::TwoColumn;
    // Rows outside interference data still hold three words here; the third is read although it is
    // not returned, because otherwise the next row would start with it.
    rules.columns = bInterferenceData ? 2 : 3;
  }
  rules.despike = bRemoveSpikes && (bAbsorbanceData || bFluorescenceData) && !bInterferenceData &&
                  (rules.layout == Layout::NColumn || !electrophoresis);
  return rules;
}

bool ReadRows(WordReader& words, long rowCount, const RowRules& rules, Rows& rows) {
  try {
    // Sized for every row at once, so AddRow can write by index; a failed allocation becomes an
    // ordinary read failure.
    rows.r.assign(static_cast<std::size_t>(rowCount) + 1, 0.0f);
    rows.y.assign(static_cast<std::size_t>(rowCount) + 1, 0.0f);
    rows.z.assign(static_cast<std::size_t>(rowCount) + 1, 0.0f);
  } catch (const std::bad_alloc&) {
    return false;
  }
  float runStart = 0, merged = 1;
  for (long row = 1; row <= rowCount; ++row) {
    const float r = ToFloat(words.number());
    const float y = ToFloat(words.number());
    float z = 0;
    if (rules.layout == Layout::NColumn) {
      for (int c = 3; c <= rules.columns; ++c) words.next();
    } else if (rules.columns == 3) {
      z = ToFloat(words.number());
    }
    AddRow(rows, rules, r, y, z, runStart, merged);
  }
  // Drops closing rows whose radius is exactly 0. If nothing else was kept, the count falls to 0
  // and ReadScanFile fails.
  if (rules.layout == Layout::TwoColumn && rows.kept > 0 && rows.r[rows.kept] == 0.0f)
    while (rows.kept > 0 && rows.r[rows.kept] == 0.0f) --rows.kept;
  return true;
}

}  // namespace

int ReadScanFile(const char* path, ScanHeader* header, int* count, float** radius, float** signal,
                 float** third, std::uint8_t* timeTag, float width) {
  if (!path || !header || !count || !radius || !signal) return 0;
  *count = 0;
  *radius = *signal = nullptr;
  if (third) *third = nullptr;
  ScanHeader& h = *header;
  h = ScanHeader{};

  std::string text;
  if (!ReadWholeFile(path, text, kMaxScanFileBytes)) return 0;
  ReadFileTimes(path, h);

  const bool electrophoresis = bElectrophoresisData != 0;
  const std::size_t firstLineEnd = text.find('\n');
  const std::size_t headerPos = firstLineEnd == std::string::npos ? text.size() : firstLineEnd + 1;

  ReadComment(text, h);
  if (timeTag) *timeTag = h.bTimeCorrected;
  h.fMeniscus = ReadStoredMeniscus(text);

  // Must precede the word reader: it guarantees that a letter stands at headerPos, so the first
  // word is not empty when its first character is taken.
  if (headerPos >= text.size() || !IsTypeLetter(text[headerPos])) return 0;
  const long rowCount = CountLineEnds(text, headerPos, electrophoresis) - 1;
  if (rowCount < 1) return 0;

  WordReader words(text, headerPos);
  const char letter = words.next()[0];
  if (electrophoresis)
    ReadElectrophoresisHeader(words, letter, h);
  else
    ReadOrdinaryHeader(words, letter, h);
  ReadFluorescenceSettings(h);

  const RowRules rules = ChooseRowRules(h, electrophoresis, third != nullptr, width);
  Rows rows;
  if (!ReadRows(words, rowCount, rules, rows)) return 0;
  const long n = rows.kept;
  if (n < 1 || n > INT_MAX - 1) return 0;

  const bool keepThird = rules.layout == Layout::ThreeColumn && third != nullptr;
  float* r = vector(1, n);
  float* y = vector(1, n);
  float* z = keepThird ? vector(1, n) : nullptr;
  // The output pointers are still null at this point, so releasing the local arrays leaves the
  // caller nothing to free.
  if (!r || !y || (keepThird && !z)) {
    free_vector(r, 1, n);
    free_vector(y, 1, n);
    free_vector(z, 1, n);
    return 0;
  }
  for (long p = 1; p <= n; ++p) {
    r[p] = rows.r[p];
    y[p] = rows.y[p];
    if (z) z[p] = rows.z[p];
  }

  if (electrophoresis) {
    for (long p = 1; p <= n; ++p)
      if (y[p] > 0) y[p] = static_cast<float>(std::log10(1000.0 / y[p]));
    bAbsorbanceData = 1;
    h.cType = 'R';
  } else if (h.cType == 'F') {
    // Raised only after the rows, because SetTypeFlags needs it at 0 to pick the fluorescence
    // spike level. Both flags are set from here on.
    bAbsorbanceData = 1;
  }

  h.nPoints = static_cast<std::int32_t>(n);
  *count = static_cast<int>(n);
  *radius = r;
  *signal = y;
  if (third) *third = z;
  return 1;
}

std::string UnreadScanText(const std::string& path) {
  const std::string tooLarge = platform::TooLargeText(path, kMaxScanFileBytes);
  return tooLarge.empty() ? path : path + "\n" + tooLarge;
}

int ReadForeignScanFile(const char* path, ScanHeader* header, int* count, float** radius, float** signal,
                        float** third) {
  // Saved before the call because the read overwrites the globals, and put back whether or not it
  // succeeded.
  const std::uint8_t intensity = bIntensityData, absorbance = bAbsorbanceData, interference = bInterferenceData,
                     fluorescence = bFluorescenceData;
  const int read = ReadScanFile(path, header, count, radius, signal, third, nullptr, 0);
  bIntensityData = intensity;
  bAbsorbanceData = absorbance;
  bInterferenceData = interference;
  bFluorescenceData = fluorescence;
  return read;
}

int WriteScanFile(const char* path, int n, float* radius, float* signal, const float* third,
                  const char* comment, std::uint8_t /*timeCorrected*/, const ScanHeader* header) {
  if (!path || !header || (n > 0 && (!radius || !signal))) return 1;
  const std::string given =
      comment ? std::string(comment)
              : std::string(header->szComment, strnlen(header->szComment, sizeof header->szComment));
  const bool tagged =
      given.find("[TIMESTAMP CORRECTED") != std::string::npos || given.find("[T OK]") != std::string::npos;
  // In front, the tag lies within the characters that ReadComment keeps, however long the rest is
  // or whatever it contains.
  const std::string commentLine = tagged ? given : "[T OK]" + given;

  char message[64 + 4096];
  // Binary mode, because the CR LF pairs are written explicitly.
  platform::ReplacingFile out(path, "wb");
  std::FILE* f = out.get();
  if (!f) {
    std::snprintf(message, sizeof message, "\n\aAttention: could not open %s", path);
    ErrorBox(message, 0);
    return 1;
  }

  const ScanHeader& h = *header;
  std::fprintf(f, "%s\r\n", commentLine.c_str());
  const char letter = h.cType;
  // Speed and time are written as whole numbers with the fraction cut off, so 1200.9 s is stored
  // as 1200.
  const long rpm = Truncate<long>(h.fRpm);
  const long seconds = Truncate<long>(h.dRecordedTime);
  const double w2t = ToFloat(h.dW2t);
  if (letter == 'W' || letter == 'V')
    std::fprintf(f, "%c %d %2.1f %ld %ld %1.4e %1.3f %d\r\n", letter, h.nCell, h.fTemperature, rpm, seconds,
                 w2t, h.fWavelength, h.nCount);
  else
    std::fprintf(f, "%c %d %2.1f %ld %ld %1.4e %d %d\r\n", letter, h.nCell, h.fTemperature, rpm, seconds, w2t,
                 Truncate<int>(h.fWavelength), h.nCount);

  if (n > 0) {
    CVector r, y;
    r.AttachFrom(radius, static_cast<std::uint32_t>(n), 1);
    y.AttachFrom(signal, static_cast<std::uint32_t>(n), 1);
    // The views count from 0 and third from 1, so r.data[p] belongs with third[p + 1].
    for (int p = 0; p < n; ++p) {
      // A missing third column is written as 0 for types other than P, which keeps three words in
      // each row for the reader.
      if (letter == 'P' && !third)
        std::fprintf(f, "   %1.4f  %1.5e \r\n", r.data[p], y.data[p]);
      else
        std::fprintf(f, "   %1.4f  %1.5e   %1.5e \r\n", r.data[p], y.data[p], third ? third[p + 1] : 0.0f);
    }
  }
  if (!out.Commit()) {
    std::snprintf(message, sizeof message, "\n\aAttention: could not write %s", path);
    ErrorBox(message, 0);
    return 1;
  }

  // The times go on after Commit, when the new file stands under its final path; a failure here
  // leaves the written data in place.
  if (h.bHasFileTimes) {
    platform::FileTimes t;
    t.valid = true;
    UnixFromFileTime(h.ftLastAccess, &t.accessSec, &t.accessNsec);
    UnixFromFileTime(h.ftLastWrite, &t.modifySec, &t.modifyNsec);
    if (!platform::SetFileTimes(path, t)) return 2;
  }
  return 0;
}
