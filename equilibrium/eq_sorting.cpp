/*
 * The loaded scans are walked group by group, and the caller's confirmation decides for each
 * series whether its latest scan is written out as an equilibrium file. A blank read once at the
 * start is subtracted from the scans whose group wavelength it matches. The names written in a
 * group collect in one list, from which the group's experiment file is composed when the group
 * ends; the list is then emptied for the next group. The name and text builders work on strings
 * only and touch no file, while the two writers do the disk work.
 */
#include "equilibrium/eq_sorting.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "equilibrium/eq_scan_series.h"
#include "numerics/interpolation.h"
#include "numerics/nrutil.h"
#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"
#include "platform/core/replacing_file.h"
#include "platform/core/sound_cues.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"
#include "scandata/scan_set_view.h"
#include "scandata/scanfile_format.h"

namespace {

// The format must consume exactly two doubles. Text beyond 63 characters is cut off.
std::string Format(const char* format, double a, double b) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// The blank scan: radii, values (intensity converted where both columns are positive) and its
// wavelength; empty when there is none.
struct Blank {
  // Entry 0 is a placeholder that keeps the points 1-based, so n() is one less than the size. Both
  // vectors must grow together.
  std::vector<float> r{0.0f}, y{0.0f};
  float wavelength = 0;
  int n() const { return static_cast<int>(r.size()) - 1; }
};

Blank ReadBlank(const std::string& path) {
  Blank blank;
  if (path.empty()) return blank;
  ScanHeader header;
  int n = 0;
  float *r = nullptr, *y = nullptr, *third = nullptr;
  // The reader returns 1 on success. On any other result the blank stays empty, n() is 0, and no
  // scan is reduced by it.
  if (ReadForeignScanFile(path.c_str(), &header, &n, &r, &y, &third) != 1) {
    ErrorBox("LOAD ERROR in blank", 0);
    return blank;
  }
  const bool intensity = IsIntensityExtension(SplitPath(path).ext);
  for (int p = 1; p <= n; ++p) {
    blank.r.push_back(r[p]);
    const bool convert = intensity && third && y[p] > 0 && third[p] > 0;
    // The third column is the numerator: 1000 there against 100 in the second column gives an
    // absorbance of 1. This matches the scale of EqScanValues, from which the blank is later
    // subtracted.
    blank.y.push_back(convert ? EqIntensityAbsorbance(third[p], y[p]) : y[p]);
  }
  blank.wavelength = header.fWavelength;
  // The vectors the reader handed over are released with the same 1..n bounds, after their values
  // have been copied.
  free_vector(r, 1, n);
  free_vector(y, 1, n);
  if (third) free_vector(third, 1, n);
  return blank;
}

// Writes the latest scan of a series; true when written.
bool WriteEquilibriumScan(const ScanSetView& scans, const std::string& path, int latest,
                          float groupWavelength, const Blank& blank, float tolerance) {
  const int n = scans.Points(latest);
  // The copy takes n + 1 entries so that the unused entry 0 comes along and the indices stay
  // 1-based.
  std::vector<float> r(scans.Radius(latest), scans.Radius(latest) + n + 1);
  std::vector<float> y = EqScanValues(scans, latest);
  const bool intensity = IsIntensityExtension(ScanExtension(scans, latest));
  std::vector<float> third;
  // Intensity data keep the file's third column (the loaded signal) beside the absorbance; other
  // data their standard deviations, when they have them.
  const float* source =
      intensity ? scans.Signal(latest) : (scans.HasStdDev() ? scans.StdDev(latest) : nullptr);
  if (source) third.assign(source, source + n + 1);
  // The blank is compared with the wavelength of the group, not of this scan, and the limit is
  // inclusive: with a tolerance of 5, a blank at 285 nm serves a 280 nm group and one at 286 nm
  // does not.
  if (blank.n() > 0 && std::fabs(blank.wavelength - groupWavelength) <= tolerance) {
    // The blank is brought onto the scan's own radii before subtraction. Starting from zeros, a
    // point the interpolation leaves alone is not changed.
    std::vector<float> b(static_cast<std::size_t>(n) + 1, 0.0f);
    InterpolateCurve(n, r.data(), b.data(), blank.n(), blank.r.data(), blank.y.data());
    for (int p = 1; p <= n; ++p) y[p] -= b[p];
  }
  // The type letter is changed in a copy, so the loaded scan keeps its header.
  ScanHeader header = scans.Header(latest);
  if (header.cType == 'I') header.cType = 'R';
  if (header.cType == 'V') header.cType = 'W';
  const std::string comment = ppScanFileName && ppScanFileName[latest] ? ppScanFileName[latest] : "";
  // Here a return of 1 means failure, the opposite of ReadForeignScanFile.
  return WriteScanFile(path.c_str(), n, r.data(), y.data(), third.empty() ? nullptr : third.data(),
                       comment.c_str(), 1, &header) != 1;
}

void WriteXpFile(const std::string& path, const std::string& text) {
  platform::ReplacingFile out(path);
  if (out) std::fputs(text.c_str(), out.get());
  // Commit is reached only when the file opened; a failed commit gives the same message as a
  // failed opening.
  if (!out || !out.Commit()) {
    PlayErrorSound();
    platform::MessageBox("ERROR", "could not open " + path, platform::Icon::Error, platform::Buttons::OK,
                         true);
  }
}

}  // namespace

