#pragma once
// Writers of small scan files and list files for the tests, independent of Ravlen's own scan
// writer (so that reader tests do not check the writer against itself).
//
// A scan file is a comment line, a header line "T cell temperature rpm time w2t wavelength count"
// and one line per point; the letters are R (absorbance), W (absorbance wavelength scan),
// I (intensity), V (intensity wavelength scan), P (interference) and F (fluorescence).  Data lines
// are written in the instrument's style ("    5.9020   4.71000E-02   3.23000E-02"); P files
// without third values get two columns, other letters a third column of 0.
//
// A list file names the scan files of a set: new form "newformat n=<every n-th>", then the folder,
// then one file name per line; old form: the entries only, with every "." written as "_".

#include <functional>
#include <string>
#include <vector>

namespace testkit {

struct ScanFileSpec {
  std::string comment = "test scan";
  char letter = 'R';
  int cell = 1;
  double temperature = 20.0;  // deg C
  double rpm = 50000;
  double time = 3600;       // s
  double w2t = -1;          // rad^2/s; negative: (rpm * 2 pi / 60)^2 * time
  double wavelength = 280;  // nm; W and V: radius of the wavelength scan, cm
  int count = 1;
  std::vector<double> x;  // radius, cm (W, V: wavelength, nm)
  std::vector<double> signal;
  std::vector<double> third;  // empty: no third values
  bool crlf = true;           // CR LF line ends (the instrument's), else LF
  bool finalLineEnd = true;   // the last data line ends with a line end
  // Header in the electrophoresis form "T 0 time wavelength count 0" instead.
  bool electrophoresisHeader = false;
};

// n points x = x0 + k dx (k = 0..n-1) with signal(x); intensity letters (I, V) get a third
// column of 1.5 * signal.
ScanFileSpec MakeScan(char letter, int n, double x0, double dx, const std::function<double(double)>& signal);

std::string ScanFileText(const ScanFileSpec& scan);
// Writes the file; its modification time is kScanFileTimeBase + the scan's time (s), so that file
// times and recorded times agree.
constexpr long long kScanFileTimeBase = 1700000000;
void WriteTestScan(const std::string& path, const ScanFileSpec& scan);

// Writes scans into folder as <name><k><ext> (k = 1..count, zero-padded to 5 digits) with times
// t0 + (k-1) dt; returns the file names (without folder).
std::vector<std::string> WriteScanSeries(const std::string& folder, const ScanFileSpec& first, int count,
                                         double dt, const std::string& ext = ".RA1",
                                         const std::string& name = "");

std::string ListFileText(const std::string& folder, const std::vector<std::string>& names, int everyNth = 1,
                         bool oldForm = false);
void WriteTestListFile(const std::string& path, const std::string& folder,
                       const std::vector<std::string>& names, int everyNth = 1, bool oldForm = false);

}  // namespace testkit
