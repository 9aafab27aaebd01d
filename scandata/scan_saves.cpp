/*
 * Writes the loaded scan set, or data derived from it, into a folder the user chose. A save first
 * checks that it applies to the loaded data, then derives a file name, copies the rows into new
 * 1-based arrays and passes them to a format writer, mostly with the scan's own header. The rows
 * come from LoadedScans() and from the global fit, residual and noise arrays. The raw-data saves
 * also move the global data paths, and SaveModifiedScan can rename a scan in memory, so those
 * calls change what later operations read or write.
 */
#include "scandata/scan_saves.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "numerics/ccurve.h"
#include "numerics/random.h"
#include "platform/core/cursors.h"
#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"
#include "platform/core/prompts.h"
#include "platform/core/sound_cues.h"
#include "scandata/dlsdat_format.h"
#include "scandata/file_selection.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"
#include "scandata/scan_set_view.h"
#include "scandata/scanfile_format.h"
#include "scandata/work_folder.h"

namespace {

// The sound is left to the caller, because a refusal that follows a question has already had its
// cue played by AskOverwrite.
void Say(const std::string& text) {
  platform::MessageBox("ERROR", text, platform::Icon::None, platform::Buttons::OK, true);
}

// True means the user has been told and the caller must stop; callers return 1 on it before they
// touch a path or a global.
bool RefuseDls() {
  if (!bDLSData) return false;
  PlayInfoSound();
  Say("not implemented for DLS data");
  return true;
}

// Only an explicit Yes counts as consent; whatever else the box returns is taken as a refusal.
bool AskOverwrite(const std::string& path, const char* question) {
  PlayInfoSound();
  return platform::MessageBox("ERROR", "file " + path + " already exists!\n" + question, platform::Icon::None,
                              platform::Buttons::YesNo, true) == platform::IDYES;
}

// The overwrite question of a set: asked at the first file that exists, its Yes holds for the rest.
class SetOverwrite {
 public:
  // Only the pointer is kept, so the text must outlive this object; the savers pass string
  // literals down to it.
  explicit SetOverwrite(const char* refusal) : refusal_(refusal) {}
  // False when the user refused (the refusal is said).
  bool Allowed(const std::string& path) {
    // A file that does not exist passes without setting allowed_, so the question appears at the
    // first collision, even when that is the tenth scan. After one Yes the disk is no longer
    // checked.
    if (allowed_ || !FileExists(path.c_str())) return true;
    if (AskOverwrite(path, "Overwrite all?")) return allowed_ = true;
    Say(refusal_);
    return false;
  }

