/*
 * Derives new scan files from the loaded scans in three ways: point by point conversion of
 * intensity to absorbance, cutting at two radii, and averaging on the common grid. Each route
 * copies its points into padded vectors and hands them to WriteScanFile with a scan's header. The
 * conversions and cuts also build their path in OutputPath, which takes the folder from
 * szTmpParsFile and overwrites the shared data path buffers, so szTmpParsFile must be set
 * beforehand.
 */
#include "scandata/scan_derivations.h"

#include <cctype>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/core/cursors.h"
#include "platform/core/sound_cues.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"
#include "scandata/radial_grid.h"
#include "scandata/raw_data_tools.h"
#include "scandata/scan_set_view.h"
#include "scandata/scanfile_format.h"

namespace {

std::string ScanName(int i) { return ppScanFileName && ppScanFileName[i] ? ppScanFileName[i] : ""; }

// 1-based copy of a[first..last] (the writer's views may change what they show).
std::vector<float> Copy(const float* a, int first, int last) {
  // Slot 0 is padding, so point 1 of the copy is a[first]. A null array gives zeros, and first >
  // last leaves only the padding.
  std::vector<float> out(1, 0.0f);
  for (int p = first; p <= last; ++p) out.push_back(a ? a[p] : 0.0f);
  return out;
}

// The data folder's parts from the parameter file, and the name parts of the file being written.
std::string OutputPath(const std::string& name, const std::string& ext) {
  const PathParts folder = SplitPath(szTmpParsFile);
  CopyToBuffer(szDataDrive, kPathChars, folder.drive);
  CopyToBuffer(szDataDir, kPathChars, folder.dir);
  CopyToBuffer(szDataName, kPathChars, name);
  CopyToBuffer(szDataExt, kPathChars, ext);
  return folder.drive + folder.dir + name + ext;
}

// Ten times more reference than sample gives 1. The negated tests also send NaN to the fallback of
// 10, so log10 sees only positive input.
float LogRatio(float numerator, float denominator) {
  if (!(numerator > 0) || !(denominator > 0)) return 10.0f;
  return static_cast<float>(std::log10(static_cast<double>(numerator) / denominator));
}

char AbsorbanceType(char type) { return type == 'V' ? 'W' : 'R'; }

// One pass over the intensity scans: value(i, p) of each point, written under name(own name).
int WriteIntensityPass(const std::function<float(int, int)>& value,
                       const std::function<std::string(std::string)>& name, bool withThird) {
  for (int i = 1; i <= nScans; ++i) {
    PathParts own = SplitPath(ScanName(i));
    // The test also rewrites own.ext, which the output path below relies on.
    if (!AbsorbanceExtension(own.ext)) return 1;
    const int n = LoadedScans().Points(i);
    std::vector<float> r = Copy(LoadedScans().Radius(i), 1, n), y(1, 0.0f);
    for (int p = 1; p <= n; ++p) y.push_back(value(i, p));
    std::vector<float> ref;
    const bool third = withThird && LoadedScans().HasStdDev() && LoadedScans().StdDev(i);
    if (third) ref = Copy(LoadedScans().StdDev(i), 1, n);
    // A copy, so that changing the type letter leaves the loaded header as it is.
    ScanHeader header = LoadedScans().Header(i);
    header.cType = AbsorbanceType(header.cType);
    const std::string path = OutputPath(name(own.name), own.ext);
    WriteScanFile(path.c_str(), n, r.data(), y.data(), third ? ref.data() : nullptr, "",
                  LoadedScans().Header(i).bTimeCorrected, &header);
  }
  return 0;
}

bool HaveIntensityScans() {
  const ScanSetView scans = LoadedScans();
  return bIntensityData && nScans > 0 && scans.HasPoints() && scans.HasSignal() && scans.HasHeaders();
}

float Sample(int i, int p) { return LoadedScans().Signal(i)[p]; }
// A missing third column reads as 0, which LogRatio turns into 10.
float Reference(int i, int p) {
  const ScanSetView scans = LoadedScans();
  return scans.HasStdDev() && scans.StdDev(i) ? scans.StdDev(i)[p] : 0.0f;
}

// Index of the first point of scan i with radius > r, or its last point when none is.
int FirstBeyond(int i, int from, float r) {
  // With radii 6.0, 6.5 and 7.0 and r = 6.5 the result is 3, because a point exactly at r does not
  // count as beyond it.
  const ScanSetView scans = LoadedScans();
  const int n = scans.Points(i);
  for (int p = from; p <= n; ++p)
    if (scans.Radius(i)[p] > r) return p;
  return n;
}

void WriteSection(int i, int first, int last, const char* marker, const char* what) {
  const ScanSetView scans = LoadedScans();
  const PathParts own = SplitPath(ScanName(i));
  // Copied at the time of the call, so the section carries whatever alignment was applied just
  // before.
  std::vector<float> r = Copy(scans.Radius(i), first, last), y = Copy(scans.Signal(i), first, last), ref;
  const bool third = bIntensityData && scans.HasStdDev() && scans.StdDev(i);
  if (third) ref = Copy(scans.StdDev(i), first, last);
  const std::string path = OutputPath(marker + own.name, own.ext);
  const std::string comment = std::string(what) + ScanName(i);
  WriteScanFile(path.c_str(), last - first + 1, r.data(), y.data(), third ? ref.data() : nullptr,
                comment.c_str(), scans.Header(i).bTimeCorrected, &scans.Header(i));
}

}  // namespace

