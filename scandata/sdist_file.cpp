/*
 * Saves and reloads a 1-based float grid through the text form of a CVector; both directions give
 * up at once while szSdistFile is empty.
 */
#include "scandata/sdist_file.h"

#include <algorithm>

#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "scandata/globals.h"

bool WriteSdistFile(float* values, int n) {
  if (!values || n < 1 || szSdistFile[0] == '\0') return false;
  CVector view;
  view.AttachFrom(values, static_cast<std::uint32_t>(n), 1);
  return view.WriteToFile(szSdistFile) != 0;
}

float* ReadSdistFile(int* count) {
  if (szSdistFile[0] == '\0') return nullptr;
  CVector file;
  file.ReadFromFile(szSdistFile);
  if (file.count == 0) return nullptr;
  const int m = static_cast<int>(file.count);
  float* grid = vector(1, m);
  if (!grid) return nullptr;
  // The CVector's values start at index 0, the returned grid at 1.
  std::copy(file.data, file.data + m, grid + 1);
  *count = m;
  return grid;
}
