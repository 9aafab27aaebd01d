// The result files of an approach to equilibrium: the difference course, the simulated scans as
// radial scan files (so that the analysis and the test of approach to equilibrium read them), the
// speed steps with their rotor-speed course and a copy of the parameters, the instrument's EQU
// method and the plot-data file of the external plotting program.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "equilibrium/approach_to_eq_sim.h"
#include "equilibrium/globals.h"
#include "platform/core/error_box.h"
#include "platform/core/file_reading.h"
#include "platform/core/program_paths.h"
#include "platform/core/replacing_file.h"
#include "platform/core/text_editor.h"
#include "scandata/path_parts.h"
#include "scandata/scanfile_format.h"
#include "speedprofile/rotor_speed_profile.h"

namespace {

void CouldNotOpen(const std::string& path) {
  const std::string text = "\n\aAttention: could not open " + path;
  ErrorBox(text.c_str(), 0);
}

// The drive and folder of path, with its trailing separator.
std::string FolderOf(const std::string& path) {
  const PathParts parts = SplitPath(path);
  return parts.drive + parts.dir;
}

// Writes text to path (replacing a file there only when all was written); false after the box.
bool WriteText(const std::string& path, const std::string& text) {
  // Binary mode keeps each "\n" a single byte; text mode on Windows would write "\r\n".
  platform::ReplacingFile out(path, "wb");
  if (!out) {
    CouldNotOpen(path);
    return false;
  }
  std::fwrite(text.data(), 1, text.size(), out.get());
  if (!out.Commit()) {
    const std::string message = "\n\aAttention: could not write " + path;
    ErrorBox(message.c_str(), 0);
    return false;
  }
  return true;
}

std::string Format(const char* format, double a, double b) {
  // snprintf cuts an overlong result at 127 characters instead of overrunning the buffer.
  char line[128];
  std::snprintf(line, sizeof line, format, a, b);
  return line;
}

std::string Format(const char* format, double a, double b, double c) {
  char line[160];
  std::snprintf(line, sizeof line, format, a, b, c);
  return line;
}

// A scan file of the values on the grid (copies: the writer zeroes tiny values in its arrays).
bool WriteGridScan(const std::string& path, const std::vector<float>& radius,
                   const std::vector<float>& values, int n, const char* comment, const ScanHeader& header) {
  // Copies slots 0 to n, so both vectors need at least n + 1 elements; slot 0 is the unused one of
  // the 1-based arrays.
  std::vector<float> r(radius.begin(), radius.begin() + n + 1), c(values.begin(), values.begin() + n + 1);
  // A return of 1 from the writer is the failure; any other value counts as written.
  return WriteScanFile(path.c_str(), n, r.data(), c.data(), nullptr, comment, 1, &header) != 1;
}

}  // namespace

// Only the file name and extension of `name` are used, and the folder comes from `path`:
// "run1/steps.txt" with "other/delta.dat" writes "run1/delta.dat".
bool CApproachToEqSim::WriteDeltaEqFile(const std::string& path, const std::string& name) const {
  const PathParts target = SplitPath(name);
  const std::string file = FolderOf(path) + target.name + target.ext;
  std::string text;
  // Columns are hours, rms difference and largest difference. The last output is left out, as
  // EvaluateApproach never tests it against the thresholds: 20 outputs give 19 lines, a single
  // output gives an empty file.
  for (int i = 1; i <= nOutputs - 1; ++i) text += Format("%f\t%f\t%f\n", pTimeH[i], pRmsDiff[i], pMaxDiff[i]);
  return WriteText(file, text);
}

// Returns the number of files that could not be written; a failure does not stop the remaining
// ones.
int CApproachToEqSim::WriteSimulatedScans(const std::string& path) {
  const std::string folder = FolderOf(path);
  int failures = 0;
  char name[32];
  for (int i = 1; i <= nOutputs; ++i) {
    // Output 7 becomes "00007.R00". The width is a minimum, so output 1000 becomes "001000.R00".
    std::snprintf(name, sizeof name, "00%03d.R00", i);
    if (!WriteGridScan(folder + name, pRadius, pScans[i], nPoints, " simulated approach to equilibrium",
                       pOutputHeaders[i]))
      ++failures;
  }
  // The equilibrium profile has no time of its own and borrows the header of the last output.
  if (nOutputs >= 1 && !WriteGridScan(folder + "eq.R00", pRadius, pEqProfile, nPoints,
                                      " simulated approach to equilibrium", pOutputHeaders[nOutputs]))
    ++failures;
  if ((bContinueHistory || xInitialRpm > 0) && pInitialHeader) {
    // One file per species, without the loading pC0 applied. An empty pInitial, as after a failed
    // history, writes nothing.
    for (int k = 1; k < static_cast<int>(pInitial.size()); ++k) {
      std::snprintf(name, sizeof name, "initial%d.R00", k);
      if (!WriteGridScan(folder + name, pRadius, pInitial[k], nPoints, " initial for approach to equilibrium",
                         *pInitialHeader))
        ++failures;
    }
    // MakeInitialDistribution creates pHistory when it simulates a history; the profile can still
    // be without steps, hence the second test.
    if (pHistory && pHistory->nSteps > 0 && !pHistory->WriteFile((folder + "initial_speedsteps.txt").c_str()))
      ++failures;
  }
  return failures;
}

