/*
 * Compares the recorded scan times with the files' modification times and rescales or replaces
 * them. CheckTimeStamps asks AllScansTimeCorrected about existing tags, takes a factor from
 * ReportTimeStampOutliers or from the user, writes corrected copies and then updates the loaded
 * headers. RestoreTimeAndW2tFromFileTimes is a separate path that derives the times from one
 * reference scan. Files and scans are matched by time order: entry k of the global list
 * ppTmpFileName belongs to scan ByTime(k), so BuildFileListFromScans has to run before the list is
 * used.
 */
#include "scandata/time_stamps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "numerics/nrutil.h"
#include "numerics/text_format.h"
#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"
#include "platform/core/file_times.h"
#include "platform/core/preference_files.h"
#include "platform/core/prompts.h"
#include "platform/core/replacing_file.h"
#include "platform/core/sound_cues.h"
#include "platform/core/text_editor.h"
#include "scandata/file_selection.h"
#include "scandata/globals.h"
#include "scandata/list_files.h"
#include "scandata/path_parts.h"
#include "scandata/scan_set.h"
#include "scandata/scan_set_view.h"
#include "scandata/scanfile_format.h"

namespace {

constexpr double kOutlierSeconds = 60.0;
constexpr double kMinRecordedSpan = 60.0;
constexpr char kCaption[] = "CHECK TIME STAMP";

// The first tag is matched without its closing bracket because the factor follows it, as in
// "[TIMESTAMP CORRECTED 1.100000]".
bool Tagged(const ScanHeader& h) {
  return std::strstr(h.szComment, "[TIMESTAMP CORRECTED") || std::strstr(h.szComment, "[T OK]");
}

// A file's modification time: seconds and the standard date text (24 characters, no line end).
struct StampedFile {
  bool ok = false;
  double seconds = 0;
  std::string date;
};

// The date is local time. If the conversion to local time fails, the date stays empty but ok
// remains true, since the calculations need the seconds alone.
StampedFile Stamp(const char* path) {
  StampedFile s;
  const platform::FileTimes t = platform::GetFileTimes(path);
  if (!t.valid) return s;
  s.ok = true;
  s.seconds = static_cast<double>(t.modifySec) + static_cast<double>(t.modifyNsec) * 1e-9;
  const std::time_t sec = static_cast<std::time_t>(t.modifySec);
  char text[64] = {};
  std::tm local{};
  if (localtime_r(&sec, &local)) std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &local);
  s.date = text;
  return s;
}

void CouldNotOpen(const char* path) {
  const std::string text = std::string("\n\aAttention: could not open ") + path;
  ErrorBox(text.c_str(), 0);
}

std::string ScanLine(int k, const StampedFile& s, double fileDiff, double recordedDiff, double projection) {
  return StringPrintf("t%d = %s, \tdelta-t(%d-1) = %.1f sec, \t%.1f elapsed time difference recorded in file; "
                "discrepancy = %.1f; [residual from OS projection = %f]\n",
                k, s.date.c_str(), k, fileDiff, recordedDiff, fileDiff - recordedDiff, projection - fileDiff);
}

bool AskYesNo(const char* caption, const std::string& text) {
  return platform::MessageBox(caption, text, platform::Icon::None, platform::Buttons::YesNo, true) ==
         platform::IDYES;
}

// Keeps the 1-based layout: element 0 is unused padding, and a null source gives n zeros.
std::vector<float> Copy(const float* a, int n) {
  std::vector<float> v(static_cast<std::size_t>(n) + 1, 0.0f);
  if (a) std::copy(a + 1, a + n + 1, v.begin() + 1);
  return v;
}

}  // namespace

