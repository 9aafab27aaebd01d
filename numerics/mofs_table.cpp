/*
 * Keeps a global table of sedimentation coefficient against molar mass and interpolates in it.
 * LoadMofSTable fills the two arrays and sets the count and the loaded flag last; MFromSTable
 * tests both before touching the arrays, and FreeMofSTable resets them all.
 */
#include "numerics/mofs_table.h"

#include "numerics/globals.h"
#include "numerics/matrix_file.h"
#include "numerics/nrutil.h"
#include "platform/core/program_paths.h"

void FreeMofSTable() {
  free_dvector(pMofSTableS, 1, nMofSTable);
  free_dvector(pMofSTableM, 1, nMofSTable);
  pMofSTableS = pMofSTableM = nullptr;
  nMofSTable = 0;
  bMofSTableLoaded = 0;
}

bool LoadMofSTable() {
  // Dropping the old table first means a failed load leaves none, not a stale one.
  FreeMofSTable();
  int rows = 0;
  float** m = ReadMatrixColumns(szMofsFile.c_str(), 2, &rows);
  if (!m || rows < 1) {
    if (m) free_matrix(m, 1, 2, 1, rows);
    return false;
  }
  pMofSTableS = dvector(1, rows);
  pMofSTableM = dvector(1, rows);
  if (!pMofSTableS || !pMofSTableM) {
    // Either pointer may be null here; freeing null does nothing.
    free_dvector(pMofSTableS, 1, rows);
    free_dvector(pMofSTableM, 1, rows);
    pMofSTableS = pMofSTableM = nullptr;
    free_matrix(m, 1, 2, 1, rows);
    return false;
  }
  for (int i = 1; i <= rows; ++i) {
    pMofSTableS[i] = m[1][i];
    pMofSTableM[i] = m[2][i];
  }
  free_matrix(m, 1, 2, 1, rows);
  nMofSTable = rows;
  bMofSTableLoaded = 1;
  return true;
}

double MFromSTable(double s, double) {
  if (!bMofSTableLoaded || nMofSTable < 1) return 1.0;
  const double s20 = s * (1.0 - static_cast<double>(VBAR) * STANDARDDENSITY) * RELVISCOSITY /
                     (1.0 - static_cast<double>(VBARRHO));
  const double* S = pMofSTableS;
  const double* M = pMofSTableM;
  const int n = nMofSTable;
  double x0, y0, x1, y1;
  // A one-row table must take this branch, since the one for large values reads S[n - 1].
  if (s20 < S[1] || n == 1) {
    x0 = 0, y0 = 0, x1 = S[1], y1 = M[1];
  } else if (s20 == S[n]) {
    return M[n] * 1000.0;
  } else if (s20 > S[n]) {
    x0 = S[n - 1], y0 = M[n - 1], x1 = S[n], y1 = M[n];
  } else {
    // Stops at the first row above s20, so S[i - 1] <= s20 < S[i] in an ascending table. With rows
    // (2, 20) and (4, 60), s20 = 3 gives 40 kDa, returned as 40000.
    int i = 2;
    while (i < n && !(s20 < S[i])) ++i;
    x0 = S[i - 1], y0 = M[i - 1], x1 = S[i], y1 = M[i];
  }
  if (x1 == x0) return 1.0;
  return (y0 + (s20 - x0) * (y1 - y0) / (x1 - x0)) * 1000.0;
}
