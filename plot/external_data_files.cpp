/*
 * Turns the global arrays of the loaded set into the text tables the viewers read. Each table is
 * written through a TextFile, whose Close tells whether the lines reached the disk, so a writer
 * reports success only after it. Arrays are 1-based and rows are found by load index s, while a
 * time rank k is turned into s with ByTime. Noise that was subtracted from the signal is added
 * back to data and fit alike where a table needs it, through SubtractedNoiseOnScan and
 * TotalTINoise.
 */
#include "plot/external_data_files.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "distrib/distribution_files.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "numerics/interpolation.h"
#include "platform/core/error_box.h"
#include "platform/core/program_paths.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

namespace {

void ReportOpenFailure(const std::string& path) {
  ErrorBox(("\n\aAttention: could not open " + path).c_str(), 0);
}

// A text file made anew.  A file that cannot be opened, or whose lines could not all be written
// (a full disk), is reported with the common message; the writer then returns 0.
class TextFile {
 public:
  // Mode "w" empties an existing file at once. The failure is reported here, so callers only test
  // ok() and leave.
  explicit TextFile(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "w")) {
    if (!file_) ReportOpenFailure(path_);
  }
  // Closes the file when a writer leaves before Close; a write error is then not reported.
  ~TextFile() {
    if (file_) std::fclose(file_);
  }
  // A copy would hold the same FILE pointer and close it a second time.
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  bool ok() const { return file_ != nullptr; }
  // The attribute counts the hidden this as argument 1, so the format is 2 and the values start at
  // 3. There is no null check: ok() must have been true. A failed write shows up only in Close.
  __attribute__((format(printf, 2, 3))) void Print(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::vfprintf(file_, format, args);
    va_end(args);
  }
  // ferror has to be read before fclose ends the stream. fclose writes out what is still buffered,
  // so it can fail even when the earlier prints did not.
  bool Close() {
    const bool written = std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    // Cleared even after a failure, so that the destructor does not close the stream again.
    file_ = nullptr;
    if (written && closed) return true;
    ReportOpenFailure(path_);
    return false;
  }

 private:
  std::string path_;
  std::FILE* file_;
};

bool HaveScans() {
  const ScanSetView scans = LoadedScans();
  return nScans > 0 && scans.HasRadius() && scans.HasSignal() && scans.HasPoints() && scans.HasOrder();
}

// The TI noise already subtracted from the data, interpolated from the common grid onto the radii
// of scan s ([1..points], 0 where there is no grid).
std::vector<float> SubtractedNoiseOnScan(int s) {
  const ScanSetView scans = LoadedScans();
  // One extra element because index 0 is unused. Without a grid the zeros stay, so callers add the
  // result without a test.
  std::vector<float> noise(static_cast<std::size_t>(scans.Points(s)) + 1, 0.0f);
  if (pTINoiseSubtracted && pGridRadius && nGridPoints > 0)
    InterpolateCurve(scans.Points(s), scans.Radius(s), noise.data(), nGridPoints, pGridRadius,
                     pTINoiseSubtracted);
  return noise;
}

// An array that does not exist counts as 0, so either part may be missing.
float TotalTINoise(int g) {
  return (pTINoiseSubtracted ? pTINoiseSubtracted[g] : 0.0f) + (pTINoise ? pTINoise[g] : 0.0f);
}

// The grid window of the noise: the fit window widened by one grid point where the grid allows
// (before it for SEdata.dat, at both ends for svdfrdata.dat).  False without a grid.
bool NoiseWindow(bool widenRight, int* g0, int* g1) {
  // On false the outputs are left untouched, which is why callers start them at 0 and -1, an empty
  // range. With a fit window of 5..20 on a grid of 20 points the result is 4..20, since there is
  // no point 21 to widen to.
  if (!pGridRadius || nGridPoints <= 0 || nGridFitFirst < 1 || nGridFitLast < nGridFitFirst) return false;
  *g0 = nGridFitFirst > 1 ? nGridFitFirst - 1 : nGridFitFirst;
  *g1 = widenRight && nGridFitLast < nGridPoints ? nGridFitLast + 1 : nGridFitLast;
  *g1 = std::min(*g1, nGridPoints);
  return true;
}

// Both ends count: 3..10 gives 8 points. A window whose last point lies before its first gives 0
// instead of a negative length.
int WindowLength(int s) { return std::max(0, LoadedScans().FitLast(s) - LoadedScans().FitFirst(s) + 1); }

