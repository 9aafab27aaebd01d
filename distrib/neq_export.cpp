/*
 * Dumps the fit's grid, normal equations and solution as plain text, one small file per quantity.
 * Both exports pass a callback to one helper, which picks the folder, opens the file, runs the
 * callback and reports failures. They only read the global arrays, which are indexed from 1, so
 * these must be filled before the call.
 */
#include "distrib/neq_export.h"

#include <cstdio>
#include <functional>
#include <string>

#include "distrib/globals.h"
#include "distrib/model_families.h"
#include "platform/core/error_box.h"
#include "platform/core/program_paths.h"
#include "platform/core/replacing_file.h"
#include "platform/core/services.h"
#include "scandata/globals.h"

namespace {

// Writes one file of an export into the temp folder; reports and returns false when it cannot.
bool WriteTempFile(const char* name, const std::function<void(std::FILE*)>& write) {
  // The name is appended directly, so a folder set in szTempFolder must end with its own
  // separator.
  const std::string folder = szTempFolder.empty() ? platform::ProgramFolder() + "temp/" : szTempFolder;
  const std::string path = folder + name;
  platform::ReplacingFile out(path);
  if (!out) {
    ErrorBox(("\n\aAttention: could not open " + path).c_str(), 0);
    return false;
  }
  write(out.get());
  // The callback returns nothing, so a failed write can surface only here.
  if (!out.Commit()) {
    ErrorBox(("\n\aAttention: could not write " + path).c_str(), 0);
    return false;
  }
  return true;
}

}  // namespace

void ExportNormalEquations() {
  const bool twoD = IsTwoDimensionalModel();
  const int n = ContiKernelCount();
  // The && chain stops at the first failure: if dim.txt fails, grid.txt has been handled but
  // npoints.txt is never tried.
  const bool ok =
      WriteTempFile("grid.txt",
                    [&](std::FILE* f) {
                      for (int i = 1; i <= n; ++i)
                        if (twoD)
                          std::fprintf(f, "%e %e\n", pMCD2DS[i], pMCD2DFf0[i]);
                        else
                          std::fprintf(f, "%e\n", pMCDGrid[i]);
                    }) &&
      WriteTempFile("dim.txt", [&](std::FILE* f) { std::fprintf(f, "%d \n", twoD ? 2 : 1); }) &&
      WriteTempFile("npoints.txt", [](std::FILE* f) { std::fprintf(f, "%f \n", xNGridValues); }) &&
      WriteTempFile("ngrid.txt", [&](std::FILE* f) { std::fprintf(f, "%d \n", n); }) &&
      WriteTempFile("sumsquaredata.txt", [](std::FILE* f) { std::fprintf(f, "%e \n", xSumSqData); });
  // Without a right-hand side or matrix the export ends here silently, after the five descriptive
  // files.
  if (!ok || !pNeqRhs || !ppNeqMatrix) return;
  if (!WriteTempFile("vector.txt", [&](std::FILE* f) {
        for (int i = 1; i <= n; ++i) std::fprintf(f, "%e \n", pNeqRhs[i]);
      }))
    return;
  WriteTempFile("matrix.txt", [&](std::FILE* f) {
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) std::fprintf(f, "%e ", ppNeqMatrix[i][j]);
      std::fprintf(f, "\n");
    }
  });
}

void ExportSolution() {
  WriteTempFile("RAVLENsolution.txt", [](std::FILE* f) {
    if (IsTwoDimensionalModel()) {
      // The pointer test sits in the loop condition, so a null array yields no lines instead of a
      // null read.
      for (int i = 1; i <= nMCDsResolution2D && pMCD2DValues; ++i) std::fprintf(f, "%e \n", pMCD2DValues[i]);
    } else {
      for (int i = 1; i <= nMCDGridPoints && pMCDValues; ++i) std::fprintf(f, "%e \n", pMCDValues[i]);
    }
  });
}
