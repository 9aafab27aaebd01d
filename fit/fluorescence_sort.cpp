/*
 * Copies fluorescence scan files into a sub-folder under names built from their settings, either
 * the suitable files of the data folder or the loaded scans. Both entry points rebuild the load
 * list, take the folder from its first name and send the scans through CopyPath and
 * CopyKeepingTimes. The folder sort also reads each candidate file, can drop it by cell or signal,
 * and collects the copies in the shared file name tables, which are written as lists after the
 * loop and then freed.
 */
#include "fit/fluorescence_sort.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fit/file_name_tables.h"
#include "numerics/nrutil.h"
#include "platform/core/dialog_host.h"
#include "platform/core/file_times.h"
#include "platform/core/status_text.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"
#include "scandata/scan_header.h"
#include "scandata/scan_set.h"
#include "scandata/scan_set_view.h"
#include "scandata/scanfile_format.h"

namespace fs = std::filesystem;

namespace {

// The scan arrays of one read, freed with the bounds they were made with.
struct ReadScan {
  ScanHeader header;
  int n = 0;
  // Null until the reader sets them, so leaving the loop body at any point frees just what was
  // allocated.
  float *radius = nullptr, *signal = nullptr, *third = nullptr;
  ~ReadScan() {
    if (radius) free_vector(radius, 1, n);
    if (signal) free_vector(signal, 1, n);
    if (third) free_vector(third, 1, n);
  }
};

std::string FirstListedFolder() {
  // The list is 1-based. Callers append "sorted/" directly, so the result has to end in a
  // separator; an empty result makes them do nothing.
  if (nTmpFileNames < 1 || !ppTmpFileName || !ppTmpFileName[1]) return "";
  const PathParts p = SplitPath(ppTmpFileName[1]);
  return p.drive + p.dir;
}

// The copy's path: the sorted folder, the name without its first character, the group key.
std::string CopyPath(const std::string& sortedFolder, const std::string& source, const ScanHeader& header,
                     std::string* key) {
  const PathParts p = SplitPath(source);
  // The first letter is not lost: it is handed to the key function as the channel. A file named
  // A00012 becomes 00012 followed by its key.
  const char channel = p.name.empty() ? ' ' : p.name[0];
  *key = FluorescenceGroupKey(p.ext, channel, header.fVoltage, header.nRange, header.nGain);
  return sortedFolder + (p.name.empty() ? std::string() : p.name.substr(1)) + *key;
}

// Copies source to target, replacing an older copy, with the header's access and modification
// times; false after the message.
bool CopyKeepingTimes(const std::string& source, const std::string& target, const ScanHeader& header) {
  std::error_code error;
  fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
  if (error) {
    platform::MessageBox("", "could not copy file to new destination " + target);
    return false;
  }
  platform::FileTimes times;
  if (header.bHasFileTimes) {
    times.valid = true;
    UnixFromFileTime(header.ftLastAccess, &times.accessSec, &times.accessNsec);
    UnixFromFileTime(header.ftLastWrite, &times.modifySec, &times.modifyNsec);
  } else {
    times = platform::GetFileTimes(source);
  }
  // Set after the copying, which would otherwise stamp the file anew. Without valid times the copy
  // keeps its own and still counts as made.
  if (times.valid) platform::SetFileTimes(target, times);
  return true;
}

bool MakeSortedFolder(const std::string& folder) {
  std::error_code error;
  fs::create_directories(fs::path(folder) / "sorted", error);
  // create_directories also returns false for a folder that already exists, so the folder itself
  // is tested.
  return fs::is_directory(fs::path(folder) / "sorted", error);
}

// The regular files of a folder in name order.
std::vector<fs::path> FolderFiles(const std::string& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file(error)) files.push_back(it->path());
  // Directory order is unspecified, and the first file in name order sets the size limit for the
  // rest.
  std::sort(files.begin(), files.end());
  return files;
}