 private:
  const char* refusal_;
  bool allowed_ = false;
};

// For savers that write a single file: the answer is not remembered, and on No the refusal is said
// here, so the caller only has to return 1.
bool SingleOverwriteAllowed(const std::string& path) {
  if (!FileExists(path.c_str())) return true;
  if (AskOverwrite(path, "Overwrite?")) return true;
  Say("file not saved");
  return false;
}

// Returns a copy, so the text stays valid when the name buffer is rewritten later; a scan without
// a name gives an empty string.
std::string ScanName(int i) { return ppScanFileName[i] ? ppScanFileName[i] : ""; }

// Points of scan i inside its fit range (1-based first and last).
void FitRange(int i, int& first, int& last) {
  // A missing or non-positive limit falls back to the whole scan, and last is cut to the number of
  // points. With 100 points and limits 20 and 120 the result is 20 to 100. The result can be empty
  // (last below first), which callers must test before copying.
  const ScanSetView scans = LoadedScans();
  first = scans.HasFitRange() && scans.FitFirst(i) > 0 ? scans.FitFirst(i) : 1;
  last = scans.HasFitRange() && scans.FitLast(i) > 0 ? scans.FitLast(i) : scans.Points(i);
  if (last > scans.Points(i)) last = scans.Points(i);
}

// 1-based copy of src[first..last] (the writer's views may change what they show).
std::vector<float> Copy(const float* src, int first, int last) {
  // Element 0 is a filler, so the data start at index 1 as the writers expect, and the number of
  // rows is size() - 1. Copying points 20 to 100 puts point 20 at index 1 and gives 81 rows.
  std::vector<float> out(1, 0.0f);
  for (int p = first; p <= last; ++p) out.push_back(src[p]);
  return out;
}

// Drive and directory only; a bare file name gives an empty string, which FolderRefuses shows as
// ".".
std::string FolderOf(const std::string& path) {
  const PathParts p = SplitPath(path);
  return p.drive + p.dir;
}

// A set's files all go into the folder of path: one that refuses files (a read-only share, a folder
// that is gone) is said once, with what was not saved, instead of once per file.  True then.
bool FolderRefuses(const std::string& path, const char* refusal) {
  // Callers run this before any overwrite question, so the user is not asked about files that
  // could not be written anyway.
  const std::string folder = FolderOf(path);
  if (FolderAcceptsFiles(folder)) return false;
  PlayInfoSound();
  Say("the folder " + (folder.empty() ? std::string(".") : folder) + " cannot be written to\n" + refusal);
  return true;
}

// Writes the fit-range rows of values (fit or residuals) of every scan.
int SaveSetRows(const std::string& path, char marker, float** values, const char* commentHead, bool third,
                bool convert, const char* refusal) {
  // Shared by the fits and the residuals. Scans without values or with an empty fit range are
  // passed over and do not count as a failure; the function returns 1 only for a refusing folder
  // or a refused overwrite.
  if (FolderRefuses(path, refusal)) return 1;
  platform::WaitCursor wait;
  SetOverwrite overwrite(refusal);
  for (int i = 1; i <= nScans; ++i) {
    if (!values || !values[i]) continue;
    const std::string file = DerivedScanFilePath(path, ScanName(i), marker);
    int first = 0, last = 0;
    FitRange(i, first, last);
    if (last < first) continue;
    // All columns are cut with the same first and last, so index k means the same point in each of
    // them.
    std::vector<float> r = Copy(LoadedScans().Radius(i), first, last);
    std::vector<float> y = Copy(values[i], first, last);
    std::vector<float> ref;
    // The third column is written only when the caller asks for it and this scan has one, so a set
    // may mix files with and without it.
    const bool withThird = third && LoadedScans().HasStdDev() && LoadedScans().StdDev(i);
    if (withThird) ref = Copy(LoadedScans().StdDev(i), first, last);
    // Needs the reference column, so a scan without one keeps its fitted values unconverted. A
    // reference of 1000 and a fitted intensity of 100 give log10(10) = 1. The loop starts at 1 to
    // leave the filler element alone.
    if (convert && withThird)
      for (std::size_t k = 1; k < y.size(); ++k) y[k] = static_cast<float>(std::log10(ref[k] / y[k]));
    const std::string comment = commentHead + ScanName(i);
    // Asked just before writing, so skipped scans never raise the question; a No leaves the files
    // of earlier scans in place.
    if (!overwrite.Allowed(file)) return 1;
    WriteScanFile(file.c_str(), last - first + 1, r.data(), y.data(), withThird ? ref.data() : nullptr,
                  comment.c_str(), LoadedScans().Header(i).bTimeCorrected, &LoadedScans().Header(i));
  }
  return 0;
}

// The noise a user adds to one saved light-scattering set.
struct DlsSaveNoise {
  bool toField = false;
  float level = 0;
};

// "add noise?" and, on Yes, where and how much; false when a prompt was cancelled (no noise).
DlsSaveNoise AskDlsSaveNoise() {
  // The defaults mean no noise: a No to the first question or a cancelled level prompt leaves
  // level at 0, and the caller adds noise only for a level above 0.
  DlsSaveNoise noise;
  const char* caption = "SAVE DLS DATA";
  if (platform::MessageBox(caption, "add noise?", platform::Icon::Question, platform::Buttons::YesNo, true) !=
      platform::IDYES)
    return noise;
  noise.toField =
      platform::MessageBox(caption, "add noise to field autocorrelation?", platform::Icon::Question,
                           platform::Buttons::YesNo, true) == platform::IDYES;
  float level = 0;
  if (InputFloat(&level, 0, true,
                 noise.toField ? "level of noise in field autocorrelation:"
                               : "level of noise in intensity autocorrelation:",
                 caption))
    noise.level = level;
  return noise;
}

float SignedSquare(float g) { return g * std::fabs(g); }
float SignedRoot(float v) { return v > 0 ? std::sqrt(v) : v < 0 ? -std::sqrt(-v) : 0.0f; }

// Each set's fitted function over its fit range as a ".dlsdat" file ("fitted to <file>"), written
// as g(2)-1 whatever form the set is held in: a fit held as g(1) is squared keeping its sign, one
// held as g(2)-1 is written as it is (noise for the field autocorrelation goes onto its root).
int SaveFittedDlsSets(const std::string& path) {
  // The noise questions come up once per set, after its overwrite check, so a user who refuses to
  // overwrite is not asked about noise for nothing.
  if (FolderRefuses(path, "fit not saved")) return 1;
  platform::WaitCursor wait;
  SetOverwrite overwrite("fit not saved");
  for (int i = 1; i <= nScans; ++i) {
    if (!ppScanFit || !ppScanFit[i] || !pDLSHeaders) continue;
    const std::string file = DerivedScanFilePath(path, ScanName(i), 'f');
    int first = 0, last = 0;
    FitRange(i, first, last);
    if (last < first) continue;
    std::vector<float> lag = Copy(LoadedScans().Radius(i), first, last);
    std::vector<float> y = Copy(ppScanFit[i], first, last);
    if (!overwrite.Allowed(file)) return 1;
    const DlsSaveNoise noise = AskDlsSaveNoise();
    // Tells which form this set's fit is held in; it is read per set, so one save can handle both
    // forms.
    const bool field = pDLSHeaders[i].bFieldACF != 0;
    for (std::size_t k = 1; k < y.size(); ++k) {
      // g is the field form: the value itself when held that way, otherwise its signed root. Field
      // noise goes onto g before squaring, intensity noise onto v afterwards, so one set never
      // gets both. For a held g(2)-1 of 0.25, g is 0.5; a field noise draw of 0.1 makes it 0.6 and
      // 0.36 is written.
      float g = field ? y[k] : SignedRoot(y[k]);
      if (noise.toField && noise.level > 0) g += gasdev(noise.level);
      // A held g(2)-1 without field noise takes y[k] directly, which avoids rounding from a root
      // and a square.
      float v = noise.toField || field ? SignedSquare(g) : y[k];
      if (!noise.toField && noise.level > 0) v += gasdev(noise.level);
      y[k] = v;
    }
    const std::string comment = "fitted to " + ScanName(i);
    bool aboveOne = false;
    if (WriteDlsdatArraysChecked(file.c_str(), last - first + 1, lag.data(), y.data(), comment.c_str(),
                                 pDLSHeaders[i], &aboveOne) != 0) {
      // Whatever stopped this file would stop the next: one report, and the sets after it wait.
      PlayInfoSound();
      Say("could not open " + file + (i < nScans ? "\nthe fits of the sets after it were not saved" : ""));
      return 1;
    }
    // The file has been written by now; this is a warning about its values, and the loop continues
    // with the next set.
    if (aboveOne) ErrorBox("please check DLSDAT format - should be g(2)-1", 0);
  }
  return 0;
}

}  // namespace