// The speed is rounded down and the wavelength to the nearest integer: 14999 rpm and 280.7 nm with
// ".RA1" give "eq14k_281.RA1".
std::string EqScanFileName(float rpm, float wavelength, char channel, const std::string& extension) {
  std::string name = Format("eq%.0fk_%.0f", std::floor(rpm / 1000.0f), wavelength);
  if (channel) name = std::string(1, channel) + "_" + name;
  std::string ext = extension;
  // Index 2 is the letter after the point and the type letter, so ".RI1" becomes ".Ra1".
  if (IsIntensityExtension(ext)) ext[2] = 'a';
  return name + ext;
}

// The wavelength is rounded down here, unlike in EqScanFileName: 280.7 nm in cell 1 gives
// "cell1_280.xp". The "IF" name needs exactly 660 or 675.
std::string EqXpFileName(int cell, float wavelength, char channel) {
  std::string name = "cell" + std::to_string(cell) + "_";
  name += wavelength == 660.0f || wavelength == 675.0f
              ? std::string("IF")
              : std::to_string(static_cast<long>(std::floor(wavelength)));
  if (channel) name = std::string(1, channel) + "_" + name;
  return name + ".xp";
}

// Each entry is a value followed by its label in parentheses. The folder and file names are
// appended directly to the string, so the 512-character line buffer does not limit their length.
std::string EqXpFileText(const std::string& folder, const std::vector<std::string>& files, bool interference,
                         float density, float vbar, float a, float b, float c) {
  std::string t;
  char line[512];
  auto f = [&](const char* label, double v) {
    std::snprintf(line, sizeof line, "%f (%s)\n", v, label);
    t += line;
  };
  auto d = [&](const char* label, long v) {
    std::snprintf(line, sizeof line, "%ld (%s)\n", v, label);
    t += line;
  };
  const long nFiles = static_cast<long>(files.size());
  // One file selects type 3; any other count selects 4. SortEqDataToDisk calls this only with at
  // least one name.
  t += nFiles == 1 ? "3 (ExperimentType: SEDEQUILIBRIUM)\n" : "4 (ExperimentType: MULTISEDEQ)\n";
  t += "(exported xp file from RAVLEN)\n";
  t += "\"" + folder + "\" \"";
  for (const std::string& name : files) t += " " + name;
  t += "\"\n";
  f("fBufferDensity", density);
  f("fBufferViscosity", 0.001002);
  f("VBAR", vbar);
  f("Meniscus", Meniscus);
  f("Bottom", Bottom);
  for (const char* label : {"MAXMENISCUS", "MINMENISCUS", "MAXBOTTOM", "MINBOTTOM"}) f(label, 0);
  f("FitLeftLim", FitLeftLim);
  f("FitRightLim", FitRightLim);
  f("WeightExperiment", 1);
  f("ExperimentalNoise", 0.005);
  // Both noise switches are on only for interference data with two or more files; a single
  // interference file gets 0.
  const long noise = interference && nFiles > 1 ? 1 : 0;
  d("blocalFitTimeIndepNoise", noise);
  d("blocalFitRINoise", noise);
  d("blocalAutoVaryBaseline", 1);
  for (const char* label : {"blocalVaryBottom", "blocalVaryMeniscus", "blocalVaryMeniscusWarned"})
    d(label, 0);
  f("xBaseline", 0);
  t += "1.00000 (xConcentrationFactor)\n";
  f("xExtinctionCoeffA", a);
  d("bVaryExtinctionCoeffA", 0);
  f("xExtinctionCoeffB", b);
  d("bVaryExtinctionCoeffB", 0);
  d("Centerpiece", 2);
  for (int k = 1; k <= 4; ++k) {
    std::snprintf(line, sizeof line, "1.000000e-6 (pLocalConcentrations[%d])\n", k);
    t += line;
  }
  d("NFILES", nFiles);
  t += "0 (ppMultiLocalConcentrations)\n";
  f("global VBAR20", vbar);
  f("global HYDRATION", 0.3);
  f("pathlength", 1.2);
  t += "8 (rotor type:  EIGHTHOLE)\n";
  d("correct for rotor stretch in TI noise", 0);
  d("correct for rotor stretch in mass balance", 0);
  d("sets of extra parameters follow", 3);
  for (int k = 1; k <= 3; ++k) {
    std::snprintf(line, sizeof line, "0.000000e+00 (pLocalExtraConcs[%d])\n", k);
    t += line;
  }
  // Three lines follow per file, matching the three sets announced above: two files give six
  // lines.
  for (long n = 1; n <= nFiles; ++n)
    for (int k = 1; k <= 3; ++k) {
      std::snprintf(line, sizeof line, "0.000000e+00 (ppMultiLocalExtraConcs[%ld][%d])\n", n, k);
      t += line;
    }
  d("bContainsNoBackdiffusion", 0);
  d("bSwIsothermAInvisible", 0);
  f("xExtinctionCoeffC", c);
  d("bVaryExtinctionCoeffC", 0);
  for (const char* label :
       {"bPartialBoundaryFit", "PBFsmin", "PBFsmax", "bITCLocalIncompA", "bITCLocalIncompB",
        "bITCLocalIncompC", "FitITCLocalIncompA", "FitITCLocalIncompB", "FitITCLocalIncompC",
        "ITCLocalIncompA", "ITCLocalIncompB", "ITCLocalIncompC", "FitITCBaselineSlope", "ITCBaselineSlope",
        "ITCLocalMaxIncomp"})
    d(label, 0);
  t += "-1 (Temperature)\n";
  return t;
}

