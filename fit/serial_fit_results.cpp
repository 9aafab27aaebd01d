/*
 * Builds the text output of a serial fit: integral tables, Monte Carlo statistics, summary lines
 * and error messages, and detects scans whose signal is too high. Most functions return or append
 * strings without touching the disk; WriteSerialTextFile does the writing. Rows are driven by the
 * list of ranges, with results and masses matched to it by index. AppendSeriesSet and
 * AppendSaturatedSet add one set each to the same two growing texts, so their columns have to
 * agree.
 */
#include "fit/serial_fit_results.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>

#include "fit/globals.h"
#include "platform/core/file_writing.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"
#include "scandata/scan_set_view.h"

namespace {

// Formats in two passes: the first measures the length, the second writes. The measuring pass uses
// up its argument list, hence the copy. The size passed includes one more byte for the terminator,
// which std::string has room for. An empty result or a formatting error gives an empty string.
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  return text;
}

// The fallback is static because a reference to it is returned. A range without a result thus
// still gets its row, filled from a default-constructed result.
const SerialRangeResult& ResultOf(const std::vector<SerialRangeResult>& results, std::size_t i) {
  static const SerialRangeResult none;
  return i < results.size() ? results[i] : none;
}

double MassOf(const std::vector<double>& masses, std::size_t i) {
  return i < masses.size() ? masses[i] : 0.0;
}

// 100 rmsd / ctot, 0 for a total of 0 (a distribution without signal).
double RelativeRmsd(float rmsd, float ctot) { return ctot != 0 ? 100.0 * rmsd / ctot : 0.0; }

}  // namespace

const char* SerialFitErrorText(int code) {
  static const char* const kTexts[] = {"max #iteration exceeded in NNLS",
                                       "matrix not positive definite in NNLS",
                                       "problem in regularization, cannot reach chi-square increase",
                                       "Maximum number of iterations exceeded in zbrent",
                                       "too many iterations finding root",
                                       "problem with regularization, caught at P = ?",
                                       "could not create MC directory",
                                       "too many iterations finding root",
                                       "zero differential in mlcof",
                                       "Nelder-Mead not converged"};
  // Codes count from 1 while the table starts at 0, so code 4 selects kTexts[3], the zbrent
  // message. Codes 5 and 8 share one text and cannot be told apart in the output. A new text needs
  // the upper bound raised as well.
  if (code >= 1 && code <= 10) return kTexts[code - 1];
  return "error occured (invalid error code)";
}

SerialSetFiles SerialSetFilesOf(const std::string& firstPath) {
  const PathParts parts = SplitPath(firstPath);
  SerialSetFiles files;
  files.folder = parts.drive + parts.dir;
  files.ext = parts.ext;
  files.extUnderscore = parts.ext;
  // Only a leading dot is replaced: \".dat\" becomes \"_dat\", while an empty extension stays
  // empty.
  if (!files.extUnderscore.empty() && files.extUnderscore[0] == '.') files.extUnderscore[0] = '_';
  return files;
}

bool WriteSerialTextFile(const std::string& path, const std::string& text) {
  return platform::ReplaceFileText(path, text) == platform::WriteStatus::Ok;
}

// A code of 0 or below writes nothing, so an error.txt from an earlier run is left as it is.
void WriteSerialErrorFile(const SerialSetFiles& files, int code) {
  if (code > 0) WriteSerialTextFile(files.Path("error.txt"), SerialFitErrorText(code));
}

std::string CellSeriesIntegralsText(const std::vector<SerialRange>& ranges,
                                    const std::vector<SerialRangeResult>& results, bool sizeShape) {
  // The heading and the row formats below are kept in step by hand: 13 columns with size and
  // shape, 5 without. A column added to one must be added to the other at the same place.
  std::string text = sizeShape
                         ? "smin, smax, fmin, fmax, c, sw, fw, ctot, Mw, Mz, second central moment of Mz, "
                           "R, second central moment R\n"
                         : "smin, smax, c, sw, ctot\n";
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const SerialRange& g = ranges[i];
    const SerialRangeResult& r = ResultOf(results, i);
    if (sizeShape)
      text += Format("%e %e %e %e %e %e %e %e %e %e %e %e %e\n", g.smin, g.smax, g.ff0min, g.ff0max, r.c,
                     r.sw, r.fw, r.ctot, r.Mw, r.Mz, r.MzMoment, r.R, r.RMoment);
    else
      text += Format("%e %e %e %e %e\n", g.smin, g.smax, r.c, r.sw, r.ctot);
  }
  return text;
}

std::string ListSeriesHeader() {
  // The text passes through Format, so the doubled percent sign comes out as a single one.
  return Format("smin, smax, c(in range), c(tot), sw(in range), Mwavg(in range), rmsd, rmsd/ctot(%%)\n");
}

std::string ListSeriesIntegralsText(const std::vector<SerialRange>& ranges,
                                    const std::vector<SerialRangeResult>& results,
                                    const std::vector<double>& masses, float rmsd) {
  std::string text = ListSeriesHeader();
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const SerialRangeResult& r = ResultOf(results, i);
    // The rmsd belongs to the whole fit and repeats on each row; only its ratio to ctot varies. An
    // rmsd of 0.005 with a ctot of 1 prints as 0.50.
    text += Format("%.3f %.3f  %f %f %.3f %.0f %f %.2f\n", ranges[i].smin, ranges[i].smax, r.c, r.ctot, r.sw,
                   MassOf(masses, i), rmsd, RelativeRmsd(rmsd, r.ctot));
  }
  return text;
}

