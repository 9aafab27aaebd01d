/*
 * Holds a curve as a pair of x and y vectors, reads and writes it as text columns, and searches it
 * for the nearest x, the extremes of y in an x range and its peaks. Reading replaces both vectors
 * and makes the curve their owner, which the destructor and the next read go by. The searches and
 * the writer that use both vectors stop at the shorter one. Failures to open or write a file are
 * shown in an error box and also returned.
 */
#include "numerics/ccurve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/error_box.h"
#include "platform/core/file_reading.h"
#include "platform/core/replacing_file.h"

namespace {

void ReportCannotOpen(const char* path) {
  const std::string text = std::string("\n\aAttention: could not open ") + path;
  ErrorBox(text.c_str(), 0);
}

void ReportCannotWrite(const char* path) {
  const std::string text = std::string("\n\aAttention: could not write ") + path;
  ErrorBox(text.c_str(), 0);
}

// Lines are counted and skipped in pieces of at most 99 characters, so that a very long line
// counts (and is read on) as several rows.
constexpr int kLineBuffer = 100;

// Never returns 0: an empty file counts as one row, so the reader still allocates one point and
// then fails on its missing number.
long CountRows(std::FILE* f) {
  char buffer[kLineBuffer];
  long rows = 0;
  while (std::fgets(buffer, sizeof buffer, f)) ++rows;
  return rows > 0 ? rows : 1;
}

// One number of a column; a ',' or ';' right after it is the column separator and is consumed.
bool ReadColumn(std::FILE* f, float* value) {
  // A failed conversion still lets the separator be consumed, so an empty field can be skipped: in
  // "1,,3,4" the second column yields no number, but its comma is taken and the third column reads
  // 3.
  const bool ok = std::fscanf(f, "%f", value) == 1;
  const int next = std::fgetc(f);
  if (next != ',' && next != ';' && next != EOF) std::ungetc(next, f);
  return ok;
}

// Scans indices i1 up to but not including i2, clipped to the data, and x from a to b inclusive.
// The result is 0 when no point qualifies, which a caller cannot tell from a true extreme of 0.
template <class Better>
float ExtremeYInXRange(const CCurve& c, float a, float b, long i1, long i2, Better better) {
  if (!c.x || !c.y || !c.x->data || !c.y->data) return 0.0f;
  const long n = static_cast<long>(std::min(c.x->count, c.y->count));
  if (i1 < 0) i1 = 0;
  if (i2 > n) i2 = n;
  bool found = false;
  float best = 0.0f;
  for (long i = i1; i < i2; ++i) {
    const float xi = c.x->data[i];
    // Stopping here relies on x ascending; a later point back inside the range would not be seen.
    if (xi > b) break;
    if (xi < a) continue;
    const float yi = c.y->data[i];
    if (!found || better(yi, best)) {
      best = yi;
      found = true;
    }
  }
  return best;
}

}  // namespace

CCurve::CCurve() = default;

CCurve::CCurve(CVector* xv, CVector* yv) : x(xv), y(yv) {}

CCurve::~CCurve() {
  // Vectors handed in from outside are left alone unless the flag says the curve owns them.
  if (!bOwnsVectors) return;
  delete x;
  delete y;
}

std::uint32_t CCurve::Count() const { return x ? x->count : 0; }

int CCurve::WriteToFile(const char* path) const {
  platform::ReplacingFile out(path);
  if (!out) {
    ReportCannotOpen(path);
    return 0;
  }
  // Without data the loop is skipped, yet an empty file is still committed and counts as success.
  if (x && y && x->data && y->data) {
    const std::uint32_t n = std::min(x->count, y->count);
    for (std::uint32_t i = 0; i < n; ++i)
      std::fprintf(out.get(), "%e %e\n", static_cast<double>(x->data[i]), static_cast<double>(y->data[i]));
  }
  if (!out.Commit()) {
    ReportCannotWrite(path);
    return 0;
  }
  return 1;
}