// The result depends on the two end scans alone, while *mixed reports on those between. With scans
// tagged, untagged, tagged it returns true and sets *mixed, so a caller has to look at *mixed
// before the result.
bool AllScansTimeCorrected(std::uint8_t* mixed) {
  const ScanSetView scans = LoadedScans();
  *mixed = 0;
  if (nScans <= 0) return true;
  if (bFluorescenceData && xTimeDilationThreshold > 1.001) return true;
  bool earliestTagged = false, result = false;
  for (int k = 1; k <= nScans; ++k) {
    const bool tagged = Tagged(scans.Header(scans.ByTime(k)));
    if (k == 1)
      earliestTagged = tagged;
    else if (k == nScans)
      result = earliestTagged && tagged;
    else if (!tagged && earliestTagged)
      *mixed = 1;
  }
  return result;
}

// The two end scans are stamped first, because their ratio is needed to judge the scans between
// them. Differences count from the earliest scan, so element 1 of both arrays stays 0.
double ReportTimeStampOutliers(bool show, std::uint8_t* failed, double** recorded, double** file) {
  const ScanSetView scans = LoadedScans();
  *failed = 0;
  if (nScans < 2) return 1.0;
  bChangedSinceRun = 1;
  const int n = nScans;
  BuildFileListFromScans(0);
  // With a different count, entry k of the list could no longer be paired with scan ByTime(k).
  if (nTmpFileNames != n) {
    *failed = 1;
    return 1.0;
  }
  const StampedFile first = Stamp(ppTmpFileName[1]);
  if (!first.ok) {
    CouldNotOpen(ppTmpFileName[1]);
    *failed = 1;
    return 1.0;
  }
  const StampedFile last = Stamp(ppTmpFileName[n]);
  if (!last.ok) {
    CouldNotOpen(ppTmpFileName[n]);
    *failed = 1;
    return 1.0;
  }
  std::vector<double> rec(static_cast<std::size_t>(n) + 1, 0.0), fil(static_cast<std::size_t>(n) + 1, 0.0);
  const double t0 = scans.Header(scans.ByTime(1)).dRecordedTime;
  fil[n] = last.seconds - first.seconds;
  rec[n] = scans.Header(scans.ByTime(n)).dRecordedTime - t0;
  // For example, 3960 s between the files over 3600 s recorded gives 1.1. A short recorded span
  // gives 0, which also avoids a division by zero and which CheckTimeStamps takes as missing time
  // information.
  const double factor = rec[n] >= kMinRecordedSpan ? fil[n] / rec[n] : 0.0;

  std::string report = "t1 = " + first.date + "\n";
  int outliers = 0;
  for (int k = 2; k < n; ++k) {
    const StampedFile s = Stamp(ppTmpFileName[k]);
    if (!s.ok) {
      CouldNotOpen(ppTmpFileName[k]);
      *failed = 1;
      return 1.0;
    }
    fil[k] = s.seconds - first.seconds;
    rec[k] = scans.Header(scans.ByTime(k)).dRecordedTime - t0;
    if (factor > 0) {
      const double projection = factor * rec[k];
      std::string line = ScanLine(k, s, fil[k], rec[k], projection);
      // With factor 1.1 and 1000 s recorded the projection is 1100 s; a file time of 1170 s is 70
      // s off and counts as an outlier. The last scan is not tested, as the factor makes its
      // residual zero up to rounding.
      if (std::fabs(projection - fil[k]) > kOutlierSeconds) {
        ++outliers;
        line = "OUTLIER " + std::string(ppTmpFileName[k]) + ": " + line;
      }
      report += line;
    }
  }
  if (factor > xTimeDilationThreshold) {
    report += ScanLine(n, last, fil[n], rec[n], factor * rec[n]);
    if (outliers > 0)
      report += StringPrintf("\n\n--> attention - found %d files with odd time stamp (see above)", outliers);
    report += StringPrintf("\n\n--> correction factor (delta-file timestamp/delta-recorded time) = %f", factor);
    const PathParts p = SplitPath(ppTmpFileName[1]);
    const std::string path = std::string(szDataDrive) + szDataDir + "timestampanalysis" + p.ext;
    platform::ReplacingFile out(path);
    bool written = false;
    if (out) {
      std::fprintf(out.get(), "%s\n", report.c_str());
      written = out.Commit();
    }
    if (!written) {
      ErrorBox(path.c_str(), 0);
      *failed = 1;
      return 1.0;
    }
    if (show) platform::OpenInTextEditor(path);
  }
  // The arrays are allocated after the last failing return, so a failure leaves the caller nothing
  // to free.
  if (recorded) {
    *recorded = dvector(1, n);
    std::copy(rec.begin() + 1, rec.end(), *recorded + 1);
  }
  if (file) {
    *file = dvector(1, n);
    std::copy(fil.begin() + 1, fil.end(), *file + 1);
  }
  return factor;
}

