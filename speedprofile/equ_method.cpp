#include "speedprofile/equ_method.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"
#include "platform/core/file_reading.h"
#include "platform/core/prompts.h"
#include "platform/core/replacing_file.h"
#include "scandata/path_parts.h"

namespace {

constexpr double kRampSafety = 1.5;      // the ramp row lasts 1.5 times the ramp
constexpr double kScanTimeFactor = 1.3;  // a scan takes 1.3 times its whole minutes of cycle
constexpr int kMethodRows = 100;
constexpr int kMaxSteps = 49;  // two rows each, within the 100 rows
constexpr const char* kSideTableName = "MethodRows.txt";

// floor(x) as an int, inside the int range; a not-a-number gives 0.
int WholeDown(double x) {
  if (std::isnan(x)) return 0;
  x = std::floor(x);
  if (x >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (x <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(x);
}

// A duration in whole hours and minutes, rounded down; nothing below 0.
struct HoursMinutes {
  int h = 0, m = 0;
  double Seconds() const { return 3600.0 * h + 60.0 * m; }
};

// The longest duration whose hours, and the hour a carried minute adds, fit the "%d" of the file.
constexpr double kLongestDuration = 3600.0 * (INT_MAX - 1);

// Durations are checked against kLongestDuration before they are split.
HoursMinutes SplitDuration(double seconds) {
  HoursMinutes d;
  if (!(seconds > 0)) return d;
  d.h = seconds < 3600 ? 0 : WholeDown(seconds / 3600);
  d.m = WholeDown((seconds - 3600.0 * d.h) / 60);
  if (d.m >= 60) {
    d.m = 0;
    ++d.h;
  }
  return d;
}

struct Step {
  double t, w, a;
};

// The steps that become rows: a step that keeps the speed of the last kept one, or does not start
// after it, only lengthens that step's hold.
std::vector<Step> WrittenSteps(const CRotorSpeedProfile& p) {
  std::vector<Step> steps;
  for (int i = 1; i <= p.nSteps; ++i) {
    const Step s{p.pStartTime[i], p.pSpeed[i], std::fabs(p.pAcceleration[i])};
    if (!steps.empty() && (s.t <= steps.back().t || s.w == steps.back().w)) continue;
    steps.push_back(s);
  }
  return steps;
}

// Scans that fit into the time left of a step, at most nMax and never fewer than 0.
int ScansThatFit(double timeLeft, double scanDuration, int nMax) {
  if (!(timeLeft > 0) || nMax <= 0) return 0;
  if (!(scanDuration > 0) || !std::isfinite(scanDuration)) return nMax;
  const double n = std::floor(timeLeft / scanDuration);
  return n >= nMax ? nMax : WholeDown(n);
}

void PrintRowEnd(std::FILE* f, int row) { std::fputs(row == kMethodRows ? "NO" : "NO\n", f); }

std::string Folder(const std::string& path) {
  const PathParts parts = SplitPath(path);
  return parts.drive + parts.dir;
}

// The lines of a text, without their "\n" or "\r\n"; a final line without "\n" counts.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    from = end + 1;
  }
  return lines;
}

// The number at the start of a line (C notation); 0 when none is there.
double Number(const std::string& text) { return LeadingNumber(text.c_str()); }

// A number of the file as a step value; beyond the float range it is infinite, which SetSteps refuses.
float StepValue(double x) {
  if (std::fabs(x) > static_cast<double>(std::numeric_limits<float>::max()))
    return x > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  return static_cast<float>(x);
}

struct Row {
  double speed = 0, acceleration = 0, duration = 0, scans = 0;
};

// "hold" gives -1; otherwise hours before the first ':' and minutes after it (up to a further ':').
double DurationSeconds(const std::string& text) {
  if (text.find("hold") != std::string::npos) return -1;
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return 3600 * Number(text);
  const std::size_t next = text.find(':', colon + 1);
  const std::string minutes =
      text.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1);
  return 3600 * Number(text.substr(0, colon)) + 60 * Number(minutes);
}

