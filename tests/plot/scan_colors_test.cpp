// The colours of the scans in time order: the 14-colour cycle and its darker repeat, the colour
// temperature ramp, and black for positions that name no scan.

#include "plot/scan_colors.h"

#include <gtest/gtest.h>

#include "platform/core/preference_files.h"
#include "plot/legible_colors.h"
#include "scandata/globals.h"

namespace {

using platform::RGB;

struct ColorCase {
  bool fromTime;
  int scans, i;
  COLORREF expected;
  const char* why;
};

TEST(ScanColor, CycleRampAndPositionsWithoutScan) {
  const ColorCase cases[] = {
      {false, 3, 1, RGB(255, 0, 0), "first of the cycle"},
      {false, 3, 2, RGB(0, 255, 0), "second"},
      {false, 3, 3, RGB(0, 0, 255), "third"},
      {false, 20, 15, RGB(185, 0, 0), "the cycle again, 70 darker in every lit component"},
      {false, 20, 18, RGB(130, 130, 0), "200 -> 130"},
      {false, 28, 21, RGB(55, 55, 55), "125 -> 55"},
      {false, 14, 8, RGB(255, 40, 40), "the rule's first colour"},
      {false, 14, 14, RGB(75, 24, 24), "280 keeps its low 8 bits: 24"},
      {false, 28, 28, RGB(25, 230, 230), "the rule darkened by 50 before the low 8 bits"},
      {false, 40, 35, RGB(254, 71, 254),
       "beyond 28: the rule at j = 21 (560, -135, 560), darkened, low 8 bits"},
      {false, 3, 0, RGB(0, 0, 0), "no scan 0"},
      {false, 3, 4, RGB(0, 0, 0), "beyond the last scan"},
      {false, 0, 1, RGB(0, 0, 0), "no scans"},
      {true, 10, 1, RGB(0, 0, 127), "f = 0.1: half of the dark blue"},
      {true, 10, 10, RGB(191, 0, 0), "f = 1: dark red"},
      {true, 10, 3, RGB(0, 127, 255), "f = 0.3: between blue and cyan"},
      {true, 20, 11, RGB(153, 255, 101), "f = 0.55: green-yellow (single precision)"},
  };
  const std::uint8_t saved = bScanColorFromTime;
  for (const ColorCase& c : cases) {
    bScanColorFromTime = c.fromTime;
    nScans = c.scans;
    EXPECT_EQ(ScanTableColor(c.i), c.expected) << c.why << " (scan " << c.i << " of " << c.scans << ")";
  }
  nScans = 0;
  bScanColorFromTime = saved;
}

TEST(ScanColor, RampRunsFromDarkBlueOverCyanAndYellowToDarkRed) {
  // Each colour of the ramp lies on the piece of its fraction: blue rises, then green, then red
  // while blue falls, then green falls, then red falls to 191.
  EXPECT_EQ(ColorFromFraction(0, 5), RGB(0, 0, 0));
  EXPECT_EQ(ColorFromFraction(2, 10), RGB(0, 0, 255));
  EXPECT_EQ(ColorFromFraction(4, 10), RGB(0, 255, 255));
  EXPECT_EQ(ColorFromFraction(9, 10), RGB(255, 0, 0));
  EXPECT_EQ(ColorFromFraction(12, 10), RGB(191, 0, 0)) << "beyond 1 the fraction is limited";
  EXPECT_EQ(ColorFromFraction(3, 0), RGB(0, 0, 0)) << "no scans";
}

// A scan is drawn in its table colour darkened in its hue until it shows on white with a contrast
// of at least 3:1 (WCAG relative luminance): the cycle's green (1.4:1), cyan and yellow and the
// ramp's cyan to yellow are too light as they stand; red, blue and black keep their colour.
TEST(ScanColor, EveryScanIsDrawnDarkEnoughToBeSeenOnWhite) {
  const std::uint8_t saved = bScanColorFromTime;
  for (int fromTime : {0, 1}) {
    bScanColorFromTime = static_cast<std::uint8_t>(fromTime);
    for (int scans : {3, 14, 44, 100}) {
      nScans = scans;
      for (int i = 1; i <= scans; ++i) {
        const COLORREF table = ScanTableColor(i), drawn = ScanColor(i);
        EXPECT_GE(ContrastOnWhite(drawn), 3.0) << "scan " << i << " of " << scans << ", time " << fromTime;
        if (ContrastOnWhite(table) >= 3.0) {
          EXPECT_EQ(drawn, table) << "scan " << i << " of " << scans;
        }
        // The same hue: the components keep their order.
        const auto r = [](COLORREF c) { return c & 0xFF; };
        const auto g = [](COLORREF c) { return (c >> 8) & 0xFF; };
        const auto b = [](COLORREF c) { return (c >> 16) & 0xFF; };
        EXPECT_EQ(r(table) >= g(table), r(drawn) >= g(drawn)) << i;
        EXPECT_EQ(g(table) >= b(table), g(drawn) >= b(drawn)) << i;
      }
    }
  }
  bScanColorFromTime = 0;
  nScans = 3;
  EXPECT_EQ(ScanColor(1), RGB(255, 0, 0));
  EXPECT_EQ(ScanColor(3), RGB(0, 0, 255));
  EXPECT_GE(ContrastOnWhite(ScanColor(2)), 3.0);
  EXPECT_EQ((ScanColor(2) & 0xFF) + ((ScanColor(2) >> 16) & 0xFF), 0u) << "green stays green";
  nScans = 0;
  bScanColorFromTime = saved;
}

}  // namespace