// Needs a loaded set, since the parameter file's name comes from the scan that is first in time
// order, which need not be scan 1.
void MoveDataFolder(const std::string& path) {
  const PathParts chosen = SplitPath(path);
  CopyToBuffer(szDataDrive, kPathChars, chosen.drive);
  CopyToBuffer(szDataDir, kPathChars, chosen.dir);
  const PathParts earliest = SplitPath(ScanName(LoadedScans().ByTime(1)));
  const std::string name = bOldFilenameConvention ? earliest.name + ".~p" : "~tmppars" + earliest.ext;
  CopyToBuffer(szTmpParsFile, kPathChars, chosen.drive + chosen.dir + name);
}

// Splits whatever szTmpParsFile holds at the moment, so it must follow the rebuild in
// MoveDataFolder: "~tmppars.ip1" gives the name "~tmppars" and the extension ".ip1".
void TakeDataNameFromParameterFile() {
  const PathParts p = SplitPath(szTmpParsFile);
  CopyToBuffer(szDataName, kPathChars, p.name);
  CopyToBuffer(szDataExt, kPathChars, p.ext);
}

namespace {

// The common part of both raw-data saves. nameOf receives the scan's index and its split file name
// and returns the new name without extension; the scan's own extension is added here.
template <class NameOf>
int SaveRawScans(const std::string& path, NameOf nameOf) {
  const ScanSetView scans = LoadedScans();
  // An empty set must stop here, because MoveDataFolder looks up the earliest scan.
  if (RefuseDls() || nScans <= 0) return 1;
  // Before the data folder moves there.
  if (FolderRefuses(path, "raw data not saved")) return 1;
  platform::WaitCursor wait;
  MoveDataFolder(path);
  const std::string folder = FolderOf(path);
  for (int i = 1; i <= nScans; ++i) {
    const PathParts own = SplitPath(ScanName(i));
    const std::string file = folder + nameOf(i, own) + own.ext;
    const int n = scans.Points(i);
    std::vector<float> r = Copy(scans.Radius(i), 1, n);
    std::vector<float> y = Copy(scans.Signal(i), 1, n);
    std::vector<float> ref;
    // The third column is carried along for intensity data only; otherwise ref stays empty and the
    // writer gets a null pointer.
    if (bIntensityData && scans.HasStdDev() && scans.StdDev(i)) ref = Copy(scans.StdDev(i), 1, n);
    WriteScanFile(file.c_str(), n, r.data(), y.data(), ref.empty() ? nullptr : ref.data(), "",
                  scans.Header(i).bTimeCorrected, &scans.Header(i));
  }
  TakeDataNameFromParameterFile();
  return 0;
}

// Characters from..to (1-based) of text, as far as it has them.
std::string Characters(const std::string& text, std::size_t from, std::size_t to) {
  // Without this test substr would throw for a start beyond the end. A text ending inside the
  // range gives what is there: characters 3 to 5 of "0001" are "01".
  if (text.size() < from) return {};
  return text.substr(from - 1, to - from + 1);
}

}  // namespace