std::string MCIntegralsText(const std::vector<SerialRange>& ranges,
                            const std::vector<SerialMCStatistics>& stats) {
  std::string text = "smin\tsmax\tsavg\tsstd\tslow\tsup\tcavg\tcstd\tclow\tcup (P = 0.68)\n";
  // Stops at the shorter of the two lists, so a range without statistics gets no row, unlike in
  // the integral tables.
  for (std::size_t i = 0; i < ranges.size() && i < stats.size(); ++i) {
    const SerialMCStatistics& s = stats[i];
    text += Format("%e\t%e\t%e\t%e\t%e\t%e\t%e\t%e\t%e\t%e\n", ranges[i].smin, ranges[i].smax, s.swMean,
                   s.swStd, s.swLow, s.swHigh, s.cMean, s.cStd, s.cLow, s.cHigh);
  }
  return text;
}

void AppendSaturatedSet(std::string& summary, std::string& idSwSignal, const std::string& listPath,
                        std::size_t rangeCount) {
  summary += listPath + "\n";
  summary += "signal maxed out\n";
  idSwSignal += listPath;
  // Three zeros per range take the places of c, sw and mass that AppendSeriesSet writes, so the
  // columns line up across sets. Two ranges give the path followed by six zeros.
  for (std::size_t i = 0; i < rangeCount; ++i) idSwSignal += " 0 0 0";
  idSwSignal += "\n";
}

std::string SummaryRangeLine(const SerialRange& range, const SerialRangeResult& r, double mass, float rmsd) {
  return Format(
      "          %.3f - %.3f: c=%f (ctot = %f) sw=%.3f , Mapp=%.0f , rmsd = %f (rmsd/ctot = %.2f%%)          "
      "       \n",
      range.smin, range.smax, r.c, r.ctot, r.sw, mass, rmsd, RelativeRmsd(rmsd, r.ctot));
}

std::string FluorescenceSummaryLine() {
  const bool any = (bRadialConvolution && bFitConvolutionWidth) || (bFitShadowCone && bExcitationShadow) ||
                   (bTemporalSignalChange && bPhotophysicsExp && bFitPhotophysicsLimit) ||
                   (bFitPhotophysicsRate && bTemporalSignalChange) ||
                   (bFitRadialMagGradient && bRadialMagGradient);
  if (!any) return "";
  std::string line = "\t\t\t";
  if (bRadialConvolution && bFitConvolutionWidth) line += Format("convol = %.3f |", xConvolutionWidth);
  if (bFitShadowCone && bExcitationShadow) line += Format("shadow = %.3f |", xShadowConeRadius);
  if (bTemporalSignalChange && bPhotophysicsExp) {
    if (bFitPhotophysicsRate) line += Format(" - kbleach = %.4f 1/h (floating)", xPhotophysicsRate);
    // The limit is held as a fraction and shown in percent: 0.25 prints as 25.0000 %.
    if (bFitPhotophysicsLimit) line += Format(" - Alim = %.4f %% (floating)", 100.0 * xPhotophysicsLimit);
  }
  if (bTemporalSignalChange && bLinearDrift && bFitLinearDrift)
    line += Format(" - drift = %.3f %%/h (floating)", 100.0 * xLinearDriftRate);
  if (bRadialMagGradient && bFitRadialMagGradient) line += Format("gradient = %.3f", xRadialMagFactor);
  line += "\t\t\t\n";
  return line;
}

void AppendSeriesSet(std::string& summary, std::string& idSwSignal, int count, const std::string& listPath,
                     const std::vector<SerialRange>& ranges, const std::vector<SerialRangeResult>& results,
                     const std::vector<double>& masses, float rmsd) {
  summary += Format("#%d - %s: ", count, listPath.c_str());
  idSwSignal += listPath + " ";
  if (ranges.empty()) {
    summary += "no integrations\n";
  } else {
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      const SerialRangeResult& r = ResultOf(results, i);
      summary += SummaryRangeLine(ranges[i], r, MassOf(masses, i), rmsd);
      // The same three values as in the summary line, in the fixed order c, sw, mass, all on one
      // line per set.
      idSwSignal += Format(" %f  %f %f", r.c, r.sw, MassOf(masses, i));
    }
    idSwSignal += "\n";
  }
  // Added once per set, after its range lines, since these parameters belong to the whole fit; it
  // is an empty string when no listed parameter was fitted.
  summary += FluorescenceSummaryLine();
}

// Samples one point per scan instead of searching for the maximum, and one scan above the limit is
// enough for true. Interference data are not tested.
bool SignalMaxedOut(const ScanSetView& scans) {
  if (scans.Count() < 1 || bInterferenceData || !scans.HasRadius() || !scans.HasSignal() ||
      !scans.HasPoints())
    return false;
  // The lower limit applies only when the absorbance flag is set and the fluorescence flag is not;
  // with both set, the higher one is used.
  const float limit = (bAbsorbanceData && !bFluorescenceData) ? 1.8f : 3900.0f;
  for (int s = 1; s <= scans.Count(); ++s) {
    const float* r = scans.Radius(s);
    const float* y = scans.Signal(s);
    if (!r || !y) continue;
    for (int i = 1; i <= scans.Points(s); ++i) {
      // Both bounds are exclusive, and the break ends the scan after its first point in this
      // window. With radii 6.895, 6.901 and 6.904 only the signal at 6.901 is compared; a scan
      // with no point in the window has no influence.
      if (r[i] > 6.9f && r[i] < 7.0f) {
        if (y[i] > limit) return true;
        break;
      }
    }
  }
  return false;
}
