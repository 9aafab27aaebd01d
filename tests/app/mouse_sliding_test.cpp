// Mouse sliding: the release velocity from the pointer's last samples (on a fake clock), the path
// of a slide against friction and between walls, and command 837 that switches sliding and
// bouncing.  The truths: a pointer moving at a constant speed has that speed; a line leaving at v
// against a friction a stops after v / a seconds, having moved v^2 / 2a (the path rounds each
// step's move away from zero, which adds up to a pixel per step); a wall is never passed.

#include "app/mouse_sliding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "app/globals.h"
#include "numerics/nrutil.h"
#include "resources/command_ids.h"
#include "tests/testkit/main_window.h"

namespace {

class MouseSliding : public ::testing::Test {
 protected:
  void SetUp() override {
    keep_.keep(bMouseSlidingOff);
    keep_.keep(bMouseBouncing);
    keep_.keep(MouseSlide().nSlideSamples);
    bMouseSlidingOff = 0;
    bMouseBouncing = 1;
    ResetSlideSamples();
  }
  // Samples at the times given (ms after the first) at x = x0 + speed t.
  void Samples(const std::vector<double>& ms, double x0, double speed) {
    double last = 0;
    for (double t : ms) {
      clock.Advance(t - last);
      last = t;
      RecordSlideSample(static_cast<int>(std::lround(x0 + speed * t * 0.001)), 100);
    }
  }
  static std::vector<double> Every10Ms(int n) {
    std::vector<double> t(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) t[static_cast<std::size_t>(i)] = 10.0 * i;
    return t;
  }
  struct Path {
    bool slides = false;
    std::vector<int> positions;
    std::vector<float> delays;
  };
  static Path ComputePath(int lo, int hi, int start) {
    int* p = nullptr;
    float* d = nullptr;
    int n = -1;
    Path path;
    path.slides = ComputeSlidePath(lo, hi, start, &p, &d, &n);
    if (!path.slides) {
      EXPECT_EQ(p, nullptr);
      EXPECT_EQ(d, nullptr);
      EXPECT_EQ(n, 0);
      return path;
    }
    path.positions.assign(p + 1, p + n + 1);
    path.delays.assign(d + 1, d + n + 1);
    free_ivector(p, 1, n);
    free_vector(d, 1, n);
    return path;
  }

  testkit::FakeClock clock{0};
  testkit::GlobalsRestorer keep_;
};

TEST_F(MouseSliding, TheVelocityIsThePointersSpeedAtTheRelease) {
  Samples(Every10Ms(8), 500, 1000);
  EXPECT_NEAR(SlideVelocity(), 1000, 0.5);
  EXPECT_NEAR(MouseSlide().xSlideLastInterval, 0.01, 1e-6);
  // A steady deceleration is a parabola: its slope at the last sample.
  ResetSlideSamples();
  const std::vector<double> t = Every10Ms(8);
  double last = 0;
  for (double ms : t) {
    clock.Advance(ms - last);
    last = ms;
    const double s = ms * 0.001;
    RecordSlideSample(static_cast<int>(std::lround(500 + 2000 * s - 5000 * s * s)), 100);
  }
  EXPECT_NEAR(SlideVelocity(), 2000 - 2 * 5000 * 0.07, 30);
}

TEST_F(MouseSliding, OnlyTheLastEightSamplesCount) {
  // Four samples of a pointer that stood still, then eight at 1000 px/s.
  Samples({0, 10, 20, 30}, 400, 0);
  std::vector<double> t;
  for (int i = 0; i < 8; ++i) t.push_back(40.0 + 10 * i);
  double last = 30;
  for (double ms : t) {
    clock.Advance(ms - last);
    last = ms;
    RecordSlideSample(static_cast<int>(std::lround(400 + (ms - 40) * 1.0)), 100);
  }
  EXPECT_EQ(MouseSlide().nSlideSamples, 8);
  EXPECT_NEAR(SlideVelocity(), 1000, 0.5);
}

TEST_F(MouseSliding, APointerThatRestedBeforeTheReleaseGivesNoSlide) {
  struct Case {
    double restMs;
    bool slides;
  };
  for (const Case& c : {Case{310, false}, Case{290, true}}) {
    SCOPED_TRACE(c.restMs);
    ResetSlideSamples();
    std::vector<double> t = Every10Ms(6);
    t.push_back(t.back() + c.restMs);
    double last = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
      clock.Advance(t[i] - last);
      last = t[i];
      // The pointer moves at 1000 px/s, then rests: the release is where the last move was.
      RecordSlideSample(500 + 10 * static_cast<int>(std::min<std::size_t>(i, 5)), 100);
    }
    const Path path = ComputePath(0, 2000, 550);
    EXPECT_EQ(path.slides, c.slides);
    EXPECT_EQ(MouseSlide().xSlideVelocity != 0, c.slides);
  }
}