// True when every step's speed is one a rotor can run at; otherwise the error box names the first
// that is not (a not-a-number included) and the result is false.
bool SpeedsInRange(const CRotorSpeedProfile& p, const char* source) {
  for (int i = 1; i <= p.nSteps; ++i) {
    const double w = p.pSpeed[i];
    if (w >= 0 && w <= static_cast<double>(kMaxMethodRpm)) continue;
    char speeds[96];  // "%g" keeps any float short
    std::snprintf(speeds, sizeof speeds, " runs at %g rpm, outside 0 to %g rpm", w,
                  static_cast<double>(kMaxMethodRpm));
    const std::string text = "\n\aAttention: speed step " + std::to_string(i) + " of " +
                             std::string(source ? source : "") + speeds + " - nothing converted";
    ErrorBox(text.c_str(), 0);
    return false;
  }
  return true;
}

}  // namespace

bool CRotorSpeedProfile::WriteEquMethod(const char* path, float scanCycle, int temperature, int nFinalScans,
                                        int nMaxScans, bool bConvertBack) {
  if (nSteps <= 0) return false;
  if (nSteps > kMaxSteps) {
    platform::MessageBox("CALCULATE MINIMUM TIME TO EQ", "too many speed steps", platform::Icon::None,
                         platform::Buttons::OK, false);
    return false;
  }
  const std::string equName = path ? path : "";
  const std::string sideName = Folder(equName) + kSideTableName;
  platform::ReplacingFile equ(equName, "wb");
  if (!equ) {
    szMessage = "\n\aAttention: could not open " + equName;
    ErrorBox(szMessage.c_str(), 0);
    return false;
  }
  platform::ReplacingFile side(sideName, "wb");
  if (!side) {
    szMessage = "\n\aAttention: could not open " + sideName;
    ErrorBox(szMessage.c_str(), 0);
    return false;
  }
  std::FILE* f = equ.get();
  std::FILE* t = side.get();
  const double scanDuration = std::ceil(static_cast<double>(scanCycle) / 60) * kScanTimeFactor * 60;
  const std::vector<Step> steps = WrittenSteps(*this);
  const std::size_t n = steps.size();
  int row = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const Step& s = steps[j];
    const bool last = j + 1 == n;
    const double from = j > 0 ? steps[j - 1].w : 0.0;
    const double rampSeconds = std::fabs(s.w - from) * kRampSafety / s.a;
    const double stepLength = last ? 0.0 : steps[j + 1].t - s.t;
    if (!(rampSeconds <= kLongestDuration) || !(stepLength <= kLongestDuration)) {
      szMessage = "\n\aAttention: a speed step lasts too long for the method file " + equName;
      ErrorBox(szMessage.c_str(), 0);
      return false;
    }
    const HoursMinutes ramp = SplitDuration(rampSeconds);
    const int scans = last ? (nFinalScans > 0 ? nFinalScans : 0)
                           : ScansThatFit(stepLength - ramp.Seconds(), scanDuration, nMaxScans);
    const int w = WholeDown(s.w), a = WholeDown(s.a);
    std::fprintf(f, "%d\n%d\n%d:%02d\n%d\n%d\n", w, a, ramp.h, ramp.m, temperature, scans);
    std::fprintf(t, "%d\t%d\t%d:%02d\t%d\t%d\n", w, a, ramp.h, ramp.m, temperature, scans);
    PrintRowEnd(f, ++row);
    if (last) {
      std::fprintf(f, "%d\n%d\nhold\n%d\n0\n", w, a, temperature);
      std::fprintf(t, "%d\t%d\thold\t%d\t0\n", w, a, temperature);
    } else {
      const HoursMinutes hold = SplitDuration(stepLength - ramp.Seconds());
      std::fprintf(f, "%d\n%d\n%d:%02d\n%d\n0\n", w, a, hold.h, hold.m, temperature);
      std::fprintf(t, "%d\t%d\t%d:%02d\t%d\t0\n", w, a, hold.h, hold.m, temperature);
    }
    PrintRowEnd(f, ++row);
  }
  while (row < kMethodRows) {
    std::fprintf(f, "0\n400\n0:00\n%d\n0\n", temperature);
    PrintRowEnd(f, ++row);
  }
  if (!equ.Commit()) {
    szMessage = "\n\aAttention: could not write " + equName;
    ErrorBox(szMessage.c_str(), 0);
    return false;
  }
  if (!side.Commit()) {
    szMessage = "\n\aAttention: could not write " + sideName;
    ErrorBox(szMessage.c_str(), 0);
    return false;
  }
  if (bConvertBack) ConvertEquToSpeedSteps(equName.c_str(), (Folder(equName) + "speedsteps.txt").c_str());
  return true;
}

