/*
 * Writes the rms residual of each scan to a text file and notes the scan with the largest.
 * WriteScanRmsFile tries the data folder, then the temp folder; WriteInto opens the file in one of
 * them, and WriteLines computes and prints the values.
 */
#include "plot/scan_rms_file.h"

#include <cmath>
#include <cstdio>

#include "platform/core/dialog_host.h"
#include "platform/core/program_paths.h"
#include "platform/core/replacing_file.h"
#include "platform/core/sound_cues.h"
#include "plot/globals.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"
#include "scandata/work_folder.h"

namespace {

// Writes the lines; false when a write failed.
bool WriteLines(std::FILE* f) {
  const ScanSetView scans = LoadedScans();
  // Reset on every pass, as a second folder may make the lines run again.
  nWorstScan = 0;
  float largest = 0;
  for (int k = 1; k <= nScans; ++k) {
    const int s = scans.ByTime(k);
    // A fit limit of 0 counts as unset and is replaced by the first or last point of the scan.
    const int first = scans.FitFirst(s) ? scans.FitFirst(s) : 1;
    const int last = scans.FitLast(s) ? scans.FitLast(s) : scans.Points(s);
    const float* residual = ppScanResidual[s];
    float sum = 0;
    int m = 0;
    for (int j = first; residual && j <= last; ++j) {
      sum += residual[j] * residual[j];
      ++m;
    }
    // Also reached when the scan has no residual array. Leaving the loop still returns true, so
    // the shortened list is committed.
    if (m == 0) {
      PlayInfoSound();
      break;
    }
    const float rms = std::sqrt(sum / static_cast<float>(m));
    if (std::fprintf(f, "%s \t%e\n", ppScanFileName[s] ? ppScanFileName[s] : "", rms) < 0) return false;
    // On a tie the earlier scan stays. If no rms exceeds 0, nWorstScan remains 0.
    if (rms > largest) {
      largest = rms;
      nWorstScan = s;
    }
  }
  return true;
}

bool WriteInto(const std::string& folder, std::string* written) {
  if (folder.empty()) return false;
  // The name is appended directly, so folder must end with its separator.
  const std::string path = folder + kScanRmsFileName;
  platform::ReplacingFile out(path);
  if (!out) return false;
  const bool ok = WriteLines(out.get());
  if (!out.Commit() || !ok) return false;
  *written = path;
  return true;
}

}  // namespace

std::string WriteScanRmsFile() {
  if (nScans <= 0 || !LoadedScans().HasOrder() || !ppScanResidual) return "";
  std::string written;
  const std::string dataFolder = std::string(szDataDrive) + szDataDir;
  // A folder that refuses files (a read-only share) is not tried: the temp folder takes the file.
  if ((FolderAcceptsFiles(dataFolder) && WriteInto(dataFolder, &written)) ||
      WriteInto(szTempFolder, &written))
    return written;
  PlayInfoSound();
  platform::MessageBox("ERROR", "could not open ScanRms file", platform::Icon::None, platform::Buttons::OK,
                       false);
  bWriteScanRms = 0;
  return "";
}