bool Qualifies(const fs::path& file, std::uintmax_t halfFirstSize) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(file, error);
  if (error || size <= halfFirstSize) return false;
  const std::string name = file.filename().string();
  if (name.size() < 2 || (name[0] != 'A' && name[0] != 'B') || name[1] != '0') return false;
  const std::string ext = file.extension().string();
  return ext.size() >= 2 && ext[1] == 'F';
}

}  // namespace

bool PassesSignalThreshold(int n, const float* radius, const float* signal, const float* third, float rMin,
                           float rMax, float minSignal, float maxNoise) {
  // Radii must ascend. With radii 6.4, 6.5, 6.9, 7.1 and limits 6.5 to 7.0, points 2 and 3 are
  // tested; a scan without points in the range passes.
  int i = 1;
  while (i <= n && radius[i] < rMin) ++i;
  for (; i < n && radius[i] <= rMax; ++i) {
    if (signal[i] < minSignal) return false;
    if (third && third[i] > maxNoise) return false;
  }
  return true;
}

int SortFluorescenceFolder(const FluorescenceSortSettings& s) {
  if (!bFluorescenceData) return 0;
  BuildFileListFromScans(0);
  const std::string folder = FirstListedFolder();
  if (folder.empty()) return 0;
  const bool lists = s.makeLists && s.target > 0;
  double spacing = 0;
  if (lists) {
    FreeGroupKeys();
    FreeFileNameTables();
    // tMin 0, tMax 5000 and target 100 give one scan every 50 s.
    spacing = (static_cast<double>(s.tMax) - s.tMin) / s.target;
  }
  MakeSortedFolder(folder);
  const std::string sortedFolder = folder + "sorted/";
  const std::vector<fs::path> files = FolderFiles(folder);
  std::uintmax_t halfFirstSize = 0;
  if (!files.empty()) {
    std::error_code error;
    // On an error file_size returns the largest value, and no file is then bigger than half of it.
    halfFirstSize = fs::file_size(files.front(), error) / 2;
  }
  int copies = 0;
  for (const fs::path& file : files) {
    if (!Qualifies(file, halfFirstSize)) continue;
    ReadScan scan;
    const std::string source = file.string();
    if (!ReadForeignScanFile(source.c_str(), &scan.header, &scan.n, &scan.radius, &scan.signal, &scan.third))
      return copies;  // an unreadable scan ends the sort, without lists
    if (scan.header.nCell == s.excludedCell) continue;
    if (s.thresholdTest && !PassesSignalThreshold(scan.n, scan.radius, scan.signal, scan.third, s.rMin,
                                                  s.rMax, s.minSignal, s.maxNoise))
      continue;
    std::string key;
    const std::string target = CopyPath(sortedFolder, source, scan.header, &key);
    platform::ShowStatusText(50, 50 + scan.header.nCell, target);
    // Unlike an unreadable file, a failed copy still lets the lists be written for the copies made
    // so far.
    if (!CopyKeepingTimes(source, target, scan.header)) break;
    ++copies;
    if (lists) AddToFileNameTable(target, key, scan.header.dTime, s.tMin, spacing, s.tMax);
  }
  if (lists) {
    WriteSortedListFile(nullptr);
    platform::ShowStatusText(50, 50 + FileNameTableCount(), "all done          ");
    FreeGroupKeys();
    FreeFileNameTables();
  }
  return copies;
}

int SortLoadedFluorescenceData(const ScanSetView& scans) {
  if (!bFluorescenceData || scans.Count() < 1) return 0;
  BuildFileListFromScans(0);
  const std::string folder = FirstListedFolder();
  if (folder.empty()) return 0;
  MakeSortedFolder(folder);
  const std::string sortedFolder = folder + "sorted/";
  int copies = 0;
  for (int i = 1; i <= nTmpFileNames && i <= scans.Count(); ++i) {
    // Position i of the list is taken to be the i-th scan in time, so BuildFileListFromScans must
    // keep that order.
    const ScanHeader& header = scans.Header(scans.ByTime(i));
    std::string key;
    const std::string source = ppTmpFileName[i];
    if (!CopyKeepingTimes(source, CopyPath(sortedFolder, source, header, &key), header)) break;
    ++copies;
  }
  return copies;
}
