/*
 * Writes trace texts to one log file, which is opened and closed again for each entry.
 * WriteDebugLog settles the file name and the banner on first use; Append chooses between
 * truncating and appending by gLogStarted.
 */
#include "platform/core/debug_log.h"

#include <cstdio>

#include "platform/core/error_box.h"
#include "platform/core/program_paths.h"

std::uint8_t bDiagnosticsOutput = 0;
std::uint8_t bExportMatrices = 0;

namespace {

std::string gLogName;  // made on the first entry after diagnostics were switched on
std::string gBanner;
bool gLogStarted = false;  // the file was created since the program started

void Append(const std::string& text) {
  // The mode stays "w" until an open succeeds, so a failed first attempt does not make a later
  // entry append to an old file.
  std::FILE* f = std::fopen(gLogName.c_str(), gLogStarted ? "a" : "w");
  if (!f) {
    const std::string message = "\n\aAttention: could not open " + gLogName + " to write debugging info";
    ErrorBox(message.c_str(), 0);
    return;
  }
  gLogStarted = true;
  std::fputs(text.c_str(), f);
  std::fflush(f);
  std::fclose(f);
}

}  // namespace

std::string DebugLogPath() {
  char name[64];
  std::snprintf(name, sizeof name, "Ravlendebug_t%d.txt", 0);
  return szTempFolder + name;
}

void WriteDebugLog(const char* text) {
  if (!bDiagnosticsOutput) return;
  // The name is kept until ResetDebugLog, so a later change of szTempFolder does not move a
  // running log.
  if (gLogName.empty()) gLogName = DebugLogPath();
  if (gBanner.empty()) {
    char banner[128];
    std::snprintf(banner, sizeof banner, "\nstarting new ravlen debugging session for thread #%d", 0);
    gBanner = banner;
    Append(gBanner);
  }
  if (text) Append(text);
}

void ResetDebugLog() {
  gLogName.clear();
  gBanner.clear();
  gLogStarted = false;
}