bool AbsorbanceExtension(std::string& ext) {
  // The length test protects index 2; the cast keeps tolower defined for characters above 127.
  if (ext.size() < 3 || std::tolower(static_cast<unsigned char>(ext[2])) != 'i') return false;
  ext[2] = 'a';
  return true;
}

int SaveIntensityAsAbsorbance() {
  if (!HaveIntensityScans()) return 0;
  const int status = WriteIntensityPass([](int i, int p) { return LogRatio(Reference(i, p), Sample(i, p)); },
                                        [](std::string name) { return name; }, true);
  if (status == 0) PlayOkSound();
  return status;
}

int SaveIntensityAsPseudoAbsorbance() {
  if (!HaveIntensityScans()) return 0;
  // Builds the naming function for one set; the letter is captured by value because the inner
  // lambda outlives this call.
  auto renamed = [](char first) {
    return [first](std::string name) {
      if (!name.empty()) name[0] = first;
      return name;
    };
  };
  // The S set is finished before the R set starts, and a stop here means no R file is written.
  if (WriteIntensityPass([](int i, int p) { return LogRatio(1000.0f, Sample(i, p)); }, renamed('S'), false) !=
      0)
    return 1;
  if (WriteIntensityPass([](int i, int p) { return LogRatio(1000.0f, Reference(i, p)); }, renamed('R'),
                         false) != 0)
    return 1;
  PlayOkSound();
  return 0;
}

int CutSixChannelScans(float r1, float r2) {
  const ScanSetView scans = LoadedScans();
  if (nScans <= 0 || !scans.HasPoints() || !scans.HasRadius() || scans.Points(1) < 1) return 0;
  // Scan 1 is tested up front, so unsuitable cuts return before anything is aligned or written.
  if (r2 < r1 || r1 < scans.Radius(1)[1] || r2 > scans.Radius(1)[scans.Points(1)]) return 0;
  platform::WaitCursor wait;
  // Data other than interference needs no alignment and counts as aligned.
  auto align = [](float radius) { return !bInterferenceData || AlignInterferenceScans(0, radius) == 0; };
  int status = 0;
  for (int i = 1; i <= nScans; ++i) {
    const int n = scans.Points(i);
    // Later scans may cover a different range, so each is tested against its own ends.
    if (n < 1 || r1 < scans.Radius(i)[1] || r2 > scans.Radius(i)[n]) break;
    const int j1 = FirstBeyond(i, 1, r1);
    // Searching from j1 keeps j2 >= j1. With 20 points, j1 = 6 and j2 = 14, the sections are 1 to
    // 6, 6 to 14 and 14 to 20.
    const int j2 = FirstBeyond(i, j1, r2);
    if (!align((5.8f + r1) / 2)) {
      status = 1;
      break;
    }
    if (j1 >= 2) WriteSection(i, 1, j1, "i", "inner section of ");
    if (!align((r1 + r2) / 2)) {
      status = 1;
      break;
    }
    if (j2 < n - 1) WriteSection(i, j1, j2, "m", "middle section of ");
    if (!align((r2 + 7.2f) / 2)) {
      status = 1;
      break;
    }
    if (j2 < n) WriteSection(i, j2, n, "o", "outer section of ");
  }
  PlayOkSound();
  return status;
}

int WriteAveragedScan(const std::string& path) {
  const ScanSetView scans = LoadedScans();
  if (nScans <= 0 || nGridPoints < 1 || !pGridRadius || !pGridMeanOverScans || !scans.HasHeaders()) return 1;
  std::vector<float> r = Copy(pGridRadius, 1, nGridPoints), y = Copy(pGridMeanOverScans, 1, nGridPoints);
  // Scan 1 stands for the whole set here, as the mean has no header of its own.
  return WriteScanFile(path.c_str(), nGridPoints, r.data(), y.data(), nullptr, "averaged",
                       scans.Header(1).bTimeCorrected, &scans.Header(1));
}
