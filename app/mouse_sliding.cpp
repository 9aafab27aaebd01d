#include "app/mouse_sliding.h"

#include <cmath>
#include <utility>
#include <vector>

#include "app/command_window.h"
#include "app/globals.h"
#include "numerics/nrutil.h"
#include "platform/core/dialog_host.h"
#include "platform/core/interrupt.h"

namespace {

SlidePathSource gSource;

// The release velocity is read from at most this long a rest before the release (s).
constexpr double kLongestRest = 0.3;

int Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// The slope at the last time of the least-squares parabola through (t[i], x[i]); the straight
// line's slope where no parabola is determined; 0 where the times do not differ.
double ParabolaSlopeAtEnd(const double* t, const double* x, int n) {
  double mt = 0, mq = 0, mx = 0;
  for (int i = 0; i < n; ++i) mt += t[i], mq += t[i] * t[i], mx += x[i];
  mt /= n, mq /= n, mx /= n;
  double stt = 0, stx = 0, stq = 0;
  for (int i = 0; i < n; ++i) {
    const double dt = t[i] - mt;
    stt += dt * dt, stx += dt * (x[i] - mx), stq += dt * (t[i] * t[i] - mq);
  }
  if (!(stt > 0)) return 0;
  const double b1 = stx / stt, q1 = stq / stt;
  // A parabola needs three different times; with fewer its curvature term vanishes only up to
  // rounding, which would divide by a number near 0.
  int distinct = 0;
  for (int i = 0; i < n && distinct < 3; ++i) {
    bool seen = false;
    for (int j = 0; j < i; ++j) seen = seen || t[j] == t[i];
    distinct += seen ? 0 : 1;
  }
  if (distinct < 3) return b1;
  double sxq = 0, sqq = 0;
  for (int i = 0; i < n; ++i) {
    const double rx = x[i] - mx - b1 * (t[i] - mt);
    const double rq = t[i] * t[i] - mq - q1 * (t[i] - mt);
    sxq += rx * rq, sqq += rq * rq;
  }
  if (!(sqq > 0)) return b1;
  const double a = sxq / sqq, b = b1 - a * q1;
  return 2 * a * t[n - 1] + b;
}

}  // namespace

void RecordSlideSample(int x, int y) {
  MouseSlideState& slide = MouseSlide();
  if (bMouseSlidingOff) return;
  if (slide.nSlideSamples >= kSlideSamples) {
    for (int i = 1; i < kSlideSamples; ++i)
      slide.aSlideX[i - 1] = slide.aSlideX[i], slide.aSlideTime[i - 1] = slide.aSlideTime[i];
    slide.nSlideSamples = kSlideSamples - 1;
  }
  slide.aSlideX[slide.nSlideSamples] = {x, y};
  slide.aSlideTime[slide.nSlideSamples] = platform::NowMs();
  ++slide.nSlideSamples;
}

void ResetSlideSamples() {
  if (bMouseSlidingOff) return;
  MouseSlide().nSlideSamples = 0;
}

float SlideVelocity() {
  MouseSlideState& slide = MouseSlide();
  const int n = slide.nSlideSamples;
  if (bMouseSlidingOff || n < 2) {
    slide.xSlideVelocity = 0;
    return 0;
  }
  slide.xSlideLastInterval = static_cast<float>((slide.aSlideTime[n - 1] - slide.aSlideTime[n - 2]) * 0.001);
  if (slide.xSlideLastInterval > kLongestRest) {
    slide.xSlideVelocity = 0;
    return 0;
  }
  double t[kSlideSamples], x[kSlideSamples];
  for (int i = 0; i < n; ++i)
    t[i] = (slide.aSlideTime[i] - slide.aSlideTime[0]) * 0.001, x[i] = slide.aSlideX[i].x;
  const double v = ParabolaSlopeAtEnd(t, x, n);
  slide.xSlideVelocity = std::isfinite(v) ? static_cast<float>(v) : 0.0f;
  return slide.xSlideVelocity;
}