// Writes the corners of the speed course in hours and rpm, two per later step: where its ramp
// starts and where it ends. A step at 3600 s from 10000 to 24000 rpm at 280 rpm/s ramps for 50 s
// and gives (1.000000, 10000) and (1.013889, 24000). An empty schedule gives an empty file.
bool CApproachToEqSim::WriteRpmTimeCourse(const std::string& name, bool bOpen) const {
  std::vector<std::string> points;
  if (nSchedule >= 1) {
    const double a1 = pSchedAccel[1];
    points.push_back(Format("%f\t%f", 0.0, 0.0));
    // The first ramp is drawn from time 0, whatever pSchedTime[1] holds.
    points.push_back(Format("%f\t%f", (a1 != 0 ? pSchedSpeed[1] / a1 : 0.0) / 3600, pSchedSpeed[1]));
    for (int i = 2; i <= nSchedule; ++i) {
      const double a = pSchedAccel[i];
      // The absolute difference makes slowing down take positive time too; an acceleration of 0 is
      // drawn as a jump.
      const double ramp = a != 0 ? std::abs(pSchedSpeed[i] - pSchedSpeed[i - 1]) / a : 0.0;
      points.push_back(Format("%f\t%f", pSchedTime[i] / 3600.0, pSchedSpeed[i - 1]));
      points.push_back(Format("%f\t%f", (pSchedTime[i] + ramp) / 3600, pSchedSpeed[i]));
    }
  }
  std::string text;
  for (std::size_t i = 0; i < points.size(); ++i) text += points[i] + (i + 1 < points.size() ? "\n" : "");
  const bool written = WriteText(name, text);
  if (written && bOpen) platform::OpenInTextEditor(name);
  return written;
}

// Writes three files, but the result reports only the speed steps; trouble with the other two
// shows up as error boxes.
bool CApproachToEqSim::SaveSpeedSteps(const std::string& name, bool bOpen) const {
  std::string text;
  // Times stay in seconds here, unlike the hours of the rpm course. The last line has no newline.
  for (int i = 1; i <= nSchedule; ++i)
    text +=
        Format(i < nSchedule ? "%f\t%f\t%f\n" : "%f\t%f\t%f", pSchedTime[i], pSchedSpeed[i], pSchedAccel[i]);
  const bool written = WriteText(name, text);

  PathParts course = SplitPath(name);
  course.name += "_rpmtimecourse";
  WriteRpmTimeCourse(JoinPath(course), false);

  // The parameters that produced the run, beside it.
  PathParts copy = SplitPath(name);
  // The name is fixed, so a later save into the same folder with the same extension replaces this
  // copy.
  copy.name = "simparams";
  const std::string target = JoinPath(copy);
  std::string bytes;
  if (!platform::ReadOk(platform::ReadWholeFile(szFenkParamsFile, &bytes)))
    CouldNotOpen(szFenkParamsFile);
  else
    WriteText(target, bytes);
  if (written && bOpen) platform::OpenInTextEditor(name);
  return written;
}

bool CApproachToEqSim::WriteEquMethod(const std::string& path, float scanCycle, int temperature,
                                      int nFinalScans, int nMaxScans, bool bConvertBack) const {
  CRotorSpeedProfile profile;
  // Without a schedule the profile stays as constructed and is still passed to the writer.
  if (nSchedule >= 1) profile.SetSteps(nSchedule, pSchedTime.data(), pSchedSpeed.data(), pSchedAccel.data());
  PathParts equ = SplitPath(path);
  // Replaces whatever extension the caller's path has.
  equ.ext = ".EQU";
  return profile.WriteEquMethod(JoinPath(equ).c_str(), scanCycle, temperature, nFinalScans, nMaxScans,
                                bConvertBack);
}

int WriteFenkSvdfrDataFile(const std::string& name, const CApproachToEqSim& sim, int nMax) {
  // Limits the scan count to the outputs present and turns a negative nMax into 0.
  const int n = std::max(0, std::min(nMax, sim.nOutputs));
  const std::string path = name.empty() ? szTempFolder + "svdfrdata.dat" : name;
  // Rows run to the longer of grid and scan count; rows beyond the grid are filled with zeros so
  // that each row has the same number of columns.
  const int lines = std::max(sim.nPoints, n);
  std::string text;
  char number[40];
  auto put = [&](double v) {
    std::snprintf(number, sizeof number, "%e ", v);
    text += number;
  };
  for (int j = 1; j <= lines; ++j) {
    // Every row starts with three zeros, followed by radius, value and value again for each scan:
    // 10 scans make 33 numbers.
    put(0), put(0), put(0);
    for (int i = 1; i <= n; ++i) {
      if (j <= sim.nPoints) {
        put(sim.pRadius[j]), put(sim.pScans[i][j]), put(sim.pScans[i][j]);
      } else {
        put(0), put(0), put(0);
      }
    }
    text += "\n";
  }
  // 0 means either a failed write or no scans to write.
  return WriteText(path, text) ? n : 0;
}

// Finds the first number whose file does not exist yet: with stems "run" and "res" and
// run1/res1.txt present, it returns run2/res2.txt. Only the folder is created, so a second call
// before the file is written returns the same path.
std::string NumberedResultPath(const std::string& folderStem, const std::string& fileStem) {
  namespace fs = std::filesystem;
  for (int k = 1;; ++k) {
    const std::string number = std::to_string(k);
    const std::string folder = szTempFolder + folderStem + number;
    const std::string file = folder + "/" + fileStem + number + ".txt";
    std::error_code ec;
    if (fs::exists(file, ec)) continue;
    // An error here is not reported; it surfaces when the caller tries to write the file.
    fs::create_directories(folder, ec);
    return file;
  }
}
