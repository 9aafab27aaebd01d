/*
 * Keeps an array of floats, either as a block of its own or as a view of an outside array, and
 * searches, labels, smooths and stores its values. bOwnsData decides who frees the block, and
 * replaceData is where a larger block comes in when Append needs one. The range and label methods
 * pass through helpers that clip indices or cut the text. Smooth computes into a scratch block and
 * copies back only when every window succeeded; SmoothOnEvenGrid runs it on a temporary view
 * between two interpolations.
 */
#include "numerics/cvector.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "numerics/interpolation.h"
#include "numerics/savgol.h"
#include "platform/core/error_box.h"
#include "platform/core/file_reading.h"
#include "platform/core/replacing_file.h"

float* AllocVectorData(std::uint32_t n) {
  // A request for 0 floats still asks for one, so a null result means failure and not an empty
  // block.
  void* block = std::malloc(static_cast<std::size_t>(n ? n : 1) * sizeof(float));
  if (!block) ErrorBox("Could not allocate Vector", 0);
  return static_cast<float*>(block);
}

float* FreeVectorData(float* block) {
  std::free(block);
  return nullptr;
}

CVector::CVector() = default;

CVector::CVector(std::uint32_t n, int kind) : nKind(kind) {
  if (n == 0) return;
  data = AllocVectorData(n);
  if (data) count = capacity = n;
}

CVector::~CVector() {
  if (bOwnsData && data) data = FreeVectorData(data);
}

// Frees the old block first, so the caller must have copied what it still needs. A view's outside
// array is merely let go, and the vector owns its data from here on.
void CVector::replaceData(float* block, std::uint32_t n) {
  if (bOwnsData && data) FreeVectorData(data);
  data = block;
  count = capacity = n;
  bOwnsData = 1;
}

void CVector::Attach(float* array, std::uint32_t n) {
  count = capacity = n;
  bOwnsData = 0;
  if (n == 0)
    data = nullptr;
  else if (array)
    data = array;
  if (!data) return;
  for (std::uint32_t i = 0; i < n; ++i)
    if (std::isnan(data[i]) || std::fabs(data[i]) < 1e-30f) data[i] = 0.0f;
}

void CVector::AttachFrom(float* array, std::uint32_t n, std::uint32_t first) {
  Attach(array ? array + first : nullptr, n);
}

float CVector::GetAt(long i) const {
  if (!data || i < 0 || i >= static_cast<long>(count)) return 0.0f;
  return data[i];
}

float CVector::Max() const { return MaxInRange(0, static_cast<long>(count) - 1); }
float CVector::Min() const { return MinInRange(0, static_cast<long>(count) - 1); }