bool CRotorSpeedProfile::ReadEquMethod(const char* path) {
  Clear();
  std::string text;
  if (!platform::ReadOk(platform::ReadWholeFile(path ? path : "", &text)) || text.empty()) return false;
  const std::vector<std::string> lines = Lines(text);
  const auto line = [&](std::size_t k) { return k < lines.size() ? lines[k] : std::string(); };

  std::vector<Row> rows;
  for (int r = 0; r < kMethodRows; ++r) {
    const std::size_t base = static_cast<std::size_t>(r) * 6;
    if (base >= lines.size()) break;
    Row row;
    row.speed = Number(line(base));
    row.acceleration = Number(line(base + 1));
    row.duration = DurationSeconds(line(base + 2));
    row.scans = Number(line(base + 4));  // the temperature (base + 3) is not needed
    rows.push_back(row);
    if (row.duration < 0) break;  // "hold": the last phase
  }
  if (rows.empty()) return false;

  double cycle = 0;
  std::vector<float> start{0, 0}, speed{0, StepValue(rows[0].speed)},
      accel{0, StepValue(rows[0].acceleration)};
  double T = rows[0].duration;
  if (rows.size() > 1 && rows[1].speed != rows[0].speed && rows[0].scans != 0) {
    float c = 0;
    if (!InputFloat(&c, 0, true, "scan cycle time (sec)", "CREATE SPEEDSTEPS from EQU")) return false;
    cycle = c;
    T += rows[0].scans * cycle;
  }
  for (std::size_t k = 1; k < rows.size(); ++k) {
    if (rows[k].speed == rows[k - 1].speed) {
      T += rows[k].duration;
      continue;
    }
    start.push_back(StepValue(T));
    speed.push_back(StepValue(rows[k].speed));
    accel.push_back(StepValue(rows[k].acceleration));
    T = T + rows[k].duration - rows[k - 1].scans * cycle;
    if (k + 1 < rows.size() && rows[k + 1].speed != rows[k].speed) T += rows[k].scans * cycle;
  }
  SetSteps(static_cast<int>(speed.size()) - 1, start.data(), speed.data(), accel.data());
  return nSteps >= 1;
}

bool ConvertEquToSpeedSteps(const char* equPath, const char* stepsPath) {
  CRotorSpeedProfile profile;
  if (!profile.ReadEquMethod(equPath) || !SpeedsInRange(profile, equPath)) return false;
  return profile.WriteFile(stepsPath);
}

bool WriteEquFromSpeedSteps(const char* stepsPath, const char* equPath, float scanCycle, int temperature,
                            int nFinalScans, int nMaxScans) {
  CRotorSpeedProfile profile;
  profile.ReadFile(stepsPath);
  if (profile.nSteps < 1 || !SpeedsInRange(profile, stepsPath)) return false;
  return profile.WriteEquMethod(equPath, scanCycle, temperature, nFinalScans, nMaxScans, false);
}
