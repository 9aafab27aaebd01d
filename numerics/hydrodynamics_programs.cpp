/*
 * Composes the parameter text for HYDROPRO, condenses its result text into a report, and derives D
 * and s from boundary-element output. On the second path, reading yields pairs of triangle count
 * and D, the extrapolation sorts them and fits lines against 1/N, and the report takes its list
 * and its D from that result. Parsing works on text already in memory and leaves out a model it
 * cannot read instead of stopping.
 */
#include "numerics/hydrodynamics_programs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "numerics/physical_constants.h"
#include "numerics/straight_line.h"

const char* const kHydroProReference =
    "J. Garcia de la Torre, M. L. Huertas and B. Carrasco: Calculation of hydrodynamic properties of "
    "globular proteins from their atomic-level structure. Biophys. J. 78, 719-730 (2000)";

namespace {

// Limits a word in WordAt; LineAt has the same limit as its own default argument, so a change here
// does not reach it.
constexpr std::size_t kMaxLine = 999;
constexpr int kMaxModels = 100;
constexpr const char* kPatchMarker = "Number of Surface Patches";  // 25 characters
constexpr const char* kDiffusionMarker = "DTT(EXACT) =";           // 12 characters, read from 13 on

// The callers pass float values, so 64 characters are enough: the largest float printed with %f
// has 39 digits, a point and six decimals.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The first whitespace-delimited word from at on (at most kMaxLine characters), or "" when the
// text ends first.
std::string WordAt(const std::string& text, std::size_t at) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  std::size_t end = at;
  while (end < text.size() && end - at < kMaxLine && !std::isspace(static_cast<unsigned char>(text[end])))
    ++end;
  // The start can lie past the end, as dtt + 13 does when the text stops right after the marker.
  // Calling substr there would throw, so the position is tested first.
  return at < text.size() ? text.substr(at, end - at) : std::string();
}

// The number a whole word gives; false when the word is not a finite number.
bool WordToNumber(const std::string& word, double* value) {
  if (word.empty()) return false;
  char* end = nullptr;
  *value = std::strtod(word.c_str(), &end);
  // A numeric beginning is enough, so "1200," is read as 1200, while a word without one leaves end
  // at its start and is refused. The finite test refuses "inf", "nan" and numbers too large for a
  // double.
  return end != word.c_str() && std::isfinite(*value);
}

// A count of surface triangles: at least one, and one that a float holds (the extrapolation
// divides by it).  A count below 1 such as 1e-50 would be stored as 0.
bool IsTriangleCount(double n) {
  return n >= 1 && n <= static_cast<double>(std::numeric_limits<float>::max());
}

// A D that a float holds: the models keep D in single precision.
bool IsFloat(double d) { return std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max()); }

struct Line {
  float a = 0, b = 0, ssr = 0;
};

// The line over the first count points of x, y (1-based).
Line FitFirst(const std::vector<float>& x, const std::vector<float>& y, int count) {
  Line line;
  double mean = 0;
  for (int k = 1; k <= count; ++k) mean += y[k];
  line.a = static_cast<float>(mean / count);  // kept when no line is defined (all x equal)
  line.ssr = FitStraightLine(&line.a, &line.b, x.data(), y.data(), count);
  // A negative return means that no line is defined and is not a real sum. The mean in a and the
  // slope 0 then stand, and the squared deviations from the mean take the sum's place, so that the
  // comparison between fits still works.
  if (line.ssr < 0) {
    line.ssr = 0;
    for (int k = 1; k <= count; ++k) line.ssr += (y[k] - line.a) * (y[k] - line.a);
  }
  return line;
}

}  // namespace

std::string LineAt(const std::string& text, std::size_t at, std::size_t maxChars) {
  if (at >= text.size()) return {};
  std::size_t end = at;
  while (end < text.size() && end - at < maxChars && text[end] != '\n' && text[end] != '\r') ++end;
  return text.substr(at, end - at);
}

std::string HydroProParameterText(const std::string& baseName, const std::string& structureName,
                                  const HydroProParameters& p) {
  std::string t = baseName + "\n" + baseName + "\n" + structureName + "\n";
  t += Format("%1.2f", p.aer) + ",\t\t!AER, radius of atomic elements\n";
  t += std::to_string(p.nsig) + ",\t\t!NSIG\n";
  if (p.nsig != -1) {
    t += Format("%1.2f", p.sigmin) + ",\t\t!SIGMIN\n";
    t += Format("%1.2f", p.sigmax) + ",\t\t!SIGMAX\n";
  }
  t += Format("%.1f", p.kelvin) + ",\t\t!Temperature (K)\n";
  t += Format("%.5f", p.viscosity) + ",\t\t!Solvent viscosity (Poise)\n";
  // A value of -1, which asks for the figure from the sequence, is written as "-1.0" here and as
  // "-1.0000" in the vbar line.
  t += Format("%.1f", p.mass) + ",\t\t!Mw (Da)\n";
  t += Format("%.4f", p.vbar) + ",\t\t!vbar (ml/g)\n";
  t += Format("%.5f", p.density) + ",\t\t!Solvent density (g/ml)\n";
  t += "0,\n0,\n0,\n0,\n*" + std::string(19, ' ');
  return t;
}

