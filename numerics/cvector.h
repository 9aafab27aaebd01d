#pragma once
// CVector: Ravlen's float vector.  It holds the abscissae and ordinates of every plotted curve,
// the option and parameter vectors stored in text files, and small work vectors.  A vector either
// owns its elements or is a view onto an outside 1-based array (AttachFrom), which is how the plots
// show the global scan and result arrays without copying them.
//
// Elements are addressed 0..count-1.  data is null exactly when count is 0 (except after Attach
// with a null array).  A view never releases the outside array.
//
// Text-file form: one number per line, written "%f"; on reading, anything after the number on a
// line is ignored (the format of the preferences, options and parameter files).
//
// Threads: no lock; each thread works on its own vectors.

#include <cstddef>
#include <cstdint>

// A new block of n floats, or null after reporting "Could not allocate Vector".
float* AllocVectorData(std::uint32_t n);
// Releases a block and returns null, for the caller to store.
float* FreeVectorData(float* block);

class CVector {
 public:
  CVector();
  CVector(std::uint32_t n, int kind = 1);
  ~CVector();
  CVector(const CVector&) = delete;
  CVector& operator=(const CVector&) = delete;

  // Makes the vector a view of the n floats at array, then sets to 0, in the array itself, every
  // element below 1e-30 in magnitude or not a number.  A null array with n > 0 keeps the previous
  // data pointer.  A block the vector owned is not released: attach only empty vectors.
  void Attach(float* array, std::uint32_t n);
  // Attach onto array[first]..array[first+n-1] of a 1-based array.
  void AttachFrom(float* array, std::uint32_t n, std::uint32_t first);

  float GetAt(long i) const;  // 0 outside 0..count-1
  float Max() const;
  float Min() const;
  float MaxInRange(long i1, long i2) const;
  float MinInRange(long i1, long i2) const;
  // Smallest (largest) strictly positive element of i1..i2; 1.0 and *empty set when there is none.
  float MinPositiveInRange(long i1, long i2, bool* empty) const;
  float MaxPositiveInRange(long i1, long i2, bool* empty) const;
  // Label text of element i times scale: an integer value as an integer, others as "%g"; cut at
  // 19 characters and at size-1.  Returns the length written, 0 when i is outside the vector.
  int FormatLabel(long i, char* buffer, int size, float scale) const;
  // The same for 10^(element i * scale), the ticks of logarithmic axes.
  int FormatPow10Label(long i, char* buffer, int size, float scale) const;
  bool operator==(const CVector& other) const;
  bool operator!=(const CVector& other) const { return !(*this == other); }

  void Append(float value);
  // Savitzky-Golay smoothing in place (order 1: moving average).  Returns 1 when smoothed.
  int Smooth(int nLeft, int nRight, int order);
  // Smooths these ordinates over the abscissae x on an even grid of nGrid points.  Returns 0 when
  // the counts differ, else 1.
  int SmoothOnEvenGrid(int nGrid, const CVector& x, int nLeft, int nRight, int order);

  // Returns 1 on success; 0 after "Attention: could not open <path>" when the file cannot be made,
  // or "Attention: could not write <path>" when a write fails (a full disk): the file it would
  // have replaced is then left as it was (platform/core/replacing_file.h).
  int WriteToFile(const char* path) const;
  void ReadFromFile(const char* path);

  float* data = nullptr;
  std::uint32_t count = 0;
  std::uint32_t capacity = 0;
  int bOwnsData = 1;
  int nKind = 1;

 private:
  void replaceData(float* block, std::uint32_t n);
};