TEST_F(MouseSliding, UndeterminedSamplesGiveAFiniteVelocity) {
  struct Case {
    const char* name;
    std::vector<double> ms;
    std::vector<int> x;
    float velocity;
  };
  const Case cases[] = {
      {"press and release without a move", {0, 20}, {300, 300}, 0},
      {"two samples apart", {0, 20}, {300, 310}, 500},
      {"equal times", {0, 0, 0}, {300, 320, 340}, 0},
      {"two distinct times", {0, 0, 10, 10}, {300, 300, 310, 310}, 1000},
      {"one sample", {0}, {300}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSlideSamples();
    double last = 0;
    for (std::size_t i = 0; i < c.ms.size(); ++i) {
      clock.Advance(c.ms[i] - last);
      last = c.ms[i];
      RecordSlideSample(c.x[i], 100);
    }
    const float v = SlideVelocity();
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(v, c.velocity, 1e-3);
    EXPECT_EQ(ComputePath(0, 2000, 300).slides, c.velocity != 0);
  }
}

TEST_F(MouseSliding, AFreeSlideStopsWhereFrictionEndsIt) {
  Samples(Every10Ms(8), 500, 1000);
  const Path path = ComputePath(0, 2000, 500);
  ASSERT_TRUE(path.slides);
  // 0.5 s at 5 ms a step, plus the start.
  ASSERT_EQ(path.positions.size(), 101u);
  EXPECT_EQ(path.positions.front(), 500);
  EXPECT_EQ(path.delays.front(), 0);
  EXPECT_NEAR(std::accumulate(path.delays.begin(), path.delays.end(), 0.0), 0.5, 1e-4);
  // v^2 / 2a = 250 pixels, and each of the 100 steps rounded up: 300.
  EXPECT_NEAR(path.positions.back(), 800, 1);
  for (std::size_t i = 1; i < path.positions.size(); ++i)
    EXPECT_GE(path.positions[i], path.positions[i - 1]) << "slowing, never turning";
}

TEST_F(MouseSliding, AWallIsNeverPassed) {
  Samples(Every10Ms(8), 500, 1000);
  // Bouncing on: pulled back onto the wall it hit, it rests there.
  Path path = ComputePath(400, 600, 500);
  ASSERT_TRUE(path.slides);
  for (int p : path.positions) {
    EXPECT_LE(p, 600);
    EXPECT_GE(p, 400);
  }
  EXPECT_LE(std::abs(path.positions.back() - 600), 2);
  // Bouncing off: it comes back from the wall and stops where friction ends it.
  bMouseBouncing = 0;
  path = ComputePath(400, 600, 500);
  ASSERT_TRUE(path.slides);
  // The contact is the last step of the first stay at the wall (a step may end on it exactly).
  std::size_t contact = 0;
  while (contact < path.positions.size() && path.positions[contact] != 600) ++contact;
  while (contact + 1 < path.positions.size() && path.positions[contact + 1] == 600) ++contact;
  ASSERT_LT(contact + 1, path.positions.size()) << "it reached the wall and left it";
  EXPECT_LT(path.positions[contact + 1], 600) << "the first step after the contact goes back";
  for (int p : path.positions) EXPECT_LE(p, 600);
  EXPECT_LT(path.positions.back(), 600);
  EXPECT_GE(path.positions.back(), 400);
  // A flick to the left meets the lower wall the same way.
  ResetSlideSamples();
  Samples(Every10Ms(8), 500, -1000);
  path = ComputePath(400, 600, 500);
  ASSERT_TRUE(path.slides);
  for (int p : path.positions) EXPECT_GE(p, 400);
}

TEST_F(MouseSliding, SlidingOffTakesNoSamplesAndSlidesNothing) {
  bMouseSlidingOff = 1;
  MouseSlide().nSlideSamples = 0;
  Samples(Every10Ms(8), 500, 1000);
  EXPECT_EQ(MouseSlide().nSlideSamples, 0);
  EXPECT_EQ(SlideVelocity(), 0);
  EXPECT_FALSE(ComputePath(0, 2000, 500).slides);
}

TEST(MouseSlidingCommand, CyclesSlidingAndBouncing) {
  testkit::GlobalsRestorer keep;
  keep.keep(bMouseSlidingOff);
  keep.keep(bMouseBouncing);
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  EXPECT_EQ(bMouseSlidingOff, 1) << "off at start";
  struct Step {
    const char* text;
    int off, bouncing;
  };
  const Step steps[] = {{"switching on mouse sliding", 0, 1},
                        {"toggling mouse bouncing", 0, 0},
                        {"switching off mouse sliding", 1, 1},
                        {"switching on mouse sliding", 0, 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.text);
    program.dialogs.clear();
    w.SendCommand(CM_MOUSE_SLIDING);  // Alt+M: the accelerator tests send every key of table 303
    ASSERT_EQ(program.dialogs.asked().size(), 1u);
    EXPECT_EQ(program.dialogs.asked()[0].caption, "MOUSE SLIDING");
    EXPECT_EQ(program.dialogs.asked()[0].text, s.text);
    EXPECT_EQ(bMouseSlidingOff, s.off);
    EXPECT_EQ(bMouseBouncing, s.bouncing);
  }
}

}  // namespace