// Shared by the data and the fit files. values is indexed by load index and point, both from 1. A
// failure stops at once with 0, and the files already written stay on disk.
int WriteScanColumns(const char* extension, const float* const* values, bool withTimes) {
  const ScanSetView scans = LoadedScans();
  if (!HaveScans() || !values) return 0;
  for (int k = 1; k <= nScans; ++k) {
    // The file number is the time rank k, but the data rows are looked up by the load index s.
    const int s = scans.ByTime(k);
    TextFile f(szTempFolder + std::to_string(k) + extension);
    if (!f.ok()) return 0;
    for (int j = 1; j <= scans.Points(s); ++j) f.Print("%e %e\n", scans.Radius(s)[j], values[s][j]);
    if (!f.Close()) return 0;
  }
  if (withTimes) {
    TextFile f(szTempFolder + "times.dat");
    if (!f.ok()) return 0;
    // Without headers the file still gets one line per scan, with time 0.
    for (int k = 1; k <= nScans; ++k) f.Print("%e\n", scans.HasHeaders() ? scans.Time(scans.ByTime(k)) : 0.0);
    if (!f.Close()) return 0;
  }
  return nScans;
}

}  // namespace

int WriteScanDataFiles() { return WriteScanColumns(".dat", LoadedScans().SignalRows(), true); }

// A missing fit array is caught by the null test in WriteScanColumns, before a file is opened.
int WriteScanFitFiles() { return WriteScanColumns(".fit", ppScanFit, false); }

bool WriteDistFile(bool textVariant, const std::string& path) {
  if (!pMCDValues || !pMCDGrid || nMCDGridPoints <= 0) return false;
  TextFile f(!path.empty() ? path : szTempFolder + (textVariant ? "dist.txt" : "dist.dat"));
  if (!f.ok()) return false;
  // A stored -8 (1e-8 m) is written as 1, the log10 of 10 nm.
  const float shift = bDLSData ? 9.0f : 0.0f;
  for (int i = 1; i <= nMCDGridPoints; ++i) f.Print("%e %e\n", pMCDGrid[i] + shift, pMCDValues[i]);
  if (textVariant) f.Print("-999.999 -999.999\n");
  return f.Close();
}

bool WriteSizeShapeDistFile() {
  if (!bCsff0 && !bCsff0PlusDiscrete) return false;
  Write2DDistributionFile(szTempFolder + "sasdist.dat");
  return true;
}

int WriteSEDataFile() {
  const ScanSetView scans = LoadedScans();
  if (!HaveScans() || !ppScanFit) return 0;
  TextFile f(szTempFolder + "SEdata.dat");
  if (!f.ok()) return 0;
  for (int s = 1; s <= nScans; ++s) {
    // The same noise goes onto signal and fit, so their difference stays that of the arrays in
    // memory.
    const std::vector<float> noise = SubtractedNoiseOnScan(s);
    for (int j = scans.FitFirst(s); j <= scans.FitLast(s); ++j)
      f.Print("%f\t%f\n", scans.Radius(s)[j], scans.Signal(s)[j] + noise[j]);
    f.Print("-666.666 -666.666\n");
    for (int j = scans.FitFirst(s); j <= scans.FitLast(s); ++j)
      f.Print("%f\t%f\n", scans.Radius(s)[j], ppScanFit[s][j] + noise[j]);
    f.Print("-777.777 -777.777\n-999.999 -999.999\n");
  }
  f.Print("-1001 -1001\n");
  int g0 = 0, g1 = -1;
  if (blocalFitTimeIndepNoise && NoiseWindow(false, &g0, &g1)) {
    for (int g = g0; g <= g1; ++g) f.Print("%f\t%f\n", pGridRadius[g], TotalTINoise(g));
  } else {
    // The placeholder keeps a line between the two markers when there is no noise to list.
    f.Print("0 nan\n");
  }
  f.Print("-1010 -1010\n-1100 -1100\n");
  if (blocalFitRINoise && pRINoise) {
    for (int s = 1; s <= nScans; ++s) f.Print("0\t%f\n", pRINoise[s]);
  } else {
    f.Print("0 nan\n");
  }
  f.Print("-1110 -1110\n");
  return f.Close() ? nScans : 0;
}

