#pragma once
// What the serialized fits leave beside every data set and across a series: the texts of the
// batch failure codes, the per-set file names, the integration tables ("integrals", "MCintegrals"),
// the two texts of the list series (the summary and the id-sw-signal table) and the saturation
// test of a loaded set.  The commands of the main window (app/commands/serial_fits.cpp) run the
// sets; this unit only composes texts and writes them.
//
// Writers here are silent: a file that cannot be opened or written is skipped (a batch shows no
// box during its loop), and they report it only through their result.
//
// GUI thread (reads the loaded scan set).

#include <string>
#include <vector>

class ScanSetView;

// The text written for a batch failure code (nSerialFitError, 1..10); every other code gives
// "error occured (invalid error code)".
const char* SerialFitErrorText(int code);

// The per-set file names: folder F (with its closing separator), extension E with its point and
// E_ (the point as "_") of the set's first file.
struct SerialSetFiles {
  std::string folder;         // "/data/run1/"
  std::string ext;            // ".RA1"
  std::string extUnderscore;  // "_RA1"
  std::string Path(const std::string& name) const { return folder + name; }
};
SerialSetFiles SerialSetFilesOf(const std::string& firstPath);

// Writes text to path, replacing an older file; false (nothing said) when it cannot be written.
bool WriteSerialTextFile(const std::string& path, const std::string& text);
// "error.txt" in the set's folder holding the code's text, written when code > 0.
void WriteSerialErrorFile(const SerialSetFiles& files, int code);

// An integration range of a series, s in S; the f/f0 limits only for the c(s,ff0) models.
struct SerialRange {
  float smin = 0, smax = 0;
  float ff0min = 0, ff0max = 0;
};
// What the integration of one range left: c inside the range, its sw, the total c; for the
// c(s,ff0) models the weight-average f/f0, Mw, Mz, the second central moment of Mz, R and the
// second central moment of R.
struct SerialRangeResult {
  float c = 0, sw = 0, ctot = 0;
  float fw = 0, Mw = 0, Mz = 0, MzMoment = 0, R = 0, RMoment = 0;
};

// "integrals" of the cell and folder series: ordinary c(s) models (five columns) or the c(s,ff0)
// models (thirteen columns, the f/f0 limits as entered).
std::string CellSeriesIntegralsText(const std::vector<SerialRange>& ranges,
                                    const std::vector<SerialRangeResult>& results, bool sizeShape);
// "integrals" of the list series: per range s min, s max, c, ctot, sw, M(sw) (given per range), the
// rmsd and the rmsd in percent of ctot.
std::string ListSeriesIntegralsText(const std::vector<SerialRange>& ranges,
                                    const std::vector<SerialRangeResult>& results,
                                    const std::vector<double>& masses, float rmsd);
// The header of the list series' summary (also that of its "integrals"): one percent sign.
std::string ListSeriesHeader();

// Monte-Carlo statistics of one range: mean, standard deviation and lower and upper 0.68 bound of
// sw, then the same of c.
struct SerialMCStatistics {
  float swMean = 0, swStd = 0, swLow = 0, swHigh = 0;
  float cMean = 0, cStd = 0, cLow = 0, cHigh = 0;
};
std::string MCIntegralsText(const std::vector<SerialRange>& ranges,
                            const std::vector<SerialMCStatistics>& stats);

// The summary and id-sw-signal entries of one set of the list series.
//   saturated: the set was not run ("signal maxed out").
//   Otherwise per range the summary line and " c sw M" in the second text; without ranges
//   "no integrations".  The fluorescence line follows when a fitted fluorescence term is on.
void AppendSaturatedSet(std::string& summary, std::string& idSwSignal, const std::string& listPath,
                        std::size_t rangeCount);
void AppendSeriesSet(std::string& summary, std::string& idSwSignal, int count, const std::string& listPath,
                     const std::vector<SerialRange>& ranges, const std::vector<SerialRangeResult>& results,
                     const std::vector<double>& masses, float rmsd);
// The line of the fitted fluorescence terms (empty when none is fitted), from the globals of the
// fluorescence signal model.
std::string FluorescenceSummaryLine();
// The summary line of a range as the window shows it (the last line drawn, without its end).
std::string SummaryRangeLine(const SerialRange& range, const SerialRangeResult& result, double mass,
                             float rmsd);

// True when a scan of the view (the set a serial fit has just loaded) saturates the detector: the first point
// of each scan with a radius strictly between 6.9 and 7.0 cm above 1.8 for absorbance data, above 3900 for
// the others (fluorescence data included); false without scans, for interference data and when no scan has
// such a point.
bool SignalMaxedOut(const ScanSetView& scans);