int SortEqDataToDisk(const ScanSetView& scans, const EqSortRequest& request,
                     const EqSeriesConfirmation& confirm) {
  const PathParts destination = SplitPath(request.destination);
  // The globals are set before any scan is confirmed, so they change even when nothing is written.
  // The paths below use the untruncated folder string.
  std::snprintf(szDataDrive, kPathChars, "%s", destination.drive.c_str());
  std::snprintf(szDataDir, kPathChars, "%s", destination.dir.c_str());
  const std::string folder = destination.drive + destination.dir;
  const Blank blank = ReadBlank(request.blank);
  int written = 0;
  std::vector<std::string> files;
  std::string lastExtension;
  GroupEquilibriumScans(
      scans, request.tolerance,
      [&](const EqScanGroup& group, const EqScanSeries& series) {
        const std::vector<int> members = series.InTimeOrder(scans);
        // An empty confirmation function counts as a refusal, so nothing is written without an
        // answer.
        if (!confirm || !confirm(members, series.latest)) return;
        // The speed comes from the latest scan's header because with a variable rotor speed
        // series.rpm is that of the last loaded scan.
        const std::string name = EqScanFileName(scans.Header(series.latest).fRpm, group.wavelength,
                                                group.channel, ScanExtension(scans, series.latest));
        if (!WriteEquilibriumScan(scans, folder + name, series.latest, group.wavelength, blank,
                                  request.tolerance))
          return;
        // Reached only after a successful write, so the count and the experiment file's list leave
        // out refused and failed scans.
        ++written;
        files.push_back(name);
        lastExtension = ScanExtension(scans, series.latest);
      },
      [&](const EqScanGroup& group) {
        // lastExtension is not reset between groups, but a non-empty list means it was set within
        // this group.
        if (request.makeXp && !files.empty()) {
          const std::string text =
              EqXpFileText(folder, files, IsInterferenceExtension(lastExtension), request.density,
                           request.vbar, request.coefficientA, request.coefficientB, request.coefficientC);
          WriteXpFile(folder + EqXpFileName(group.cell, group.wavelength, group.channel), text);
        }
        // Cleared even when no experiment file is wanted, so that names never carry over into the
        // next group.
        files.clear();
      });
  return written;
}
