#include "platform/core/preference_files.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/core/file_reading.h"
#include "platform/core/program_paths.h"
#include "platform/core/prompts.h"
#include "platform/core/replacing_file.h"

std::uint8_t bUpdateBitmapDuringFit = 0;
std::uint8_t bUpdateResidualPlotDuringFit = 0;
std::uint8_t bUpdateDataPlotDuringFit = 0;
std::uint8_t bUpdateDistributionPlotDuringFit = 0;
std::uint8_t bScanColorFromTime = 1;
std::uint8_t bInfoWizardMessages = 1;
std::uint8_t bRegMaxEnt = 1;
std::uint8_t bRegTikhonov = 0;
std::uint8_t bRegShowBoth = 0;
std::uint8_t bMultiThreading = 1;
int nThreads = 2;
std::uint8_t bMaxEntSuppressBaseline = 1;
float xMaxUpdateInterval = 1.0f;
std::uint8_t bAlwaysLoadG2 = 0;
std::uint8_t bCheckElapsedTime = 1;
double xTimeDilationThreshold = 1.001;

std::string szLastDataFolder;

namespace {

// The folder part of a path, with trailing '/', or "" when it names no folder.
std::string FolderOf(std::string path) {
  path = ToProgramPath(path);
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

int ThreadCountFromNumber(double value, int fallback) {
  if (std::isnan(value)) return fallback;
  if (value >= kMaxThreadCount) return kMaxThreadCount;
  if (value < 1) return 1;
  return static_cast<int>(value);
}

bool ReadPreferenceNumbers(const std::string& path, std::vector<double>& numbers) {
  numbers.clear();
  if (!FileExists(path.c_str())) return false;
  std::FILE* f = platform::OpenFileForReading(path.c_str(), "r");
  if (!f) return false;
  char line[1024];
  while (std::fgets(line, sizeof line, f)) {
    double value = 0;
    if (!ReadLeadingNumber(line, &value)) break;  // a line without a number ends the list
    numbers.push_back(value);
    // A line longer than the buffer: skip its rest.
    bool whole = std::strchr(line, '\n') != nullptr;
    while (!whole && std::fgets(line, sizeof line, f)) whole = std::strchr(line, '\n') != nullptr;
  }
  std::fclose(f);
  return true;
}

bool SaveOneParameterPreference(int index, int value) {
  std::vector<double> numbers;
  if (index < 0 || !ReadPreferenceNumbers(szParamPrefsFile, numbers)) return false;
  if (numbers.size() < static_cast<std::size_t>(index) + 1) return false;
  numbers[static_cast<std::size_t>(index)] = value;
  platform::ReplacingFile out(szParamPrefsFile);
  if (!out) return false;
  for (double v : numbers) std::fprintf(out.get(), "%f\n", v);
  return out.Commit();
}

void ReadLastDataFolder(std::string& folder) {
  std::FILE* f = platform::OpenFileForReading(szFolderFile.c_str(), "r");
  if (!f) return;
  std::string line;
  bool read = false;
  char piece[101] = {};
  while (std::fgets(piece, sizeof piece, f)) {
    read = true;
    const std::size_t end = std::strcspn(piece, "\r\n");
    line.append(piece, end);
    if (piece[end] != 0) break;
  }
  std::fclose(f);
  if (!read) return;
  // The start-up writes the program folder into a missing file: that names no data folder yet, so
  // the first file dialog opens in the home folder rather than among the program's own files.
  auto bare = [](std::string path) {
    path = ToProgramPath(path);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  };
  if (!szProgramFolder.empty() && bare(line) == bare(szProgramFolder)) {
    folder.clear();
    return;
  }
  folder = FolderOf(line.substr(0, 100));
}

void SaveLastDataFolder(const std::string& dataFilePath) {
  platform::ReplacingFile out(szFolderFile);
  if (!out) return;
  std::fprintf(out.get(), "%s", FolderOf(dataFilePath).c_str());
  out.Commit();
}