// With marker 'f', scan "00012.ip1" becomes "f0012.ip1" in the chosen folder, and the name typed
// in the dialog plays no part. A scan with an empty name gives the marker alone.
std::string DerivedScanFilePath(const std::string& chosenPath, const std::string& scanName, char marker) {
  const PathParts chosen = SplitPath(chosenPath);
  const PathParts scan = SplitPath(scanName);
  const std::string name = bOldFilenameConvention
                               ? chosen.name
                               : std::string(1, marker) + (scan.name.empty() ? "" : scan.name.substr(1));
  return chosen.drive + chosen.dir + name + scan.ext;
}

// Light-scattering sets branch off first, and convertToAbsorbance has no effect on them. For other
// data the third column is requested only for intensity data, so the conversion applies to nothing
// else.
int SaveFittedScans(const std::string& path, bool convertToAbsorbance) {
  if (bDLSData) return SaveFittedDlsSets(path);
  return SaveSetRows(path, 'f', ppScanFit, "fitted to ", bIntensityData != 0, convertToAbsorbance,
                     "fit not saved");
}

// Takes every point, not the fit range, and skips scans without arrays or points.
int SaveAlignedInterferenceData(const std::string& path) {
  const ScanSetView scans = LoadedScans();
  if (nScans <= 0) return 0;
  if (FolderRefuses(path, "aligned data not saved")) return 1;
  platform::WaitCursor wait;
  for (int i = 1; i <= nScans; ++i) {
    if (!scans.Radius(i) || !scans.Signal(i) || scans.Points(i) < 1) continue;
    const std::string file = DerivedScanFilePath(path, ScanName(i), 'a');
    const int n = scans.Points(i);
    std::vector<float> r = Copy(scans.Radius(i), 1, n);
    std::vector<float> y = Copy(scans.Signal(i), 1, n);
    const std::string comment = "aligned " + ScanName(i);
    WriteScanFile(file.c_str(), n, r.data(), y.data(), nullptr, comment.c_str(),
                  scans.Header(i).bTimeCorrected, &scans.Header(i));
  }
  return 0;
}

