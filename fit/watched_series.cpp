/*
 * Turns the text file Vimbo leaves in the series folder into a list of sets, and writes their
 * results back at the end. ReadWatchedLists splits and checks the whole text before it replaces
 * the old sets; in scan-number mode BuildFileSet then assembles each one through the shared
 * file-name tables. WriteDistFinis joins aWatchedSets with the result arrays and empties it. The
 * arrays count sets from 1 and aWatchedSets from 0, so set j is aWatchedSets[j - 1].
 */
#include "fit/watched_series.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "fit/file_name_tables.h"
#include "platform/core/error_box.h"
#include "platform/core/file_reading.h"
#include "platform/core/file_writing.h"

namespace fs = std::filesystem;

bool bWatchListMode = false;
std::string szSeriesFolder;
std::string szVimboWatchExe;
std::vector<WatchedSet> aWatchedSets;
// The extra element lets set numbers 1 to kMaxWatchedSets serve directly as indices.
std::vector<float> pWatchedRmsd(kMaxWatchedSets + 1, 0.0f);
std::vector<float> pWatchedMeniscus(kMaxWatchedSets + 1, 0.0f);
std::vector<float> pWatchedFf0(kMaxWatchedSets + 1, 0.0f);

namespace {

// Any run of white space separates words, so tabs and a carriage return before the line feed
// disappear, and a blank line gives no words.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    const std::size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// A word read as "%d": an optional sign and at least one digit at its start; kept in int range.
bool WholeNumber(const std::string& word, int* value) {
  // Only the start of the word has to be a number: "12abc" gives 12, "abc" and "-" are refused.
  std::size_t i = 0;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
  if (i >= word.size() || !std::isdigit(static_cast<unsigned char>(word[i]))) return false;
  errno = 0;
  const long long v = std::strtoll(word.c_str(), nullptr, 10);
  *value = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
  return true;
}

std::string Format5(const char* format, int value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

const char* WatchedFileName(bool listMode) { return listMode ? "listOfLists.txt" : "toBeProcessed.txt"; }

// "a\nb\n" gives only "a", because nothing follows the second line feed; "a\nb\n\n" gives "a" and
// "b".
std::vector<std::string> TakenLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos && end + 1 < text.size();
       start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// A blank line passes in list mode but fails the whole file in scan-number mode. Words after the
// fifth are ignored. On failure, out holds the lines before the bad one.
bool ParseWatchedLines(const std::vector<std::string>& lines, bool listMode, std::vector<WatchedLine>& out) {
  out.clear();
  for (const std::string& line : lines) {
    WatchedLine w;
    w.words = Words(line);
    if (listMode) {
      if (w.words.size() > 1) return false;
    } else if (w.words.size() < 5 || !WholeNumber(w.words[2], &w.first) ||
               !WholeNumber(w.words[3], &w.last) || !WholeNumber(w.words[4], &w.step)) {
      return false;
    }
    out.push_back(std::move(w));
  }
  return true;
}

// "data/run.txt" with start 1 is tried as "data/run(1).txt", then "data/run(2).txt". A start below
// 1 counts as 1, and n may be null. The file itself is not created.
std::string NumberedFreeName(const std::string& path, int start, int* n) {
  const fs::path p(path);
  const std::string stem = (p.parent_path() / p.stem()).string();
  const std::string ext = p.extension().string();
  for (int k = start < 1 ? 1 : start;; ++k) {
    const std::string candidate = stem + "(" + std::to_string(k) + ")" + ext;
    std::error_code error;
    if (!fs::exists(candidate, error)) {
      if (n) *n = k;
      return candidate;
    }
  }
}

bool BuildFileSet(std::string* listPath, const std::string& prefix, const std::string& extension, int first,
                  int last, int step) {
  // The tables are shared, so they are emptied here and again on each way out.
  FreeFileNameTables();
  if (step < 1) step = 1;
  int found = 0;
  // Wider than int, so that number + step cannot overflow near the top of the int range.
  long long number = first;
  const std::string setName = prefix + extension;
  bool failed = last < first;
  while (!failed && number <= last) {
    // The number is padded to five digits: prefix "a", number 7 and extension "dat" give
    // "a00007.dat" in the series folder.
    const std::string path =
        szSeriesFolder + prefix + Format5("%05d", static_cast<int>(number)) + "." + extension;
    std::error_code error;
    if (fs::is_regular_file(path, error)) {
      if (!AddToFirstTable(path, setName)) break;
      ++found;
      // Needed because the next line never goes beyond last: without this break the last file
      // would be added again and again.
      if (number >= last) break;
      // The last number is tried even when the steps miss it: 1 to 10 by 4 visits 1, 5, 9 and 10.
      // If 5 is missing, 6 is tried and the steps go on from there to 10.
      number = std::min<long long>(number + step, last);
    } else {
      // With two or more files found, a missing last number simply ends the search.
      if (number == last && found < 2) failed = true;
      ++number;
    }
  }
  if (failed || found == 0) {
    ErrorBox(
        ("\aproblem creating list " + extension + ": only " + std::to_string(found) + " files found").c_str(),
        0);
    FreeFileNameTables();
    return false;
  }
  std::string path;
  // Must come before the tables are freed, since they hold the files of the list.
  WriteSortedListFile(&path, false);
  FreeFileNameTables();
  if (path.empty()) return false;
  if (listPath) *listPath = path;
  return true;
}

bool ReadWatchedLists() {
  const std::string path = szSeriesFolder + WatchedFileName(bWatchListMode);
  std::string text;
  if (!platform::ReadOk(platform::ReadWholeFile(path, &text))) {
    ErrorBox(("\n\aAttention: could not open " + path).c_str(), 0);
    return false;
  }
  if (text.empty()) return false;
  std::vector<WatchedLine> lines;
  if (!ParseWatchedLines(TakenLines(text), bWatchListMode, lines)) {
    ErrorBox(("\aparsing error of " + path).c_str(), 0);
    return false;
  }
  // Cleared only now, so a file that cannot be read or parsed leaves the earlier sets in place.
  aWatchedSets.clear();
  for (WatchedLine& line : lines) {
    if (static_cast<int>(aWatchedSets.size()) >= kMaxWatchedSets) break;
    if (bWatchListMode && line.words.empty()) continue;  // an empty line names no list
    std::string prefix = line.words[0];
    if (prefix.find("None") != std::string::npos) prefix.clear();
    const std::string ext = line.words.size() > 1 ? line.words[1] : "";
    WatchedSet set;
    set.name = prefix + ext;
    if (bWatchListMode) {
      set.listFile = prefix;
    } else if (!BuildFileSet(&set.listFile, prefix, ext, line.first, line.last, line.step)) {
      const std::string message = "\aproblem creating list #" + std::to_string(aWatchedSets.size() + 1) +
                                  ": " + line.words[0] + " " + ext + " " + std::to_string(line.first) + " " +
                                  std::to_string(line.last) + " " + std::to_string(line.step);
      ErrorBox(message.c_str(), 0);
      // The function still returns true, so the caller may find fewer sets than lines, or none.
      break;
    }
    aWatchedSets.push_back(std::move(set));
  }
  return true;
}

bool WriteDistFinis() {
  const std::string path = szSeriesFolder + "distFinis.txt";
  std::ostringstream text;
  for (std::size_t j = 1; j <= aWatchedSets.size(); ++j) {
    char numbers[200];
    // A finite float takes at most 47 characters with %f, so three with their separators fit in
    // 200. The name is added separately and may have any length.
    std::snprintf(numbers, sizeof numbers, "\t%f\t%f\t%f\n", pWatchedRmsd[j], pWatchedMeniscus[j],
                  pWatchedFf0[j]);
    text << aWatchedSets[j - 1].name << numbers;
  }
  // Written whole or not at all: the watching program never reads half a closing file.
  if (platform::ReplaceFileText(path, text.str()) != platform::WriteStatus::Ok) {
    ErrorBox(
        ("\n\aAttention: could not open " + path + " - please create manually to stop Vimbo's watch").c_str(),
        0);
    return false;
  }
  // Reached only after a successful write; after a failure the sets are still there for another
  // call.
  aWatchedSets.clear();
  return true;
}
