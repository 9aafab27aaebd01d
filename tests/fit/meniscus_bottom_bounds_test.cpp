// The bounds of a fitted meniscus and bottom: around the cell, inside the fit limits, and left
// alone once the user entered them.

#include "fit/meniscus_bottom_bounds.h"

#include <gtest/gtest.h>

#include "fit/globals.h"
#include "scandata/globals.h"

namespace {

TEST(MeniscusBottomBounds, FollowTheCellInsideTheFitLimits) {
  struct Case {
    const char* what;
    bool fluorescence;
    float left, right;
    float maxMeniscus, minMeniscus, maxBottom, minBottom;
  };
  const Case cases[] = {
      {"limits close to the cell", false, 6.01f, 7.18f, 6.009f, 5.98f, 7.25f, 7.181f},
      {"fluorescence", true, 6.01f, 7.18f, 6.009f, 5.9f, 7.3f, 7.181f},
      {"limits well inside", false, 6.1f, 7.0f, 6.02f, 5.98f, 7.25f, 7.15f},
  };
  for (const Case& c : cases) {
    bUserMeniscusBottomLimits = 0;
    bFluorescenceData = c.fluorescence;
    Meniscus = 6.0f;
    Bottom = 7.2f;
    FitLeftLim = c.left;
    FitRightLim = c.right;
    SetAutoMeniscusBottomLimits();
    EXPECT_FLOAT_EQ(MAXMENISCUS, c.maxMeniscus) << c.what;
    EXPECT_FLOAT_EQ(MINMENISCUS, c.minMeniscus) << c.what;
    EXPECT_FLOAT_EQ(MAXBOTTOM, c.maxBottom) << c.what;
    EXPECT_FLOAT_EQ(MINBOTTOM, c.minBottom) << c.what;
  }
  // Bounds the user entered stay.
  bUserMeniscusBottomLimits = 1;
  MAXMENISCUS = 6.5f;
  Meniscus = 5.0f;
  SetAutoMeniscusBottomLimits();
  EXPECT_EQ(MAXMENISCUS, 6.5f);
  bUserMeniscusBottomLimits = 0;
  bFluorescenceData = 0;
  Meniscus = Bottom = FitLeftLim = FitRightLim = 0;
}

// The rule holds at its edges: a bound beyond the limit is moved, one at it is left; with no fit limit
// (nothing loaded) or no bound set there is nothing to keep apart.  The bottom's cases are the
// meniscus's mirrored about 6.6 cm.
TEST(MeniscusBottomBounds, TheRuleBetweenBoundsAndLimits) {
  struct Case {
    const char* what;
    float limit, bound;
    bool reaches;
  };
  const Case cases[] = {
      {"beyond the limit", 6.05f, 6.06f, true}, {"at the limit", 6.05f, 6.05f, false},
      {"inside", 6.05f, 6.04f, false},          {"no fit limit", 0.0f, 6.02f, false},
      {"no bound", 6.05f, 0.0f, false},
  };
  const auto mirrored = [](float x) { return x > 0 ? 13.2f - x : 0.0f; };
  for (const Case& c : cases) {
    FitLeftLim = c.limit;
    MAXMENISCUS = c.bound;
    FitRightLim = mirrored(c.limit);
    MINBOTTOM = mirrored(c.bound);
    EXPECT_EQ(MaxMeniscusBeyondLeftLimit(), c.reaches) << c.what;
    EXPECT_EQ(MinBottomInsideRightLimit(), c.reaches) << c.what;
  }
  FitLeftLim = 6.05f;
  FitRightLim = 7.15f;
  EXPECT_FLOAT_EQ(MaxMeniscusBelowLeftLimit(), 6.049f);
  EXPECT_FLOAT_EQ(MinBottomBeyondRightLimit(), 7.151f);
  MAXMENISCUS = MINBOTTOM = FitLeftLim = FitRightLim = 0;
}

}  // namespace