namespace {

template <class Better>
float Extreme(const float* data, std::uint32_t count, long i1, long i2, Better better) {
  if (!data) return 0.0f;
  if (i1 < 0) i1 = 0;
  if (i2 > static_cast<long>(count) - 1) i2 = static_cast<long>(count) - 1;
  if (i2 < i1 || i1 >= static_cast<long>(count)) return 0.0f;
  // Callers pass strict comparisons, so the first of equal values stays; a NaN in the first
  // position also stays, as no comparison with it is true.
  float best = data[i1];
  for (long i = i1 + 1; i <= i2; ++i)
    if (better(data[i], best)) best = data[i];
  return best;
}

template <class Better>
float PositiveExtreme(const float* data, std::uint32_t count, long i1, long i2, bool* empty, Better better) {
  if (i1 < 0) i1 = 0;
  if (i2 > static_cast<long>(count) - 1) i2 = static_cast<long>(count) - 1;
  bool found = false;
  float best = 0.0f;
  if (data && i2 >= i1) {
    for (long i = i1; i <= i2; ++i) {
      // The first positive element is taken whatever its size, so the starting 0 in best never
      // competes. *empty is only ever set to true, so the caller must clear it beforehand.
      if (data[i] > 0.0f && (!found || better(data[i], best))) {
        best = data[i];
        found = true;
      }
    }
  }
  if (!found) {
    if (empty) *empty = true;
    return 1.0f;
  }
  return best;
}

int WriteLabel(double value, char* buffer, int size) {
  if (size <= 0) return 0;
  char text[64];
  // Below 1e18 an integer has at most 18 digits, which with a sign just fits the 19-character
  // limit. So 2.0 gives "2", 0.25 gives "0.25", and 1e20 goes through %g as "1e+20"; infinity also
  // takes the %g branch.
  if (value == std::floor(value) && std::fabs(value) < 1e18)
    std::snprintf(text, sizeof text, "%.0f", value);
  else
    std::snprintf(text, sizeof text, "%g", value);
  std::size_t n = std::strlen(text);
  if (n > 19) n = 19;
  if (n > static_cast<std::size_t>(size - 1)) n = static_cast<std::size_t>(size - 1);
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

}  // namespace

float CVector::MaxInRange(long i1, long i2) const {
  return Extreme(data, count, i1, i2, [](float a, float b) { return a > b; });
}
float CVector::MinInRange(long i1, long i2) const {
  return Extreme(data, count, i1, i2, [](float a, float b) { return a < b; });
}
float CVector::MinPositiveInRange(long i1, long i2, bool* empty) const {
  return PositiveExtreme(data, count, i1, i2, empty, [](float a, float b) { return a < b; });
}
float CVector::MaxPositiveInRange(long i1, long i2, bool* empty) const {
  return PositiveExtreme(data, count, i1, i2, empty, [](float a, float b) { return a > b; });
}

int CVector::FormatLabel(long i, char* buffer, int size, float scale) const {
  if (!data || i < 0 || i >= static_cast<long>(count)) return 0;
  return WriteLabel(static_cast<double>(data[i] * scale), buffer, size);
}

int CVector::FormatPow10Label(long i, char* buffer, int size, float scale) const {
  if (!data || i < 0 || i >= static_cast<long>(count)) return 0;
  return WriteLabel(static_cast<double>(std::pow(10.0f, data[i] * scale)), buffer, size);
}

// Compares count and values only, not ownership, capacity or nKind; a vector holding a NaN is
// unequal even to itself.
bool CVector::operator==(const CVector& other) const {
  if (count != other.count) return false;
  for (std::uint32_t i = 0; i < count; ++i)
    if (data[i] != other.data[i]) return false;
  return true;
}

void CVector::Append(float value) {
  // A view never takes this short path: its first Append copies the elements into an owned block,
  // and later changes no longer reach the outside array.
  if (bOwnsData && data && count < capacity) {
    data[count++] = value;
    return;
  }
  // The capacity doubles so that reading a file of n numbers copies O(n) elements, not O(n^2).
  if (count == UINT32_MAX) return;
  // Formed in 64 bits because doubling a count of 2^31 or more would wrap in 32. Starting from
  // empty, the capacity runs 8, 16, 32.
  std::uint64_t grown = count < 8 ? 8 : 2 * static_cast<std::uint64_t>(count);
  if (grown > UINT32_MAX) grown = UINT32_MAX;
  float* block = AllocVectorData(static_cast<std::uint32_t>(grown));
  if (!block) return;
  if (count) std::memcpy(block, data, count * sizeof(float));
  block[count] = value;
  const std::uint32_t n = count + 1;
  replaceData(block, n);
  // Must follow replaceData, which sets the capacity to n and would hide the spare room.
  capacity = static_cast<std::uint32_t>(grown);
}

// Near the ends the window shrinks instead of reaching outside the data, so those points need
// coefficients of their own. With 10 points and nLeft = nRight = 2, points 0 and 1 use windows of
// 3 and 4, points 2 to 7 share one of 5, and points 8 and 9 use 4 and 3.
int CVector::Smooth(int nLeft, int nRight, int order) {
  const int np = nLeft + nRight + 1;
  if (np <= 1) return 0;
  if (static_cast<long>(count) < np) {
    char text[160];
    std::snprintf(text, sizeof text, "window for smoothing too big!\n%d+%d+1<%u", nLeft, nRight, count);
    ErrorBox(text, 0);
    return 0;
  }
  const int n = static_cast<int>(count);
  // Separate from data because later points must still read unsmoothed neighbours.
  float* result = AllocVectorData(count);
  float* c = AllocVectorData(static_cast<std::uint32_t>(np) + 1);  // 1-based coefficients
  if (!result || !c) {
    FreeVectorData(result);
    FreeVectorData(c);
    return 0;
  }
  // Coefficients of a window with `left` and `right` points beside the centre; 0 on failure.
  auto coefficients = [&](int left, int right) -> int {
    const int w = left + right + 1;
    if (order == 1) {
      for (int k = 1; k <= w; ++k) c[k] = 1.0f / static_cast<float>(w);
      return w;
    }
    return savgol(c, w, left, right, 0, order) == 0 ? w : 0;
  };
  auto smoothAt = [&](int i, int left, int right, int w) {
    // The coefficients are in wrap-around order: the centre in c[1], left neighbours from c[2]
    // upwards, right neighbours from c[w] downwards. For w = 5 and two points on each side,
    // data[i+1] is weighted by c[5] and data[i+2] by c[4].
    float sum = c[1] * data[i];
    for (int j = 1; j <= left; ++j) sum += c[1 + j] * data[i - j];
    for (int j = 1; j <= right; ++j) sum += c[w + 1 - j] * data[i + j];
    result[i] = sum;
  };
  bool ok = true;
  for (int i = 0; i < nLeft && ok; ++i) {
    const int w = coefficients(i, nRight);
    if (!w)
      ok = false;
    else
      smoothAt(i, i, nRight, w);
  }
  if (ok) {
    const int w = coefficients(nLeft, nRight);
    if (!w) ok = false;
    for (int i = nLeft; ok && i <= n - nRight - 1; ++i) smoothAt(i, nLeft, nRight, w);
  }
  for (int i = n - nRight; i < n && ok; ++i) {
    const int w = coefficients(nLeft, n - 1 - i);
    if (!w)
      ok = false;
    else
      smoothAt(i, nLeft, n - 1 - i, w);
  }
  if (ok) std::memcpy(data, result, count * sizeof(float));
  FreeVectorData(result);
  FreeVectorData(c);
  return ok ? 1 : 0;
}

int CVector::SmoothOnEvenGrid(int nGrid, const CVector& x, int nLeft, int nRight, int order) {
  if (x.count != count) return 0;
  if (nGrid < 2 || count == 0) return 1;
  const float lo = x.Min(), hi = x.Max();
  float* g = AllocVectorData(static_cast<std::uint32_t>(nGrid) + 1);
  float* gy = AllocVectorData(static_cast<std::uint32_t>(nGrid) + 1);
  if (!g || !gy) {
    FreeVectorData(g);
    FreeVectorData(gy);
    return 1;
  }
  for (int k = 1; k <= nGrid; ++k) {
    // The grid runs from lo to hi with both ends included; nGrid = 11 over 6 to 7 gives steps of
    // 0.1. The early return for nGrid < 2 keeps the divisor from being 0.
    g[k] = lo + (hi - lo) / static_cast<float>(nGrid - 1) * static_cast<float>(k - 1);
    gy[k] = 0.0f;
  }
  // The interpolation routines take 1-based arrays.
  InterpolateCurve(nGrid, g, gy, static_cast<int>(count), x.data - 1, data - 1);
  // The view skips the unused gy[0], and smoothing through it changes gy itself. It does not own
  // the block, so gy is freed by hand below.
  CVector view;
  view.AttachFrom(gy, static_cast<std::uint32_t>(nGrid), 1);
  view.Smooth(nLeft, nRight, order);
  InterpolateCurve(static_cast<int>(count), x.data - 1, data - 1, nGrid, g, gy);
  FreeVectorData(g);
  FreeVectorData(gy);
  return 1;
}

int CVector::WriteToFile(const char* path) const {
  platform::ReplacingFile out(path);
  if (!out) {
    std::string text = std::string("Attention: could not open ") + path;
    ErrorBox(text.c_str(), 0);
    return 0;
  }
  for (std::uint32_t i = 0; i < count; ++i) std::fprintf(out.get(), "%f\n", static_cast<double>(data[i]));
  if (!out.Commit()) {
    std::string text = std::string("Attention: could not write ") + path;
    ErrorBox(text.c_str(), 0);
    return 0;
  }
  return 1;
}

void CVector::ReadFromFile(const char* path) {
  FILE* f = platform::OpenFileForReading(path, "r");
  if (!f) {
    std::string text = std::string("\nAttention: could not open ") + path;
    ErrorBox(text.c_str(), 0);
    return;
  }
  char rest[100];
  float value;
  // A vector that already has elements keeps its size: at most count values are overwritten, and a
  // short file leaves the rest as they were. An empty vector grows with the file.
  if (count > 0) {
    for (std::uint32_t i = 0; i < count; ++i) {
      if (std::fscanf(f, "%f", &value) != 1) break;
      data[i] = value;
      if (!std::fgets(rest, sizeof rest, f)) break;
    }
  } else {
    while (std::fscanf(f, "%f", &value) == 1) {
      Append(value);
      // A last line without a newline ends the loop here, after its value has been stored.
      if (!std::fgets(rest, sizeof rest, f)) break;
    }
  }
  std::fclose(f);
}
