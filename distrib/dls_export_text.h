#pragma once
// Reading the text exports of light-scattering instruments, shared by the converters
// (distrib/dls_converters.h), and writing the converted sets as ".dlsdat" files.
//
// An export is read whole; CR LF and a lone CR become LF, so that positions counted in characters
// and lines are those of the text as the instrument's software shows it; every other byte (Latin-1
// text in names and notes) passes through.  Numbers are decimal words read as doubles; keys are
// found as the first occurrence of their exact text.  Nothing here reads past the end of the text:
// a key, separator or word that is not there is reported as missing, never read as a value.
//
// Thread: GUI thread.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scandata/scan_header.h"

// The largest export read: a whole time course of a few thousand measurements stays far below.
inline constexpr std::size_t kMaxExportFileBytes = std::size_t{64} << 20;

// The export's text as described above.  False when the path is null or empty, the file cannot be
// read, is not a regular file (a pipe or device is never opened), is larger than
// kMaxExportFileBytes (refused unread), or it is empty.
bool ReadExportText(const char* path, std::string& text);
// Why ReadExportText refused the file, for the converter's message: its size when it is too large,
// else "the file cannot be read".
std::string UnreadableExportReason(const char* path);

// True when the whole word reads as a finite decimal number (a sign, digits, a point, an
// exponent); *value gets it.
bool WordIsNumber(std::string_view word, double* value);

// The whitespace-separated words of a text from a position on; at the end of the text it reports
// that no word is left rather than giving an empty one.
class ExportWords {
 public:
  ExportWords(const std::string& text, std::size_t pos) : text_(text), pos_(pos) {}
  // The next word; false at the end of the text.
  bool Next(std::string_view* word);
  // The next word as a number (a word that is not a number reads as 0); false at the end.
  bool Number(double* value);
  // Skips n words; false when the text ends first.
  bool Skip(int n);
  // Position just after the last word read.
  std::size_t Position() const { return pos_; }

 private:
  const std::string& text_;
  std::size_t pos_;
};

// The number in the first word after the first separator that follows the first occurrence of
// key (a word that is not a number reads as 0).  False when the key, the separator after it or a
// word after that is missing.
bool NumberAfterKey(const std::string& text, std::string_view key, char separator, double* value);
// The same with the word right after the key.
bool NumberRightAfterKey(const std::string& text, std::string_view key, double* value);

// The start of the line after the one that holds pos; npos when pos lies on the last line.
std::size_t NextLineStart(const std::string& text, std::size_t pos);
// The line that starts at pos, without its line end.
std::string_view LineAt(const std::string& text, std::size_t pos);
// True when the line holds nothing but blanks.
bool IsEmptyLine(std::string_view line);
// The first count words of a line, split at blanks and at any character of separators, when each
// is a number; false otherwise (also for a line with fewer words).
bool LeadingNumbers(std::string_view line, std::string_view separators, int count, double* numbers);

// One converted correlation function: lags in seconds and values as g(2)-1, both 1-based ([0]
// unused), its header record and description.
struct ConvertedDlsSet {
  DlsHeader header;
  std::string description;
  std::vector<float> lags{0.0f};
  std::vector<float> values{0.0f};
  void Add(double lagSeconds, double value);
  int Count() const { return static_cast<int>(lags.size()) - 1; }
};

// Writes the set to path, its lags in s (bDlsLagsInSeconds is neither read nor changed).  True when the
// file was written; a failure shows no box (WriteConvertedSets reports it once).  A written file
// is added to the conversion log below, values above 1 noted there rather than shown file by file.
bool WriteConvertedSet(const std::string& path, const ConvertedDlsSet& set);

// The files of one conversion, in the order they are written.
using DlsOutputFiles = std::vector<std::pair<std::string, const ConvertedDlsSet*>>;
// Writes them all, one failure said once: when the folder of the first refuses files (a read-only
// share, a folder that is gone) nothing is written and *why says "the folder <folder> cannot be
// written to"; when a file cannot be written, the files after it are not tried and *why names it
// ("could not write <path>"; those before it stay written).  Returns the number written.
int WriteConvertedSets(const DlsOutputFiles& files, std::string* why);

// The files written since the log was last cleared, in the order written: what the command tells
// the user once the conversion is over (which file holds which angle, which hold values above 1).
struct DlsWrittenFile {
  std::string path;
  float angle = 0;        // degrees
  bool aboveOne = false;  // a value above 1: likely g(2) rather than g(2)-1
};
std::vector<DlsWrittenFile>& DlsConversionLog();

// The result of a conversion that writes nothing: 0, with the reason in *why when asked for.
int NothingConverted(std::string* why, const std::string& reason);
// The reason for a key that the export lacks: "missing: <key>".
std::string MissingKey(std::string_view key);

// 1-based number of the line that holds pos (line ends are LF once the export is read).
std::size_t LineNumber(const std::string& text, std::size_t pos);
// The reason for an export whose text ends inside a block that must be closed or counted out: the
// export was cut (a copy broken off, a transfer stopped), so what it holds would convert to a
// shortened function that looks whole.  "<what>: <input> ends at line <n>, the export is cut
// short\nnothing was written", n the last line of the text.
std::string CutShort(const std::string& text, const char* input, const std::string& what);

// The folder of a path with its trailing separator ("" for a bare name).
std::string FolderOfPath(const std::string& path);
