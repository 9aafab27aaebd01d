/*
 * Carries an instrument's export from file to text, from text to numbers, and from converted sets
 * to files on disk. Text is loaded and its line ends unified first; the searches for keys, lines
 * and words then work on positions in that one string and hand out views into it, so it must
 * outlive them unchanged. Failures come back as false, npos or 0, and the reason text is built
 * separately for the caller's message. Writing checks the folder, then saves set after set and
 * records each success in a log that lasts as long as the program.
 */
#include "distrib/dls_export_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/core/file_reading.h"
#include "scandata/dlsdat_format.h"
#include "scandata/globals.h"
#include "scandata/text_words.h"
#include "scandata/work_folder.h"

bool ReadExportText(const char* path, std::string& text) {
  text.clear();
  if (!path || !*path) return false;
  // ReadWholeFile has turned CR LF into LF; what CRs are left end lines of their own.
  if (!ReadWholeFile(path, text, kMaxExportFileBytes)) return false;
  // Replacing character for character keeps the length of the text.
  for (char& c : text)
    if (c == '\r') c = '\n';
  return true;
}

std::string UnreadableExportReason(const char* path) {
  // Called after a failed read, it asks about the size afresh; an empty answer means that size was
  // not the cause.
  const std::string tooLarge = platform::TooLargeText(path ? path : "", kMaxExportFileBytes);
  return tooLarge.empty() ? std::string("the file cannot be read") : tooLarge;
}

