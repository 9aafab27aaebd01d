/*
 * Finds the viewer programs under the program folder, keeps their paths and presence by index, and
 * supplies the Vimbo path and the data kind for the command lines.
 */
#include "plot/external_viewers.h"

#include "platform/core/prompts.h"
#include "scandata/globals.h"

const std::array<const char*, kViewerCount> kViewerExeNames = {
    "ravlen-view3d", "ravlen-sedmovie", "ravlen-datafitres", "ravlen-datafitresdist", "ravlen-sizeshape",
    "ravlen-structure"};
// Parallel to kViewerExeNames: the same index must mean the same viewer, because
// FindExternalViewers pairs them.
const std::array<int, kViewerCount> kViewerCommands = {878, 879, 880, 881, 882, 883};

std::array<std::string, kViewerCount> szViewerExe;
std::array<std::uint8_t, kViewerCount> bViewerPresent = {};

std::vector<int> FindExternalViewers(const std::string& programFolder) {
  std::vector<int> missing;
  for (int i = 0; i < kViewerCount; ++i) {
    // No separator is added before "bin/", so programFolder must already end with one.
    szViewerExe[i] = programFolder + "bin/" + kViewerExeNames[i];
    bViewerPresent[i] = FileExists(szViewerExe[i].c_str()) ? 1 : 0;
    if (!bViewerPresent[i]) missing.push_back(kViewerCommands[i]);
  }
  return missing;
}

std::string VimboExePath(const std::string& programFolder) {
  return programFolder + kVimboFolder + "/" + kVimboExeName;
}

int ViewerDataKind() { return bFluorescenceData ? 3 : bInterferenceData ? 2 : 1; }
