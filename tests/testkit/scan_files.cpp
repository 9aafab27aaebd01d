#include "tests/testkit/scan_files.h"

#include <cstdio>
#include <fstream>

namespace testkit {

namespace {

std::string Format(const char* format, auto... values) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

}  // namespace

ScanFileSpec MakeScan(char letter, int n, double x0, double dx, const std::function<double(double)>& signal) {
  ScanFileSpec spec;
  spec.letter = letter;
  for (int k = 0; k < n; ++k) {
    const double x = x0 + k * dx;
    spec.x.push_back(x);
    spec.signal.push_back(signal(x));
    if (letter == 'I' || letter == 'V') spec.third.push_back(1.5 * signal(x));
  }
  if (letter == 'W' || letter == 'V') spec.wavelength = 6.5;
  if (letter == 'P') spec.wavelength = 660;
  return spec;
}

std::string ScanFileText(const ScanFileSpec& spec) {
  const std::string eol = spec.crlf ? "\r\n" : "\n";
  const double omega = spec.rpm * 3.14159265358979323846 / 30.0;
  const double w2t = spec.w2t >= 0 ? spec.w2t : omega * omega * spec.time;
  std::string text = spec.comment + eol;
  if (spec.electrophoresisHeader)
    text += Format("%c 0 %.0f %.0f %d 0", spec.letter, spec.time, spec.wavelength, spec.count);
  else if (spec.letter == 'W' || spec.letter == 'V')
    text += Format("%c %d %.1f %.0f %07.0f %.4E %.3f %d", spec.letter, spec.cell, spec.temperature, spec.rpm,
                   spec.time, w2t, spec.wavelength, spec.count);
  else
    text += Format("%c %d %.1f %.0f %07.0f %.4E %.0f %d", spec.letter, spec.cell, spec.temperature, spec.rpm,
                   spec.time, w2t, spec.wavelength, spec.count);
  text += eol;
  const bool twoColumns = spec.letter == 'P' && spec.third.empty();
  for (std::size_t k = 0; k < spec.x.size(); ++k) {
    const double y = k < spec.signal.size() ? spec.signal[k] : 0.0;
    if (twoColumns)
      text += Format("   %7.4f  %12.5E", spec.x[k], y);
    else
      text += Format("   %7.4f  %12.5E   %12.5E", spec.x[k], y, k < spec.third.size() ? spec.third[k] : 0.0);
    if (k + 1 < spec.x.size() || spec.finalLineEnd) text += eol;
  }
  return text;
}

void WriteTestScan(const std::string& path, const ScanFileSpec& spec) {
  std::ofstream out(path, std::ios::binary);
  out << ScanFileText(spec);
}

std::vector<std::string> WriteScanSeries(const std::string& folder, const ScanFileSpec& first, int count,
                                         double dt, const std::string& ext, const std::string& name) {
  std::vector<std::string> names;
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  for (int k = 1; k <= count; ++k) {
    ScanFileSpec spec = first;
    spec.time = first.time + (k - 1) * dt;
    if (first.w2t >= 0) spec.w2t = first.w2t * spec.time / first.time;
    names.push_back(name + Format("%05d", k) + ext);
    WriteTestScan(base + names.back(), spec);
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