bool WordIsNumber(std::string_view word, double* value) {
  const char* begin = word.data();
  const char* end = begin + word.size();
  // std::from_chars does not accept a leading plus sign, so it is stepped over.
  if (begin < end && *begin == '+') ++begin;
  if (begin == end) return false;
  const unsigned char first = static_cast<unsigned char>(*begin);
  // std::from_chars would also take words such as "inf" and "nan"; the test of the first character
  // turns them away, and the finite check below catches "-inf".
  if (!((first >= '0' && first <= '9') || first == '.' || first == '-')) return false;
  double v = 0;
  const auto result = std::from_chars(begin, end, v, std::chars_format::general);
  // The whole word must be used up, so "12abc" fails, and so does "1e999", which is out of range.
  // On failure *value keeps what it held.
  if (result.ec != std::errc() || result.ptr != end || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

bool ExportWords::Next(std::string_view* word) {
  while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  if (pos_ >= text_.size()) return false;
  const std::size_t start = pos_;
  while (pos_ < text_.size() && !IsBlank(text_[pos_])) ++pos_;
  *word = std::string_view(text_).substr(start, pos_ - start);
  return true;
}

bool ExportWords::Number(double* value) {
  std::string_view word;
  if (!Next(&word)) return false;
  *value = ParseNumber(word);
  return true;
}

// When the text ends first, the words passed so far stay consumed.
bool ExportWords::Skip(int n) {
  std::string_view word;
  for (int i = 0; i < n; ++i)
    if (!Next(&word)) return false;
  return true;
}

bool NumberRightAfterKey(const std::string& text, std::string_view key, double* value) {
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return false;
  // No blank is needed after the key: "ACF[3] =0.41" gives 0.41.
  ExportWords words(text, at + key.size());
  return words.Number(value);
}

bool NumberAfterKey(const std::string& text, std::string_view key, char separator, double* value) {
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return false;
  // The search starts behind the key, so a separator inside the key text does not count. It does
  // not stop at the line end either.
  const std::size_t sep = text.find(separator, at + key.size());
  if (sep == std::string::npos) return false;
  ExportWords words(text, sep + 1);
  return words.Number(value);
}

std::size_t NextLineStart(const std::string& text, std::size_t pos) {
  const std::size_t end = text.find('\n', pos);
  // A line end that closes the text starts no further line: in "a\nb\n" position 0 leads to 2, and
  // position 2 to npos. Loops over lines therefore see no empty extra line.
  if (end == std::string::npos || end + 1 >= text.size()) return std::string::npos;
  return end + 1;
}

std::string_view LineAt(const std::string& text, std::size_t pos) {
  if (pos >= text.size()) return {};
  std::size_t end = text.find('\n', pos);
  if (end == std::string::npos) end = text.size();
  return std::string_view(text).substr(pos, end - pos);
}

bool IsEmptyLine(std::string_view line) {
  for (char c : line)
    if (!IsBlank(c)) return false;
  return true;
}

// Runs of separators count as one, so "3,,4" gives 3 and 4. Numbers read before a failing word are
// already stored, so the array is meaningful only when the result is true.
bool LeadingNumbers(std::string_view line, std::string_view separators, int count, double* numbers) {
  auto isSeparator = [&](char c) { return IsBlank(c) || separators.find(c) != std::string_view::npos; };
  std::size_t pos = 0;
  for (int k = 0; k < count; ++k) {
    while (pos < line.size() && isSeparator(line[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < line.size() && !isSeparator(line[pos])) ++pos;
    if (start == pos || !WordIsNumber(line.substr(start, pos - start), &numbers[k])) return false;
  }
  return true;
}

// Both vectors grow together; Count looks at the lags alone and relies on that.
void ConvertedDlsSet::Add(double lagSeconds, double value) {
  lags.push_back(static_cast<float>(lagSeconds));
  values.push_back(static_cast<float>(value));
}

bool WriteConvertedSet(const std::string& path, const ConvertedDlsSet& set) {
  bool aboveOne = false;
  const int result = WriteDlsdatArraysChecked(path.c_str(), set.Count(), set.lags.data(), set.values.data(),
                                              set.description.c_str(), set.header, &aboveOne, true);
  // A failed write returns before the log is touched, so the log lists written files only.
  if (result != 0) return false;
  DlsConversionLog().push_back({path, set.header.xAngle, aboveOne});
  return true;
}

int WriteConvertedSets(const DlsOutputFiles& files, std::string* why) {
  if (files.empty()) return 0;
  // Every file goes into one folder: one that refuses files is said once, not once per file.
  const std::string folder = FolderOfPath(files.front().first);
  // Only the folder of the first path is tested, so the files of one call should share it. A bare
  // file name has an empty folder, shown as "." in the message.
  if (!FolderAcceptsFiles(folder))
    return NothingConverted(why, "the folder " + (folder.empty() ? std::string(".") : folder) +
                                     " cannot be written to\nnothing was written");
  int written = 0;
  for (const auto& [path, set] : files) {
    if (!WriteConvertedSet(path, *set)) {
      // The number written is also the index of the file that failed. If the second of three
      // fails, written is 1 and 2 < 3, so the message mentions the files left out.
      const bool more = written + 1 < static_cast<int>(files.size());
      if (why) *why = "could not write " + path + (more ? "\nthe files after it were not written" : "");
      return written;
    }
    ++written;
  }
  return written;
}

// The reference gives callers the one shared list, which keeps growing over conversions until a
// caller clears it.
std::vector<DlsWrittenFile>& DlsConversionLog() {
  static std::vector<DlsWrittenFile> log;
  return log;
}

std::string FolderOfPath(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int NothingConverted(std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return 0;
}

std::size_t LineNumber(const std::string& text, std::size_t pos) {
  // Clamping lets npos stand for the end of the text. A line end belongs to the line it closes.
  pos = std::min(pos, text.size());
  return 1 + static_cast<std::size_t>(
                 std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
}

std::string CutShort(const std::string& text, const char* input, const std::string& what) {
  // The line end that closes the last line does not begin another.
  const std::size_t last = !text.empty() && text.back() == '\n' ? text.size() - 1 : text.size();
  return what + ": " + (input ? input : "") + " ends at line " + std::to_string(LineNumber(text, last)) +
         ", the export is cut short\nnothing was written";
}

std::string MissingKey(std::string_view key) { return "missing: " + std::string(key); }