bool ComputeSlidePath(int lo, int hi, int start, int** positionsOut, float** delaysOut, int* countOut) {
  MouseSlideState& slide = MouseSlide();
  if (positionsOut) *positionsOut = nullptr;
  if (delaysOut) *delaysOut = nullptr;
  if (countOut) *countOut = 0;
  if (bMouseSlidingOff) return false;
  const double v = SlideVelocity();
  if (v == 0) return false;

  // Single precision, as the path's settings: a step's move is rounded away from zero, and moves
  // that come out whole (5 px at 1000 px/s) must not pick up a pixel from rounding noise.
  const float friction = std::fabs(slide.xSlideDeceleration);
  const float step = slide.xSlideTimeStep;
  if (!(friction > 0) || !(step > 0)) return false;
  const float u0 = static_cast<float>(v);
  // The steps the line may take: twice those of a slide that friction alone stops, plus one.
  const double steps = 2 * std::ceil((std::fabs(v) / (0.5 * friction)) / step) + 1;
  const long capacity = steps < 1e8 ? static_cast<long>(steps) : 100000000L;

  // 0-based here: entry k is step k + 1.  The arrays grow with the path, not with its capacity.
  std::vector<int> position{start};
  std::vector<float> delay{0.0f};
  float u = u0;
  float f = -friction * static_cast<float>(Sign(u0));
  float g = 0;
  bool contact = false;
  int wall = 0;
  for (long i = 2; i <= capacity; ++i) {
    float s = step;
    if (std::fabs(u) - std::fabs(f) * s < 0) s = std::fabs(u) / std::fabs(f);
    delay.push_back(s);
    if (s < 1e-6f) s = 0;
    const float move = u * s;
    int d = static_cast<int>(u > 0 ? std::ceil(move) : std::floor(move));
    const int p = position.back();
    bool hit = false;
    if (p + d < lo || p + d > hi) {
      const bool lower = p + d < lo;
      if (!contact) {
        contact = true;
        wall = lower ? lo : hi;
        if (bMouseBouncing) g = lower ? -slide.xSlideWallPull : slide.xSlideWallPull;
      }
      d = (lower ? lo : hi) - p;
      u = -(1 - slide.xSlideBounceLoss) * u;
      hit = true;
    }
    position.push_back(p + d);
    // Friction keeps its magnitude against the motion; at rest it pulls no way.
    f = -friction * static_cast<float>(Sign(u));
    u += (f + g) * s;
    const bool rests = bMouseBouncing && contact
                           ? std::abs(position.back() - wall) < 3 && std::abs(d) <= 1 && std::fabs(u) <= 10
                           : (!hit && d == 0) || std::fabs(u) <= 1;
    if (rests) break;
  }
  int n = static_cast<int>(position.size());
  // A line that stands still for ten steps after a timed one has come to rest there.
  for (int j = 1; j <= n; ++j) {
    if (!(delay[static_cast<std::size_t>(j - 1)] > 0)) continue;
    bool still = true;
    for (long k = j + 1; k <= j + 10 && k <= capacity && still; ++k) {
      const int next = k <= n ? position[static_cast<std::size_t>(k - 1)] : 0;
      still = next == position[static_cast<std::size_t>(j - 1)];
    }
    if (still) {
      n = j;
      break;
    }
  }
  int* positions = ivector(1, n);
  float* delays = vector(1, n);
  for (int k = 1; k <= n; ++k) {
    positions[k] = position[static_cast<std::size_t>(k - 1)];
    delays[k] = delay[static_cast<std::size_t>(k - 1)];
  }
  if (positionsOut)
    *positionsOut = positions;
  else
    free_ivector(positions, 1, n);
  if (delaysOut)
    *delaysOut = delays;
  else
    free_vector(delays, 1, n);
  if (countOut) *countOut = n;
  return true;
}

SlidePathSource SetSlidePathSource(SlidePathSource source) {
  return std::exchange(gSource, std::move(source));
}

bool SlidePath(int lower, int upper, int start, int** positions, float** delays, int* count) {
  if (gSource) return gSource(lower, upper, start, positions, delays, count);
  return ComputeSlidePath(lower, upper, start, positions, delays, count);
}

void CmMouseSliding(CommandWindow& w) {
  const char* text;
  if (bMouseSlidingOff) {
    text = "switching on mouse sliding";
    bMouseSlidingOff = 0;
    bMouseBouncing = 1;
  } else if (bMouseBouncing) {
    text = "toggling mouse bouncing";
    bMouseBouncing = 0;
  } else {
    text = "switching off mouse sliding";
    bMouseSlidingOff = 1;
    bMouseBouncing = 1;
  }
  CommandWindow::PromptScope prompts(w);
  platform::MessageBox("MOUSE SLIDING", text, platform::Icon::None, platform::Buttons::OK, true);
}