bool CheckTimeStamps() {
  if (bEquilibriumData) {
    for (int i = 1; i <= nScans; ++i) EditLoadedScans().Header(i).bTimeCorrected = 1;
    return false;
  }
  std::uint8_t mixed = 0;
  const bool alreadyCorrected = AllScansTimeCorrected(&mixed);
  // This test must precede the one on alreadyCorrected, which can be true for a mixed set as well.
  if (mixed) {
    ErrorBox("Attention: some scans time corrected, others not", 0);
    return false;
  }
  if (alreadyCorrected) return false;
  std::uint8_t failed = 0;
  double factor = ReportTimeStampOutliers(true, &failed, nullptr, nullptr);
  if (failed) return false;
  bool manual = false;
  // Catches the 0 for a short recorded span, and also tiny or negative ratios, as when the latest
  // scan's file is older than the earliest one's.
  if (factor <= 0.1) {
    if (!AskYesNo(kCaption, "Attention: no time stamp information available - enter manually (version# >= 6)?"))
      return false;
    const float rpm = LoadedScans().Header(LoadedScans().ByTime(nScans)).fRpm;
    // The proposal grows with the square of the rotor speed of the latest scan: 15000 rpm gives
    // 1.0091, 30000 rpm gives 1 + 0.0091 * 4 = 1.0364.
    const float proposed = 1.0f + 0.0091f * (rpm / 15000.0f) * (rpm / 15000.0f);
    float typed = proposed;
    if (!InputFloat(&typed, proposed, true, "dilation factor", kCaption)) return false;
    factor = typed;
    manual = true;
  }
  // Applies to a typed factor too.
  if (factor <= xTimeDilationThreshold) return false;
  if (!AskYesNo(kCaption, "save corrected files and reload?")) return false;

  BuildFileListFromScans(0);
  const int n = nScans;
  if (nTmpFileNames != n) return false;
  std::vector<std::string> paths(static_cast<std::size_t>(n) + 1);
  // All target paths are checked before the first copy is written, so a path that is too long
  // leaves no partial set of copies behind.
  for (int k = 1; k <= n; ++k) {
    const PathParts p = SplitPath(ppTmpFileName[k]);
    paths[k] = p.drive + p.dir + "tcorr_" + p.name + p.ext;
    if (!FitsPathBuffer(paths[k])) {
      ReportPathTooLong(paths[k]);
      return false;
    }
  }
  // Has to begin with the text that Tagged looks for; otherwise the reloaded copies would be
  // offered for correction again.
  const std::string tag = StringPrintf(manual ? "[TIMESTAMP CORRECTED %f (manual)]" : "[TIMESTAMP CORRECTED %f]", factor);
  std::vector<ScanHeader> corrected(static_cast<std::size_t>(n) + 1);
  for (int k = 1; k <= n; ++k) {
    const int i = LoadedScans().ByTime(k);
    ScanHeader h = LoadedScans().Header(i);
    // Omega^2 t grows in proportion to time at a given speed, so it takes the same factor: with
    // 1.1, 1000 s become 1100 s and dW2t rises by a tenth. The changes go to a copy of the header,
    // since a later write may still fail.
    h.dTime *= factor;
    h.dRecordedTime *= factor;
    h.dTimeCopy *= factor;
    h.dW2t *= factor;
    h.bTimeCorrected = 1;
    const std::string comment = tag + LoadedScans().Header(i).szComment;
    const int points = LoadedScans().Points(i);
    // The writer's views would zero tiny values in the arrays they show: the loaded data are
    // written from copies.  Intensity scans hold the file's columns swapped (the model fits the
    // second channel): they go back in the order of the file read.
    const float* second = LoadedScans().Signal(i);
    const float* third = LoadedScans().StdDev(i);
    if (bIntensityData && third) std::swap(second, third);
    std::vector<float> r = Copy(LoadedScans().Radius(i), points);
    std::vector<float> y = Copy(second, points);
    std::vector<float> z = Copy(third, points);
    if (WriteScanFile(paths[k].c_str(), points, r.data(), y.data(), third ? z.data() : nullptr, comment.c_str(),
                      1, &h) == 1)
      return false;
    corrected[k] = h;
  }
  // Reached after the last copy is written. The list entries switch to the copies here, before
  // WriteListFile and the caller's reload.
  for (int k = 1; k <= n; ++k) {
    ScanHeader& h = EditLoadedScans().Header(LoadedScans().ByTime(k));
    h.dTime = corrected[k].dTime;
    h.dRecordedTime = corrected[k].dRecordedTime;
    h.dTimeCopy = corrected[k].dTimeCopy;
    h.dW2t = corrected[k].dW2t;
    h.bTimeCorrected = 1;
    CopyToBuffer(ppTmpFileName[k], kPathChars, paths[k]);
  }
  WriteListFile();
  return true;
}