int WriteDlsDataFile() {
  const ScanSetView scans = LoadedScans();
  if (!HaveScans() || !ppScanFit || !ppScanResidual) return 0;
  TextFile f(szTempFolder + "dlsdata.dat");
  if (!f.ok()) return 0;
  // Writes one window of one data set and its end marker. The abscissa is stored as log10, so -6
  // is written as 1e-06; the values are written as stored.
  const auto block = [&](int s, const float* const* values, const char* end) {
    for (int j = scans.FitFirst(s); j <= scans.FitLast(s); ++j)
      f.Print("%e\t%e\n", std::pow(10.0, scans.Radius(s)[j]), values[s][j]);
    f.Print("%s", end);
  };
  for (int s = 1; s <= nScans; ++s) {
    block(s, scans.SignalRows(), "-666.666 -666.666\n");
    block(s, ppScanFit, "-777.777 -777.777\n");
    block(s, ppScanResidual, "-888.888 -888.888\n-999.999 -999.999\n");
  }
  return f.Close() ? nScans : 0;
}

int WriteSvdfrDataFile(const std::string& path) {
  const ScanSetView scans = LoadedScans();
  if (!HaveScans() || !ppScanFit) return 0;
  // Stays true only if no point of any scan has a nonzero fit. The first nonzero value ends the
  // search for all later scans too, while the longest window is still taken over every scan.
  bool noFit = true;
  int longest = 0;
  for (int s = 1; s <= nScans; ++s) {
    for (int j = 1; j <= scans.Points(s) && noFit; ++j) noFit = ppScanFit[s][j] == 0;
    longest = std::max(longest, WindowLength(s));
  }
  int g0 = 0, g1 = -1;
  const bool grid = NoiseWindow(true, &g0, &g1);
  const int windowRows = grid ? g1 - g0 + 1 : 0;
  // One row count for all columns keeps the table rectangular: windows of up to 400 points, 420
  // noise rows and 50 scans give 420 rows.
  const int rows = std::max({longest, windowRows, nScans});

  // The noise columns, rows 1..rows.
  std::vector<float> radius(rows + 1, 0.0f), ti(rows + 1, 0.0f), ri(rows + 1, 0.0f);
  // The shift needs a spare row. With 300 noise rows in a table of 301 the noise fills rows
  // 2..301; with 301 of 301 a shift would write past the end of the columns.
  const int shift = bFluorescenceData && windowRows < rows ? 1 : 0;
  for (int g = g0; grid && g <= g1; ++g) {
    radius[g - g0 + 1 + shift] = pGridRadius[g];
    ti[g - g0 + 1 + shift] = TotalTINoise(g);
  }
  if (bFluorescenceData && windowRows > 0) {
    if (shift) {
      radius[1] = radius[2];
      ti[1] = ti[2];
    } else {
      // No spare row here, so the first radius itself is moved: 6.000 becomes 5.999.
      radius[1] -= 0.001f;
    }
  }
  // Row k holds the offset of the k-th scan in time, beside that scan's columns.
  if (blocalFitRINoise && pRINoise)
    for (int k = 1; k <= nScans; ++k) ri[k] = pRINoise[scans.ByTime(k)];

  // The scan columns in time order.
  std::vector<std::vector<float>> r(nScans + 1), y(nScans + 1), fit(nScans + 1);
  for (int k = 1; k <= nScans; ++k) {
    const int s = scans.ByTime(k);
    const std::vector<float> noise = SubtractedNoiseOnScan(s);
    // Zeros fill the rows below a shorter fit window, since the loop sets only rows
    // 1..WindowLength(s).
    r[k].assign(rows + 1, 0.0f);
    y[k].assign(rows + 1, 0.0f);
    fit[k].assign(rows + 1, 0.0f);
    for (int row = 1; row <= WindowLength(s); ++row) {
      // Row 1 is the first point of the window: with FitFirst 12, row 5 is point 16.
      const int j = scans.FitFirst(s) + row - 1;
      r[k][row] = scans.Radius(s)[j];
      y[k][row] = scans.Signal(s)[j] + noise[j];
      fit[k][row] = (noFit ? scans.Signal(s)[j] + 0.001f : ppScanFit[s][j]) + noise[j];
    }
  }

  TextFile f(!path.empty() ? path : szTempFolder + "svdfrdata.dat");
  if (!f.ok()) return 0;
  for (int row = 1; row <= rows; ++row) {
    f.Print("%e %e %e ", radius[row], ti[row], ri[row]);
    for (int k = 1; k <= nScans; ++k) f.Print("%e %e %e ", r[k][row], y[k][row], fit[k][row]);
    f.Print("\n");
  }
  return f.Close() ? nScans : 0;
}
