/*
 * Gives storage to the shared path strings, which stay empty until start-up code assigns them, and
 * holds the separator conversion that splitting a path at '/' relies on.
 */
#include "platform/core/program_paths.h"

#include <algorithm>

std::string szProgramFolder;
std::string szTempFolder;

std::string szParamPrefsFile;
std::string szLammPrefsFile;
std::string szFenkParamsFile;
std::string szFolderFile;

std::string szDravnikExe;

std::string szMofsFile;
std::string szViscosityFile;
std::string szDensityFile;
std::string szSnonidFile;
std::string szDnonidFile;
std::string szIntegrationRangeFile;
std::string szIntegrationRangeFile2;

std::string szDistribDatFile;
std::string szBoundaryFractsFile;
std::string szNonIdCtotTableFile;

std::string szErrorSoundFile;
std::string szInfoSoundFile;
std::string szQuestionSoundFile;
std::string szFitDoneSoundFile;
std::string szHelloSoundFile;
std::string szByeSoundFile;
std::string szOkSoundFile;
std::string szBeerSoundFile;

// Works on its own copy, so the caller's string stays as it was: "a\b/c" becomes "a/b/c", and no
// '/' is appended.
std::string ToProgramPath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}
