#pragma once
// A scan file read back with Ravlen's reader into plain vectors (0-based), for the tests of the
// writers: whether it was read, the point count, the header, radius, signal and third column (empty
// when the reader kept none).

#include <string>
#include <vector>

#include "numerics/nrutil.h"
#include "scandata/scanfile_format.h"

struct ReadBack {
  int ok = 0, n = 0;
  ScanHeader header;
  std::vector<float> r, y, third;
};

inline ReadBack Read(const std::string& path) {
  ReadBack b;
  float *r = nullptr, *y = nullptr, *third = nullptr;
  b.ok = ReadScanFile(path.c_str(), &b.header, &b.n, &r, &y, &third, nullptr, 0);
  if (!b.ok) return b;
  b.r.assign(r + 1, r + b.n + 1);
  b.y.assign(y + 1, y + b.n + 1);
  if (third) b.third.assign(third + 1, third + b.n + 1);
  free_vector(r, 1, b.n);
  free_vector(y, 1, b.n);
  if (third) free_vector(third, 1, b.n);
  return b;
}