std::string HydroProReportText(const std::string& resultText) {
  std::vector<std::string> errors;
  for (std::size_t at = resultText.find("***"); at != std::string::npos; at = resultText.find("***", at + 3))
    errors.push_back(LineAt(resultText, at));
  std::string report;
  if (!errors.empty()) {
    report = "Error Messages:\n";
    for (const std::string& e : errors) report += e + "\n";
    report += "\n\n";
  }
  // Looked up whether or not error lines were found, so one report can hold both errors and a
  // coefficient.
  const std::size_t result = resultText.find("Sedimentation coefficient:");
  report += result == std::string::npos ? "no line \"Sedimentation coefficient:\" in the results file"
                                        : LineAt(resultText, result);
  report +=
      "\n\n(Compare experimental s-values at the same conditions, \ni.e. transform experimental s-values "
      "from "
      "Ravlen to s20w \n[see Ravlen Calculator function]\nif you used standard conditions in HYDROPRO)";
  report += "\n\nPlease cite HYDROPRO in any publication that uses these results:\n";
  report += kHydroProReference;
  return report;
}

std::vector<BoundaryElementModel> ReadBoundaryElementModels(const std::string& text) {
  std::vector<BoundaryElementModel> models;
  const std::size_t patchLength = std::string(kPatchMarker).size();
  std::size_t at = text.find(kPatchMarker);
  while (at != std::string::npos && static_cast<int>(models.size()) < kMaxModels) {
    const std::size_t next = text.find(kPatchMarker, at + patchLength);
    // The search runs from this model's marker to the end of the text and can land in a later
    // model, which is why its position is compared with next below.
    const std::size_t dtt = text.find(kDiffusionMarker, at + patchLength);
    double n = 0, d = 0;
    // A model counts only with its own D, found before the next model's marker.
    if (dtt != std::string::npos && (next == std::string::npos || dtt < next) &&
        WordToNumber(WordAt(text, at + patchLength), &n) && IsTriangleCount(n) &&
        WordToNumber(WordAt(text, dtt + 13), &d) && IsFloat(d))
      models.push_back({static_cast<float>(n), static_cast<float>(d)});
    // Moves on whether or not the model was kept, so a rejected one neither ends the reading nor
    // counts towards kMaxModels.
    at = next;
  }
  return models;
}

BoundaryElementExtrapolation ExtrapolateBoundaryElementModels(
    const std::vector<BoundaryElementModel>& models) {
  BoundaryElementExtrapolation e;
  e.sorted = models;
  const int n = static_cast<int>(models.size());
  if (n == 0) return e;
  // Largest N first puts 1/N in ascending order, so the first b points are the b finest models and
  // lowering b drops the coarsest. The stable sort keeps models of equal N in the order found.
  std::stable_sort(
      e.sorted.begin(), e.sorted.end(),
      [](const BoundaryElementModel& p, const BoundaryElementModel& q) { return p.triangles > q.triangles; });
  e.x.assign(n + 1, 0.0f);
  e.d.assign(n + 1, 0.0f);
  for (int k = 1; k <= n; ++k) {
    // Needs a count that is not zero; ReadBoundaryElementModels passes on only counts of at least
    // 1.
    e.x[k] = 1.0f / e.sorted[k - 1].triangles;
    e.d[k] = e.sorted[k - 1].d;
  }
  if (n == 1) {
    e.used = 1;
    e.d0 = e.d[1];
    return e;
  }
  int b = n;
  Line kept = FitFirst(e.x, e.d, b);
  // At least three points stay in the fit, because a line through two points has no residual and
  // would beat nearly any other.
  while (b > 3) {
    const Line smaller = FitFirst(e.x, e.d, b - 1);
    // With sums 10, 2 and 1 for five, four and three models, 0.3 * 10 = 3 exceeds 2 and the fifth
    // is dropped; 0.3 * 2 = 0.6 does not exceed 1, so four stay. The negated form also stops on
    // NaN.
    if (!(0.3f * kept.ssr > smaller.ssr)) break;
    --b;
    kept = smaller;
  }
  e.used = b;
  e.d0 = kept.a;
  e.slope = kept.b;
  return e;
}

float BoundaryElementSValue(float mass, float vbar, float d0) {
  // The factor 1e13 turns seconds into S. M = 66000, vbar = 0.73 and D = 6e-7 give 0.0396 *
  // 0.27129 / 2.4374e10 = 4.41e-13 s, or 4.41 S.
  return static_cast<float>(static_cast<double>(mass) * d0 * (1.0 - vbar * 0.99823) / (RGAS * 293.15) * 1e13);
}

std::string BoundaryElementReportText(const std::string& path, const BoundaryElementExtrapolation& e,
                                      float mass, float vbar) {
  const int n = static_cast<int>(e.sorted.size());
  std::string t = "reading " + path + "\nfound " + std::to_string(n) + " D-values:\n";
  for (const BoundaryElementModel& m : e.sorted)
    t += Format("%.0f", m.triangles) + " triangles - D = " + Format("%e", m.d) + "\n";
  // When the fit dropped coarse models, the sentence says how many of the largest were used, while
  // the list above still shows them all.
  if (e.used == n)
    t += "\nextrapolation to 1/N = 0 gives D = " + Format("%e", e.d0) + " cm^2/sec\n";
  else
    t += "\nextrapolation of " + std::to_string(e.used) +
         " largest models to 1/N = 0 gives D = " + Format("%e", e.d0) + " cm^2/sec\n";
  t += "\nunder standard conditions, with Mw = " + Format("%f", mass) +
       " Da and vbar = " + Format("%f", vbar) + " ml/g, this results in an s-value of " +
       Format("%f", BoundaryElementSValue(mass, vbar, e.d0)) + " S";
  t += "\n\n show extrapolation plot?";
  return t;
}