int CCurve::ReadFromFile(const char* path, int cx, int cy) {
  // Columns count from 1 and x must come before y, because each line is read once from left to
  // right.
  if (cx < 1 || cy <= cx) return 0;
  std::FILE* f = platform::OpenFileForReading(path, "r");
  if (!f) {
    ReportCannotOpen(path);
    return 0;
  }
  const long rows = CountRows(f);
  // Done only after the file has opened, so a failed open leaves the old curve intact. A later
  // failure does not bring it back.
  if (bOwnsVectors) {
    delete x;
    delete y;
  }
  x = new CVector(static_cast<std::uint32_t>(rows));
  y = new CVector(static_cast<std::uint32_t>(rows));
  bOwnsVectors = 1;
  if (x->count != static_cast<std::uint32_t>(rows) || y->count != static_cast<std::uint32_t>(rows)) {
    std::fclose(f);  // the block could not be had; AllocVectorData has reported it
    return 0;
  }
  // A failing row leaves the points from there on at 0 rather than undefined.
  std::fill(x->data, x->data + rows, 0.0f);
  std::fill(y->data, y->data + rows, 0.0f);
  std::rewind(f);

  char rest[kLineBuffer];
  for (long row = 0; row < rows; ++row) {
    float value = 0.0f, xv = 0.0f, yv = 0.0f;
    // With cx = 2 and cy = 4, column 1 is skipped here, x is read from column 2, column 3 is
    // skipped and y comes from column 4.
    for (int column = 1; column < cx; ++column) ReadColumn(f, &value);
    if (!ReadColumn(f, &xv)) {
      std::fclose(f);
      return 0;
    }
    for (int column = cx + 1; column < cy; ++column) ReadColumn(f, &value);
    if (std::fscanf(f, "%f", &yv) != 1) {
      std::fclose(f);
      return 0;
    }
    // Drops whatever follows y, so that the next row starts on a new line.
    if (!std::fgets(rest, sizeof rest, f)) rest[0] = '\0';
    x->data[row] = xv;
    y->data[row] = yv;
  }
  std::fclose(f);
  return 1;
}

long CCurve::IndexNearestX(float v) const {
  if (!x || !x->data) return 0;
  long best = 0;
  float bestDistance = std::fabs(x->data[0] - v);
  for (long i = 1; i < static_cast<long>(x->count); ++i) {
    const float distance = std::fabs(x->data[i] - v);
    // The strict comparison keeps the lowest index when two points are equally near; x need not be
    // sorted.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

float CCurve::MinYInXRangeIdx(float a, float b, long i1, long i2) const {
  return ExtremeYInXRange(*this, a, b, i1, i2, [](float u, float v) { return u < v; });
}

float CCurve::MaxYInXRangeIdx(float a, float b, long i1, long i2) const {
  return ExtremeYInXRange(*this, a, b, i1, i2, [](float u, float v) { return u > v; });
}

// A peak must be strictly higher than its n neighbours on both sides, so a flat top gives none,
// nor do the first and last n points. Results are stored from element 1, highest first, so the
// arrays need maxPeaks + 1 elements. For y = 1 3 2 5 4 and n = 1, yOut[1] is 5 with position 4 and
// yOut[2] is 3 with position 2.
int CCurve::FindPeaks(float* xOut, float* yOut, int* indexOut, int maxPeaks, int n) const {
  if (maxPeaks < 1 || n < 1 || !xOut || !yOut) return 0;
  if (!x || !y || !x->data || !y->data) return 0;
  const long count = static_cast<long>(std::min(x->count, y->count));
  const float* yd = y->data;

  struct Peak {
    float x, y;
    int position;
  };
  std::vector<Peak> peaks;
  for (long k = n; k <= count - 1 - n; ++k) {
    bool peak = true;
    for (long j = 1; j <= n && peak; ++j) peak = yd[k] > yd[k - j] && yd[k] > yd[k + j];
    // The stored position counts from 1, one more than the index into the vectors.
    if (peak) peaks.push_back({x->data[k], yd[k], static_cast<int>(k + 1)});
  }
  // Stable, so that peaks of equal height keep their order along x.
  std::stable_sort(peaks.begin(), peaks.end(), [](const Peak& p, const Peak& q) { return p.y > q.y; });

  const int copied = std::min(maxPeaks, static_cast<int>(peaks.size()));
  for (int i = 0; i < copied; ++i) {
    xOut[i + 1] = peaks[i].x;
    yOut[i + 1] = peaks[i].y;
    if (indexOut) indexOut[i + 1] = peaks[i].position;
  }
  return copied;
}

// The arrays are read from element 1 to n; element 0 is ignored.
bool WriteXYFile(const char* path, int n, const float* x, const float* y) {
  platform::ReplacingFile out(path);
  if (!out) {
    ReportCannotOpen(path);
    return false;
  }
  for (int i = 1; i <= n; ++i)
    std::fprintf(out.get(), "%f %f\n", static_cast<double>(x[i]), static_cast<double>(y[i]));
  if (!out.Commit()) {
    ReportCannotWrite(path);
    return false;
  }
  return true;
}
