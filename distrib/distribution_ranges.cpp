/*
 * Turns pairs of s limits kept on disk into areas under the distribution. The first line of a
 * pointer file gives a path, and the file at that path gives the pairs. Table, row count and
 * loaded flag are globals shared by the load, the release and the integration. The table is freed
 * with the bounds 1..nIntegrationRanges, so pointer and count have to change together. Choosing a
 * file rewrites the pointer file and then runs the same load that an integration starts with.
 */
#include "distrib/distribution_ranges.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "distrib/globals.h"
#include "distrib/integrate_distribution.h"
#include "numerics/matrix_file.h"
#include "numerics/nrutil.h"
#include "platform/core/dialog_host.h"
#include "platform/core/file_reading.h"
#include "platform/core/program_paths.h"
#include "platform/core/replacing_file.h"
#include "scandata/globals.h"

namespace {

// The path of the first line of the pointer file, without its line end: a path written by hand
// (or by another program) ends in LF or CR LF, and the range file must still open.
bool ReadPointerFile(char* path, std::size_t size) {
  std::FILE* f = platform::OpenFileForReading(szIntegrationRangeFile.c_str(), "r");
  if (!f) return false;
  path[0] = '\0';
  if (!std::fgets(path, static_cast<int>(size), f)) path[0] = '\0';
  std::fclose(f);
  std::size_t n = std::strlen(path);
  // LF goes first because the CR is last only after that: "a.dat" CR LF loses the LF, then the CR.
  if (n > 0 && path[n - 1] == '\n') path[--n] = '\0';
  if (n > 0 && path[n - 1] == '\r') path[--n] = '\0';
  return true;
}

void Append(std::string* text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string* text, const char* format, ...) {
  // Longer text is cut at 511 characters. The longest line holds a path of at most 259 characters
  // and a short fixed text, so it fits.
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  *text += line;
}

}  // namespace

void FreeIntegrationRanges() {
  if (ppIntegrationRanges) free_matrix(ppIntegrationRanges, 1, nIntegrationRanges, 1, 2);
  ppIntegrationRanges = nullptr;
  nIntegrationRanges = 0;
}

bool LoadIntegrationRanges() {
  // Without a pointer file the earlier table and path stay in memory; only the flag tells that
  // they are not the result of this load.
  if (!ReadPointerFile(szIntegrationRangeDataFile, sizeof szIntegrationRangeDataFile)) {
    bIntegrationRangesLoaded = 0;
    return false;
  }
  FreeIntegrationRanges();
  int lines = 0;
  ppIntegrationRanges = ReadMatrixRows(szIntegrationRangeDataFile, 2, &lines);
  if (!ppIntegrationRanges || lines < 1) {
    // nIntegrationRanges is 0 since the release above, so the bounds for freeing come from lines.
    if (ppIntegrationRanges) free_matrix(ppIntegrationRanges, 1, lines, 1, 2);
    ppIntegrationRanges = nullptr;
    bIntegrationRangesLoaded = 0;
    platform::MessageBox(
        "SET INTEGRATION RANGE",
        std::string("could not load distribution ranges from file ") + szIntegrationRangeDataFile);
    return false;
  }
  nIntegrationRanges = lines;
  bIntegrationRangesLoaded = 1;
  return true;
}

bool ChooseIntegrationRangeFile() {
  platform::FileDialogRequest request;
  request.title = "Select 2 col file with s-min/s-max pairs";
  request.filters = {{"dat files (*.dat*)", "*.dat*"}, {"All Files (*.*)", "*.*"}};
  request.initialFolder = std::string(szDataDrive) + szDataDir;
  request.fileMustExist = true;
  request.pathMustExist = true;
  const platform::FileDialogResult result = platform::dialogs().fileDialog(request);
  if (!result.ok || result.names.empty()) return false;
  {
    // The block ends the writer's life before LoadIntegrationRanges opens the same file for
    // reading.
    platform::ReplacingFile pointer(szIntegrationRangeFile);
    if (!pointer) return false;
    std::fprintf(pointer.get(), "%s", result.path().c_str());
    if (!pointer.Commit()) return false;
  }
  return LoadIntegrationRanges();
}

bool IntegrateRanges(std::string* report, std::vector<RangeIntegral>* rows) {
  report->clear();
  rows->clear();
  if (!bIntegrationRangesFromFile || !LoadIntegrationRanges()) return false;
  Append(report, "automatic integration limits are switched on, using file %s:\n",
         szIntegrationRangeDataFile);
  float first = 0;
  for (int i = 1; i <= nIntegrationRanges; ++i) {
    RangeIntegral r;
    r.lower = ppIntegrationRanges[i][1];
    r.upper = ppIntegrationRanges[i][2];
    float total = 0;
    IntegrateDistribution(r.lower, r.upper, &r.c, &r.sw, &total);
    Append(report, "%d: from %.2fS to %0.2fS\n", i, static_cast<double>(r.lower),
           static_cast<double>(r.upper));
    if (i == 1) {
      Append(report, "\t c = %.4f (this is considered total for following %% amounts), sw = %.3f\n",
             static_cast<double>(r.c), static_cast<double>(r.sw));
      first = r.c;
      r.percent = 100;
    } else if (first > 0) {
      // With c = 0.80 in range 1 and 0.20 here this gives 25 %. A range with a larger area than
      // the first gives more than 100.
      r.percent = 100 * r.c / first;
      Append(report, "\t c = %.4f (%.2f%% of c in range #1), sw = %.3f\n", static_cast<double>(r.c),
             static_cast<double>(r.percent), static_cast<double>(r.sw));
    } else {
      // Without a positive first area there is no reference: percent keeps its default 0 and the
      // text leaves it out.
      Append(report, "\t c = %.4f, sw = %.3f\n", static_cast<double>(r.c), static_cast<double>(r.sw));
    }
    rows->push_back(r);
  }
  return true;
}
