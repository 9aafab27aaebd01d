/*
 * Shifts copies of the loaded scans to undo rotor stretch and writes them as scan files into a new
 * data folder. The module from RotorStretchModule, times the squared speed in thousands of rpm,
 * gives one shift per scan. SaveUnstretchedScans reads the shared globals of the loaded set and
 * alters headers, radii and the speed profile only in local copies.
 */
#include "speedprofile/rotor_stretch.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/cursors.h"
#include "platform/core/dialog_host.h"
#include "platform/core/sound_cues.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"
#include "scandata/scan_saves.h"
#include "scandata/scan_set_view.h"
#include "scandata/scanfile_format.h"
#include "speedprofile/rotor_speed_profile.h"

double RotorStretchModule(float rotor) {
  const double whole = std::trunc(static_cast<double>(rotor));
  if (whole == 4) return 8.62e-6;
  if (whole == 8) return 9.59e-6;
  return 0;
}

int SaveUnstretchedScans(double module, const std::string& destination, bool maintainField) {
  const ScanSetView scans = LoadedScans();
  if (bDLSData) {
    PlayInfoSound();
    platform::MessageBox("ERROR", "not implemented for DLS data", platform::Icon::None, platform::Buttons::OK,
                         true);
    return 1;
  }
  // The middle radius below needs the first and last point of scan 1, so an empty set or an empty
  // first scan ends here, before the data folder is moved.
  if (nScans <= 0 || !scans.HasPoints() || !scans.HasRadius() || !scans.HasSignal() || !scans.HasHeaders() ||
      scans.Points(1) < 1)
    return 1;
  platform::WaitCursor wait;
  const double m = (static_cast<double>(scans.Radius(1)[1]) + scans.Radius(1)[scans.Points(1)]) / 2;
  MoveDataFolder(destination);
  const PathParts to = SplitPath(destination);
  const std::string folder = to.drive + to.dir;
  for (int i = 1; i <= nScans; ++i) {
    ScanHeader header = scans.Header(i);
    const double k = header.fRpm / 1000.0;
    const double shift = -module * k * k;
    const int n = scans.Points(i);
    // Point arrays count from 1, so element 0 is a filler.
    std::vector<float> r(1, 0.0f), y(1, 0.0f), third;
    for (int p = 1; p <= n; ++p) {
      r.push_back(static_cast<float>(scans.Radius(i)[p] + shift));
      y.push_back(scans.Signal(i)[p]);
    }
    const bool withThird = bIntensityData && scans.HasStdDev() && scans.StdDev(i);
    if (withThird) third.assign(scans.StdDev(i), scans.StdDev(i) + n + 1);
    // The shift was taken from the loaded speed, so the header may change now. With module
    // 8.62e-6, 50000 rpm and m = 6.6 the shift is -0.02155 cm and the speed becomes floor(50081.8)
    // = 50081.
    if (maintainField && m + shift > 0)
      header.fRpm = static_cast<float>(std::floor(header.fRpm * std::sqrt(m / (m + shift))));
    std::string comment = header.szComment;
    if (comment.size() < 80) {
      char tail[64];
      std::snprintf(tail, sizeof tail, ", shift %1.3f", shift);
      comment += tail;
    }
    char name[32];
    std::snprintf(name, sizeof name, "%d", static_cast<int>(header.dRecordedTime));
    const std::string path = folder + name + SplitPath(ppScanFileName ? ppScanFileName[i] : "").ext;
    WriteScanFile(path.c_str(), n, r.data(), y.data(), withThird ? third.data() : nullptr, comment.c_str(),
                  header.bTimeCorrected, &header);
  }
  // The copy also takes the new file name, since writing a profile renames it.
  if (maintainField && pRotorSpeedProfile) {
    CRotorSpeedProfile corrected;
    corrected.CopyFrom(*pRotorSpeedProfile);
    corrected.CorrectRotorStretch(m, module, (folder + "speedsteps.txt").c_str());
  }
  TakeDataNameFromParameterFile();
  return 0;
}
