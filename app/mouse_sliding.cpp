#include "app/mouse_sliding.h"

#include <utility>

namespace {
SlidePathSource gSource;
}  // namespace

bool ComputeSlidePath(int, int, int, int** positions, float** delays, int* count) {
  // Sliding is off: nothing slides.
  if (positions) *positions = nullptr;
  if (delays) *delays = nullptr;
  if (count) *count = 0;
  return false;
}

SlidePathSource SetSlidePathSource(SlidePathSource source) {
  return std::exchange(gSource, std::move(source));
}

bool SlidePath(int lower, int upper, int start, int** positions, float** delays, int* count) {
  if (gSource) return gSource(lower, upper, start, positions, delays, count);
  return ComputeSlidePath(lower, upper, start, positions, delays, count);
}