int SaveResiduals(const std::string& path) {
  if (RefuseDls()) return 1;
  return SaveSetRows(path, 'r', ppScanResidual, "residuals to ", false, false, "residuals not saved");
}

// Missing noise, a missing grid or an empty fit range counts as nothing to write and returns 0
// without a message.
int SaveTINoise(const std::string& path) {
  const ScanSetView scans = LoadedScans();
  if (RefuseDls()) return 1;
  if (nScans <= 0 || !pTINoise || !pGridRadius || nGridFitLast < nGridFitFirst || nGridFitFirst < 1) return 0;
  const PathParts chosen = SplitPath(path);
  const PathParts scan1 = SplitPath(ScanName(1));
  const std::string file = bOldFilenameConvention ? chosen.drive + chosen.dir + scan1.name + chosen.ext
                                                  : chosen.drive + chosen.dir + chosen.name + scan1.ext;
  std::vector<float> r(1, 0.0f), y(1, 0.0f);
  for (int k = nGridFitFirst; k <= nGridFitLast; ++k) {
    r.push_back(pGridRadius[k]);
    // Adds back the part already subtracted from the data, if there is one, so the file holds the
    // total noise.
    y.push_back(pTINoise[k] + (pTINoiseSubtracted ? pTINoiseSubtracted[k] : 0.0f));
  }
  if (!SingleOverwriteAllowed(file)) return 1;
  WriteScanFile(file.c_str(), static_cast<int>(r.size()) - 1, r.data(), y.data(), nullptr,
                "time-independent noise ", scans.Header(1).bTimeCorrected, &scans.Header(1));
  return 0;
}

int SaveRINoise(const std::string& path) {
  const ScanSetView scans = LoadedScans();
  if (RefuseDls()) return 1;
  if (nScans <= 0 || !pRINoise) return 0;
  const PathParts chosen = SplitPath(path);
  const std::string file = chosen.drive + chosen.dir + chosen.name + SplitPath(ScanName(1)).ext;
  std::vector<float> x(1, 0.0f), y(1, 0.0f);
  // k is the position in time and j the scan's index in the set; the time and the offset must both
  // be read with j, or the rows would pair one scan's time with another's offset.
  for (int k = 1; k <= nScans; ++k) {
    const int j = scans.ByTime(k);
    x.push_back(static_cast<float>(scans.Header(j).dRecordedTime));
    y.push_back(pRINoise[j]);
  }
  if (!SingleOverwriteAllowed(file)) return 1;
  WriteXYFile(file.c_str(), nScans, x.data(), y.data());
  return 0;
}

int SaveRawData(const std::string& path) {
  const std::string chosen = SplitPath(path).name;
  return SaveRawScans(path, [&](int, const PathParts& own) { return chosen + own.name; });
}

