/*
 * Writes the current distribution to a text file, either the 2-D form with one line per grid point
 * or the 1-D curve. Both functions check the global arrays first and return false without a
 * message when these are missing.
 */
#include "distrib/distribution_files.h"

#include <cstdio>

#include "distrib/globals.h"
#include "distrib/model_families.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "platform/core/error_box.h"
#include "platform/core/replacing_file.h"

bool Write2DDistributionFile(const std::string& path) {
  // Tested before the file is opened, so a call without 2-D arrays does not touch an existing
  // file.
  if (!pMCD2DS || !pMCD2DM || !pMCD2DFf0 || !pMCD2DD || !pMCD2DRh || !pMCD2DValues) return false;
  platform::ReplacingFile out(path);
  if (!out) {
    ErrorBox(("\n\aAttention: could not open " + path).c_str(), 0);
    return false;
  }
  for (int j = 1; j <= nMCDsResolution2D; ++j)
    std::fprintf(out.get(), "%e %e %e %e %e %e\n", static_cast<double>(pMCD2DS[j]),
                 static_cast<double>(pMCD2DM[j]), static_cast<double>(pMCD2DFf0[j]),
                 static_cast<double>(pMCD2DD[j]), static_cast<double>(pMCD2DRh[j]),
                 static_cast<double>(pMCD2DValues[j]));
  // The single fprintf results are not looked at; success is decided here, once the last line has
  // been handed over.
  if (!out.Commit()) {
    ErrorBox(("\n\aAttention: could not write " + path).c_str(), 0);
    return false;
  }
  return true;
}

bool WriteDistributionCurveFile(const std::string& path) {
  float* abscissa = IsGridAbscissaModel() ? pMCDGrid : pMCDGridAlt;
  const int n = nMCDGridPoints;
  // The count is tested before the casts below, where a negative value would turn into a huge
  // unsigned length.
  if (!abscissa || !pMCDValues || n < 1) return false;
  CVector x, y;
  x.AttachFrom(abscissa, static_cast<std::uint32_t>(n), 1);
  y.AttachFrom(pMCDValues, static_cast<std::uint32_t>(n), 1);
  const CCurve curve(&x, &y);
  return curve.WriteToFile(path.c_str()) != 0;
}
