/*
 * Turns scan descriptions into file text and writes it to disk for reader tests. MakeScan samples
 * a function into a spec, ScanFileText renders that spec as text, and WriteTestScan stores the
 * text and then adjusts the file times. WriteScanSeries runs this path for numbered copies of one
 * spec, and the names it returns can go straight into ListFileText. Files are opened in binary
 * mode so that the line ends chosen in the text reach the disk unchanged.
 */
#include "tests/testkit/scan_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "platform/core/file_times.h"

namespace testkit {

namespace {

// The result is cut at 511 characters, so only short numeric pieces go through here; comments,
// names and folders are joined as strings by the callers.
std::string Format(const char* format, auto... values) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

}  // namespace

ScanFileSpec MakeScan(char letter, int n, double x0, double dx, const std::function<double(double)>& signal) {
  ScanFileSpec scan;
  scan.letter = letter;
  for (int k = 0; k < n; ++k) {
    const double x = x0 + k * dx;
    scan.x.push_back(x);
    scan.signal.push_back(signal(x));
    if (letter == 'I' || letter == 'V') scan.third.push_back(1.5 * signal(x));
  }
  if (letter == 'W' || letter == 'V') scan.wavelength = 6.5;
  if (letter == 'P') scan.wavelength = 660;
  return scan;
}

std::string ScanFileText(const ScanFileSpec& scan) {
  const std::string eol = scan.crlf ? "\r\n" : "\n";
  const double omega = scan.rpm * 3.14159265358979323846 / 30.0;
  // Zero counts as a given value; only a negative one is computed. At 50000 rpm omega is about
  // 5235.99 rad/s, so 3600 s gives about 9.8696E+10.
  const double w2t = scan.w2t >= 0 ? scan.w2t : omega * omega * scan.time;
  std::string text = scan.comment + eol;
  if (scan.electrophoresisHeader)
    text += Format("%c 0 %.0f %.0f %d 0", scan.letter, scan.time, scan.wavelength, scan.count);
  else if (scan.letter == 'W' || scan.letter == 'V')
    text += Format("%c %d %.1f %.0f %07.0f %.4E %.3f %d", scan.letter, scan.cell, scan.temperature, scan.rpm,
                   scan.time, w2t, scan.wavelength, scan.count);
  else
    text += Format("%c %d %.1f %.0f %07.0f %.4E %.0f %d", scan.letter, scan.cell, scan.temperature, scan.rpm,
                   scan.time, w2t, scan.wavelength, scan.count);
  text += eol;
  const bool twoColumns = scan.letter == 'P' && scan.third.empty();
  for (std::size_t k = 0; k < scan.x.size(); ++k) {
    const double y = k < scan.signal.size() ? scan.signal[k] : 0.0;
    if (twoColumns)
      text += Format("   %7.4f  %12.5E", scan.x[k], y);
    else
      text += Format("   %7.4f  %12.5E   %12.5E", scan.x[k], y, k < scan.third.size() ? scan.third[k] : 0.0);
    // Without points the text ends after the header's line end, whatever finalLineEnd says.
    if (k + 1 < scan.x.size() || scan.finalLineEnd) text += eol;
  }
  return text;
}

void WriteTestScan(const std::string& path, const ScanFileSpec& scan) {
  {
    // The inner block closes the stream before the times are set; a later flush would move the
    // modification time again.
    std::ofstream out(path, std::ios::binary);
    out << ScanFileText(scan);
  }
  // The file time follows the recorded time, as the instrument's clock and the file system agree:
  // the check of the scan times against the file times after a load then finds nothing to correct.
  platform::FileTimes t = platform::GetFileTimes(path);
  if (!t.valid) return;
  const double seconds = kScanFileTimeBase + std::max(0.0, scan.time);
  t.modifySec = t.accessSec = static_cast<long long>(std::floor(seconds));
  // Rounded to whole microseconds, since a double near 1.7e9 resolves only about 0.24
  // microseconds. A time of 3600.25 s gives 250000000 ns.
  t.modifyNsec = t.accessNsec = static_cast<long long>(std::lround((seconds - std::floor(seconds)) * 1e6)) * 1000;
  platform::SetFileTimes(path, t);
}

std::vector<std::string> WriteScanSeries(const std::string& folder, const ScanFileSpec& first, int count,
                                         double dt, const std::string& ext, const std::string& name) {
  std::vector<std::string> names;
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  for (int k = 1; k <= count; ++k) {
    ScanFileSpec scan = first;
    scan.time = first.time + (k - 1) * dt;
    // A given w2t grows in proportion to time: from 3600 s to 4800 s it is multiplied by 4/3. A
    // negative one stays, and ScanFileText computes it for each scan.
    if (first.w2t >= 0) scan.w2t = first.w2t * scan.time / first.time;
    names.push_back(name + Format("%05d", k) + ext);
    WriteTestScan(base + names.back(), scan);
  }
  return names;
}

std::string ListFileText(const std::string& folder, const std::vector<std::string>& names, int everyNth,
                         bool oldForm) {
  std::string text;
  if (!oldForm) text += Format("newformat n=%d\n", everyNth);
  std::vector<std::string> entries;
  if (!folder.empty()) entries.push_back(folder);
  entries.insert(entries.end(), names.begin(), names.end());
  for (std::string entry : entries) {
    // The loop works on copies, so the caller's names keep their dots. The folder entry is changed
    // too.
    if (oldForm)
      for (char& c : entry)
        if (c == '.') c = '_';
    text += entry + "\n";
  }
  return text;
}

void WriteTestListFile(const std::string& path, const std::string& folder,
                       const std::vector<std::string>& names, int everyNth, bool oldForm) {
  std::ofstream out(path, std::ios::binary);
  out << ListFileText(folder, names, everyNth, oldForm);
}

}  // namespace testkit