int SaveRawDataWithSpeedNames(const std::string& path) {
  return SaveRawScans(path, [](int i, const PathParts& own) {
    const ScanHeader& h = LoadedScans().Header(i);
    return SpeedFileName(own.name, h.fRpm, h.fWavelength, h.cType == 'W');
  });
}

// At 50000 rpm and 280 nm, "00012" becomes "50k280_0012" and "0corr_00012" becomes
// "0corr_50k280_012". A wavelength scan at 6.5 cm turns "00012" into "50k6500_0012". Speed and
// wavelength are truncated, not rounded, and an empty name gets '_' as its first character.
std::string SpeedFileName(const std::string& name, float rpm, float wavelength, bool wavelengthScan) {
  const int k = static_cast<int>(std::trunc(rpm * 0.001f));
  const int w = static_cast<int>(std::trunc(wavelengthScan ? 1000.0f * wavelength : wavelength));
  const char first = name.empty() ? '_' : name[0];
  const bool corrected = Characters(name, 2, 4) == "cor";
  const std::string c = corrected ? Characters(name, 9, 11) : Characters(name, 3, 5);
  char out[400];
  if (corrected)
    std::snprintf(out, sizeof out, wavelengthScan ? "%ccorr_%dk%04d_%s" : "%ccorr_%dk%03d_%s", first, k, w,
                  c.c_str());
  else
    std::snprintf(out, sizeof out, wavelengthScan ? "%dk%04d_%c%s" : "%dk%03d_%c%s", k, w, first, c.c_str());
  return out;
}

int SaveModifiedScan(int scan, int point, bool overwrite) {
  const ScanSetView scans = LoadedScans();
  if (scan < 1 || scan > nScans || point < 1 || point > scans.Points(scan)) return 1;
  // The load list is looked up by position in time, so the scan's index is first turned into its
  // rank k. If scan 3 is the earliest, its entry is number 1.
  int k = 1;
  while (k <= nScans && scans.ByTime(k) != scan) ++k;
  if (k > nTmpFileNames || !ppTmpFileName || !ppTmpFileName[k]) return 1;

  const std::string own = ScanName(scan);
  const std::string comment = scans.Header(scan).szComment;
  // Built before any renaming, so the comment names the file the scan had until now.
  const std::string text = comment.size() >= 50 ? "_modified from " + own : comment + "_modified from " + own;
  if (!overwrite) {
    const PathParts name = SplitPath(own);
    PathParts listed = SplitPath(ppTmpFileName[k]);
    const std::string renamed = name.name + "_mod" + name.ext;
    listed.name += "_mod";
    const std::string listedPath = JoinPath(listed);
    // Checked before either name is changed, so a path that is too long leaves the set and the
    // load list as they were.
    if (!FitsPathBuffer(listedPath)) {
      ReportPathTooLong(listedPath);
      return 1;
    }
    // Both names change together: the scan's own name is used for display and derived files, the
    // list entry for the write below and for a reload.
    CopyToBuffer(ppScanFileName[scan], kPathChars, renamed);
    CopyToBuffer(ppTmpFileName[k], kPathChars, listedPath);
  }
  const int n = scans.Points(scan);
  std::vector<float> r(1, 0.0f), y(1, 0.0f), third(1, 0.0f);
  const bool withThird = bIntensityData && scans.HasStdDev() && scans.StdDev(scan);
  for (int p = 1; p <= n; ++p) {
    // Leaves out the point in all columns alike, so the remaining rows stay aligned and n - 1 of
    // them are written. The arrays in memory are not changed.
    if (p == point) continue;
    r.push_back(scans.Radius(scan)[p]);
    y.push_back(scans.Signal(scan)[p]);
    if (withThird) third.push_back(scans.StdDev(scan)[p]);
  }
  WriteScanFile(ppTmpFileName[k], n - 1, r.data(), y.data(), withThird ? third.data() : nullptr, text.c_str(),
                scans.Header(scan).bTimeCorrected, &scans.Header(scan));
  return 0;
}
