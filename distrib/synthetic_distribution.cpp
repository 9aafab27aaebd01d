/*
 * Turns two-column text into the grid and amplitudes of the current continuous model. Reading
 * fills only the caller's structure, so a bad file can be refused before installing replaces the
 * shared arrays. Installing needs loaded scans with headers, because they size the kernel and
 * normal-equation blocks.
 */
#include "distrib/synthetic_distribution.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "distrib/distribution_arrays.h"
#include "distrib/distribution_display.h"
#include "distrib/globals.h"
#include "distrib/kernel_storage.h"
#include "distrib/model_families.h"
#include "platform/core/file_reading.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

namespace {

// The carriage return is included so that lines ending in CR LF parse. A comma always separates:
// "1,5 2" reads as x = 1, c = 5.
bool IsSeparator(char ch) { return ch == ' ' || ch == '\t' || ch == ',' || ch == ';' || ch == '\r'; }

// The first number of text at *at (separators skipped first); false when there is none or it
// is not finite.
bool NextNumber(const std::string& text, std::size_t* at, double* value) {
  while (*at < text.size() && IsSeparator(text[*at])) ++*at;
  if (*at >= text.size()) return false;
  const char* begin = text.c_str() + *at;
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  // strtod leaves end at begin when it finds no number; an overflow such as 1e999 gives infinity
  // and is refused too.
  if (end == begin || !std::isfinite(v)) return false;
  *at += static_cast<std::size_t>(end - begin);
  // A number runs up to a separator or the end of the line ("1.5x" is no number).
  if (*at < text.size() && !IsSeparator(text[*at])) return false;
  *value = v;
  return true;
}

bool Blank(const std::string& line) {
  for (char ch : line)
    if (!IsSeparator(ch)) return false;
  return true;
}

}  // namespace

bool ReadSyntheticDistribution(const std::string& path, SyntheticDistribution* out) {
  out->x.clear();
  out->c.clear();
  std::string text;
  if (!platform::ReadOk(platform::ReadWholeFile(path, &text))) return false;
  std::istringstream in(text);
  SyntheticDistribution d;
  std::string line;
  while (std::getline(in, line)) {
    if (Blank(line)) continue;
    std::size_t at = 0;
    double x = 0, c = 0;
    if (!NextNumber(line, &at, &x) || !NextNumber(line, &at, &c)) return false;
    // Written as !(x > back) so that equal abscissas fail too; each trapezoid in the normalization
    // then has a positive width.
    if (!d.x.empty() && !(x > d.x.back())) return false;
    d.x.push_back(x);
    d.c.push_back(c);
  }
  if (d.x.size() < 2) return false;
  *out = std::move(d);
  return true;
}

bool InstallDistributionForSimulation(const SyntheticDistribution& d) {
  const ScanSetView scans = LoadedScans();
  if (IsTwoDimensionalModel() || nScans < 1 || !scans.HasHeaders()) return false;
  const int n = static_cast<int>(d.x.size());
  if (n < 2 || d.c.size() != d.x.size()) return false;
  // Comes after the checks, so a refused distribution leaves the current arrays in place.
  FreeContiModelArrays();
  if (!AllocDistributionArrays(n)) return false;
  const bool overM = IsMolarMassFamily();
  for (int i = 1; i <= n; ++i) {
    pMCDValues[i] = static_cast<float>(d.c[i - 1]);
    pMCDValues2[i] = 0;
    pMCDGrid[i] = overM ? 0.0f : static_cast<float>(d.x[i - 1]);
    pMCDGridAlt[i] = overM ? static_cast<float>(d.x[i - 1]) : 0.0f;
  }
  if (bSyntheticNormalized) {
    double sum = 0, area = 0;
    for (int i = 0; i < n; ++i) sum += d.c[i];
    for (int i = 0; i + 1 < n; ++i) area += 0.5 * (d.x[i + 1] - d.x[i]) * (d.c[i + 1] + d.c[i]);
    xSyntheticSum = sum;
    xSyntheticArea = area;
    // Dividing by sum / area makes the values add up to the area. For x = 1, 1.5, 2 and c = 0, 2,
    // 0 the sum is 2, the area 1 and the scale 2, so the middle value becomes 1.
    if (area > 0) xSyntheticScale = sum / area;
    for (int i = 1; i <= n; ++i) pMCDValues[i] = static_cast<float>(pMCDValues[i] / xSyntheticScale);
  }
  MakeDistributionDisplay();
  // One point count sizes the blocks for all scans, which fits a generated set, where each scan
  // has the same radii.
  const int radii = scans.Header(1).nPoints;
  if (!AllocKernelMatrix(n, nScans, radii)) return false;
  if (!AllocNormalEquations(n, nScans, radii)) {
    // Gives back the kernel block just obtained, so that it is not left without its normal
    // equations.
    FreeKernelMatrix(n);
    return false;
  }
  return true;
}

bool LoadDistributionForSimulation(const std::string& path) {
  SyntheticDistribution d;
  // The && keeps a failed read from reaching the install step.
  return ReadSyntheticDistribution(path, &d) && InstallDistributionForSimulation(d);
}
