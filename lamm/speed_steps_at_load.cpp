#include "lamm/speed_steps_at_load.h"

#include <cmath>
#include <vector>

#include "lamm/lamm_options.h"
#include "platform/core/dialog_host.h"
#include "platform/core/prompts.h"
#include "platform/core/sound_cues.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"
#include "scandata/scan_set.h"
#include "scandata/scan_set_view.h"
#include "speedprofile/rotor_speed_profile.h"

namespace {

constexpr float kStepAcceleration = 280.0f;  // rpm/s, of steps made from the scans
constexpr char kStepFileName[] = "speedsteps.txt";

void LoadError(const char* text) {
  PlayErrorSound();
  platform::MessageBox("LOAD ERROR", text, platform::Icon::None, platform::Buttons::OK, true);
}

void ReplaceProfile(CRotorSpeedProfile* profile) {
  delete pRotorSpeedProfile;
  pRotorSpeedProfile = profile;
}

std::string FolderOf(const std::string& path) {
  const PathParts p = SplitPath(path);
  return p.drive + p.dir;
}

// The folder of the loaded scans, from the load list rebuilt from them.  The list stays: it names
// the same scans, and the reloads need it.
std::string LoadedScansFolder() {
  BuildFileListFromScans(0);
  std::string folder;
  if (nTmpFileNames >= 1 && ppTmpFileName && ppTmpFileName[1]) folder = FolderOf(ppTmpFileName[1]);
  return folder;
}

}  // namespace

void CheckSpeedStepsAtLoad(const std::string& folder, bool addingScans) {
  const std::string path = folder + kStepFileName;
  bool mixed = false, rising = false;
  bMixedSpeedSeries = bRisingSpeedSteps = 0;
  const bool changes = ClassifyRotorSpeedHistory(nScans, LoadedScans().Headers(), &mixed, &rising);
  bMixedSpeedSeries = mixed;
  bRisingSpeedSteps = rising;
  const bool fileThere = FileExists(path.c_str());
  if (!changes && !fileThere) {
    ReplaceProfile(nullptr);
    bVariableSpeed = 0;
    return;
  }
  if (!addingScans && mixed && !fileThere) {
    LoadError("detecting approach to equilibrium data without speedsteps file - please only sort, don't fit");
    return;
  }
  // Without a step file the scan headers are the whole speed history (an equilibrium run at a few
  // constant speeds needs nothing more); reading a file that is not there would only report it
  // missing and then inconsistent, on data that load correctly.
  if (!fileThere) {
    ReplaceProfile(nullptr);
    bVariableSpeed = 0;
    return;
  }
  auto* profile = new CRotorSpeedProfile;
  ReplaceProfile(profile);
  profile->SetFileName(path);
  profile->Reload();
  if (!profile->CheckScans(nScans, LoadedScans().Headers()))
    LoadError("oops - speedsteps.txt rotor speed profile inconsistent with data");
  // The set's flag follows the new profile: a stale 1 of an earlier set must not outlive an
  // invalid one, or the solvers would follow steps that are not there.
  bVariableSpeed = profile->bValid ? 1 : 0;
  RestoreRecordedScanTimes();
}

int MakeSpeedStepsFromScans() {
  const ScanSetView scans = LoadedScans();
  if (nScans <= 0 || !HasRotorSpeedChange(nScans, scans.Headers())) {
    bVariableSpeed = 0;
    return 0;
  }
  const std::string folder = FolderOf(szTmpParsFile);
  constexpr double kRadPerRpm = 0.10471975511965977;
  const double a = kStepAcceleration;
  std::vector<float> start{0, 0}, speed{0, scans.Header(scans.ByTime(1)).fRpm}, accel{0, kStepAcceleration};
  double H = speed[1];
  for (int k = 2; k <= nScans; ++k) {
    const ScanHeader& scan = scans.Header(scans.ByTime(k));
    const ScanHeader& before = scans.Header(scans.ByTime(k - 1));
    const double A = scan.fRpm;
    if (A == H) continue;
    // Between the previous scan (time Q, omega^2 t V) at speed H and this one (J, P) the rotor holds
    // H until the start s, ramps to A in Y = |A - H| / a seconds and holds A:
    //   (P - V) / c^2 = H^2 (s - Q) + Y (A^2 + A H + H^2) / 3 + A^2 (J - s - Y),  c = pi / 30.
    const double J = scan.dRecordedTime, P = scan.dW2t;
    const double Q = before.dRecordedTime, V = before.dW2t;
    const double Y = std::fabs(A - H) / a;
    const double w2 = (P - V) / (kRadPerRpm * kRadPerRpm);
    const double s =
        (w2 + H * H * Q - A * A * J + A * A * Y - Y * (A * A + A * H + H * H) / 3) / (H * H - A * A);
    start.push_back(static_cast<float>(s));
    speed.push_back(static_cast<float>(A));
    accel.push_back(kStepAcceleration);
    H = A;
  }
  const int n = static_cast<int>(speed.size()) - 1;
  if (n >= 2) {
    auto* profile = new CRotorSpeedProfile;
    ReplaceProfile(profile);
    profile->SetSteps(n, start.data(), speed.data(), accel.data());
    profile->WriteFile((folder + kStepFileName).c_str());
    if (profile->bValid) bVariableSpeed = 1;
  }
  return bVariableSpeed;
}

bool ReloadSpeedStepsFile() {
  if (nScans <= 0) return false;
  auto* profile = new CRotorSpeedProfile;
  ReplaceProfile(profile);
  profile->SetFileName(LoadedScansFolder() + kStepFileName);
  profile->Reload();
  if (!profile->CheckScans(nScans, LoadedScans().Headers())) {
    platform::MessageBox("LOAD ERROR", "oops - speedsteps.txt rotor speed profile inconsistent with data",
                         platform::Icon::None, platform::Buttons::OK, false);
    ReplaceProfile(nullptr);
    bVariableSpeed = 0;
    return false;
  }
  bVariableSpeed = profile->bValid ? 1 : 0;
  if (bVariableSpeed) RestoreRecordedScanTimes();
  return bVariableSpeed != 0;
}
