/*
 * Gives each scan a colour, either from a fixed cycle or from a temperature ramp over the scan
 * number. ScanTableColor chooses between the two by bScanColorFromTime, and ScanColor passes the
 * result through CurveInk for drawing.
 */
#include "plot/scan_colors.h"

#include <cmath>

#include "platform/core/preference_files.h"
#include "plot/legible_colors.h"
#include "scandata/globals.h"

namespace {

// A component of the cycle's colours for j = 8..14 (and beyond, for scans after 28): a rising or a
// falling ramp, chosen per component by the parity of j.
int RuleComponent(int j, bool rising) { return rising ? 40 * (j - 7) : 255 - 30 * (j - 8); }

// Expects i of at least 1, which ScanTableColor ensures. 14 is subtracted only once, so from scan
// 29 on j exceeds 14 and keeps following the ramps.
COLORREF CycleColor(int i) {
  int j = i;
  bool shaded = false;
  if (j > 14) {
    j -= 14;
    shaded = true;
  }
  static const int kBase[8][3] = {{0, 0, 0},     {255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                  {200, 200, 0}, {255, 0, 255}, {0, 255, 255}, {125, 125, 125}};
  int r, g, b;
  if (j <= 7) {
    r = kBase[j][0], g = kBase[j][1], b = kBase[j][2];
    if (shaded) {
      // Components at 0 are skipped, since they would turn negative and wrap to a bright value
      // under the mask below.
      if (r) r -= 70;
      if (g) g -= 70;
      if (b) b -= 70;
    }
  } else {
    // For j = 8 green and blue rise and red falls, giving (255, 40, 40).
    g = RuleComponent(j, (j - 7) % 2 == 1);
    r = RuleComponent(j, (j - 8) % 2 == 1);
    b = RuleComponent(j, (j - 7) % 3 != 0);
    if (shaded) r -= 50, g -= 50, b -= 50;
  }
  // Only the low eight bits of each component count (280 gives 24).
  return platform::RGB(r & 0xff, g & 0xff, b & 0xff);
}

}  // namespace

COLORREF ScanColor(int i) { return CurveInk(ScanTableColor(i)); }

COLORREF ScanTableColor(int i) {
  if (bScanColorFromTime) return ColorFromFraction(i, nScans);
  if (nScans <= 0 || i < 1 || i > nScans) return platform::RGB(0, 0, 0);
  return CycleColor(i);
}

COLORREF ColorFromFraction(int i, int n) {
  if (n <= 0) return platform::RGB(0, 0, 0);
  float f = static_cast<float>(i) / static_cast<float>(n);
  if (f < 0) f = 0;
  if (f > 1) f = 1;
  float r, g, b;
  if (f <= 0.2f) {
    r = 0, g = 0, b = f / 0.2f;
  } else if (f <= 0.4f) {
    r = 0, g = (f - 0.2f) / 0.2f, b = 1;
  } else if (f <= 0.65f) {
    r = (f - 0.4f) / 0.25f, g = 1, b = 1 - (f - 0.4f) / 0.25f;
  } else if (f <= 0.9f) {
    r = 1, g = 1 - (f - 0.65f) / 0.25f, b = 0;
  } else {
    // Dividing by 0.4 over a stretch of 0.1 stops red at a share of 0.75, so the last scan is not
    // black.
    r = 1 - (f - 0.9f) / 0.4f, g = 0, b = 0;
  }
  auto component = [](float share) { return static_cast<int>(std::floor(255.0f * share)); };
  return platform::RGB(component(r), component(g), component(b));
}