bool RestoreTimeAndW2tFromFileTimes() {
  if (nScans < 2) return false;
  BuildFileListFromScans(0);
  if (nTmpFileNames != nScans) return false;
  int a = 1;
  // Repeats until the user confirms a reference with Yes; No leads to the input of another number,
  // which is then shown for confirmation.
  while (true) {
    const std::string question =
        StringPrintf("using #%d (%s) as reference for t (%f), w^2t", a, ppTmpFileName[a],
                     LoadedScans().Header(LoadedScans().ByTime(a)).dRecordedTime);
    if (AskYesNo("FIX TIME AND W2T", question)) break;
    float typed = static_cast<float>(a);
    if (!InputFloat(&typed, static_cast<float>(a), true, "pick file #", "FIX TIME AND W2T")) return false;
    // The sign is dropped and the fraction cut off: -3 picks scan 3 and 2.9 picks scan 2. Numbers
    // above nScans pick the last scan, and anything below 1 in size ends the command. The upper
    // limit is applied before the cast so that a huge number cannot overflow int.
    const double picked = std::fabs(static_cast<double>(typed));
    a = picked >= nScans ? nScans : static_cast<int>(picked);
    if (a == 0) return false;
  }
  const StampedFile reference = Stamp(ppTmpFileName[a]);
  if (!reference.ok) {
    CouldNotOpen(ppTmpFileName[a]);
    return false;
  }
  const ScanHeader ref = LoadedScans().Header(LoadedScans().ByTime(a));
  // The constant is 2 pi / 60, from revolutions per minute to radians per second: 3000 rpm gives
  // about 314.16.
  const float omega = ref.fRpm * 0.10471975511965977f;
  const float omega2 = omega * omega;
  for (int k = 1; k <= nScans; ++k) {
    if (k == a) continue;
    const StampedFile s = Stamp(ppTmpFileName[k]);
    if (!s.ok) {
      CouldNotOpen(ppTmpFileName[k]);
      return false;
    }
    // Negative for files older than the reference, which moves their times back. The reference's
    // speed is applied to the whole interval: at 3000 rpm, 100 s add about 9.87e6 to dW2t.
    const double dt = s.seconds - reference.seconds;
    ScanHeader& h = EditLoadedScans().Header(LoadedScans().ByTime(k));
    h.dTime = ref.dTime + dt;
    h.dRecordedTime = ref.dRecordedTime + dt;
    h.dTimeCopy = ref.dTimeCopy + dt;
    h.dW2t = ref.dW2t + omega2 * dt;
  }
  // The loaded headers have changed by now; the answer decides the return value alone.
  return AskYesNo("", "save new data?");
}
