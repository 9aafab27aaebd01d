// The reacting system's flux table as the view records it, and its single-step keyboard control
// through the platform's polls (keys fed by a scripted event pump).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "lamm/lamm_live_view.h"
#include "platform/core/interrupt.h"
#include "tests/lammsystems/reacting_fixture.h"

namespace {

using lammsystemstest::ReactingRun;

struct RecordingView : LammLiveView {
  struct Text {
    int x, y;
    std::string text;
  };
  struct Curve {
    std::vector<float> x, y;
    int red, green, blue;
  };
  std::vector<Text> texts;
  std::vector<Curve> curves;
  CWINPlot* plot = nullptr;
  void DrawStatusText(int x, int y, const std::string& text) override { texts.push_back({x, y, text}); }
  void PlayLiveCurve(CWINPlot*, const std::vector<float>& x, const std::vector<float>& y, int red, int green,
                     int blue) override {
    curves.push_back({x, y, red, green, blue});
  }
  CWINPlot* LivePlot() const override { return plot; }
  int Count(int y, const std::string& prefix) const {
    int c = 0;
    for (const Text& t : texts)
      if (t.y == y && t.text.rfind(prefix, 0) == 0) ++c;
    return c;
  }
};

// Feeds one scripted key per poll ('\0': nothing this poll) and counts the polls; the script ends
// with no more keys.
struct KeyScript {
  explicit KeyScript(std::string keys) : script(keys.begin(), keys.end()) {
    previous = platform::CurrentEventPump();
    platform::ClearPolledKeys();
    platform::SetEventPump([this] {
      ++polls;
      if (script.empty()) return;
      const char c = script.front();
      script.pop_front();
      if (c) platform::NotePolledKey(c, c);
    });
  }
  ~KeyScript() {
    platform::SetEventPump(previous);
    platform::ClearPolledKeys();
    bStopRequest = 0;
  }
  std::deque<char> script;
  int polls = 0;
  platform::EventPump previous;
};

TEST(ReactingFluxTable, LayoutOfTheRecordedTable) {
  ReactingRun run({1}, 200, 6.0, 7.2);
  RecordingView view;
  LammRun().pLammOwnerWindow = &view;
  KeyScript keys("r");
  run.Solve(1.0, 50000);
  EXPECT_EQ(LammRun().nLammError + LammRun().nLammError2, 0);
  ASSERT_GE(view.texts.size(), 35u);
  // The predictor's table first: the time at the start of the step, its header.
  EXPECT_EQ(view.texts[0].x, 10);
  EXPECT_EQ(view.texts[0].y, 50);
  EXPECT_EQ(view.texts[0].text, "0 sec");
  EXPECT_EQ(view.texts[1].y, 70);
  EXPECT_EQ(view.texts[1].text,
            "#:    -     FreeATemp -     OldA    -      FluxA     -     FreeBTemp  -     OldB     -     "
            "FluxB    -  "
            "    dFlux    -   Complex");
  // Thirty rows: points 1..10, m+1..m+10 with m = (200 + 10)/2 = 105, and 191..200.
  const int m = 105;
  for (int k = 1; k <= 30; ++k) {
    const int i = k <= 10 ? k : k <= 20 ? m + k - 10 : 200 - 30 + k;
    const int y = 70 + 15 * k + (k >= 11 ? 10 : 0) + (k >= 21 ? 10 : 0);
    const RecordingView::Text& t = view.texts[1 + k];
    EXPECT_EQ(t.x, 10);
    EXPECT_EQ(t.y, y) << k;
    const std::string prefix = (i < 10 ? "__" : i < 100 ? "_" : "") + std::to_string(i) + ":    ";
    EXPECT_EQ(t.text.rfind(prefix, 0), 0u) << t.text;
    // Eight values "%3.6f" separated by four spaces, with a trailing space.
    double v[8];
    char tail[8] = {};
    EXPECT_EQ(
        std::sscanf(t.text.c_str() + prefix.size(), "%lf    %lf    %lf    %lf    %lf    %lf    %lf    %lf%1s",
                    &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], tail),
        8)
        << t.text;
    EXPECT_EQ(t.text.back(), ' ');
    EXPECT_NEAR(v[1], 0.3660254, 1e-6);  // A at the start of the step: the loading equilibrium
    EXPECT_NEAR(v[6], v[2] - v[5], 1.5e-6);
  }
  EXPECT_EQ(view.texts[32].y, 540 + 30);
  EXPECT_EQ(view.texts[32].text.rfind("sum:    ", 0), 0u);
  EXPECT_EQ(view.texts[33].y, 540 + 45);
  // The totals: both constituents at their loading, 0.5 (b^2 - m^2)/2 in a 2-degree sector, 1.2 cm.
  double totalA = 0, totalB = 0, mismatch = -1;
  ASSERT_EQ(std::sscanf(view.texts[33].text.c_str(), "total A  = %lf    total B = %lf; assymfact = %le",
                        &totalA, &totalB, &mismatch),
            3)
      << view.texts[33].text;
  const double loading = 0.5 * (7.2 * 7.2 - 36) / 2 * 1.2 * M_PI / 90;
  EXPECT_NEAR(totalA, loading, 2e-6);
  EXPECT_NEAR(totalB, loading, 2e-6);
  EXPECT_GE(mismatch, 0);
  // Then the corrector's tables, with their own header.
  EXPECT_GE(view.Count(70, "#:    -     FreeA    -     OldA    -      FluxA     -     FreeB     -     OldB "),
            1);
  LammRun().pLammOwnerWindow = nullptr;
}

// Paused at the start; "r" runs on; any other key gives one more pass; while running any key pauses
// again; "s" ends the solution after the current step.
TEST(ReactingFluxTable, KeysPauseRunAndStop) {
  // The key scripts count the tables of fixed one-second steps.
  testkit::GlobalsRestorer keep;
  keep.keep(bReactFixedStep);
  bReactFixedStep = 1;
  {
    // 'x' twice: the predictor's table and the first pass each wait for a key; 'r' then runs on.
    ReactingRun run({5}, 60, 6.0, 7.2);
    RecordingView view;
    LammRun().pLammOwnerWindow = &view;
    EXPECT_EQ(bFluxTablePaused, 1);
    KeyScript keys("xxr");
    run.Solve(1.0, 50000);
    EXPECT_EQ(LammRun().nLammError + LammRun().nLammError2, 0);
    EXPECT_EQ(LammRun().xLammTime, 5);
    EXPECT_EQ(bFluxTablePaused, 0);
    EXPECT_EQ(bStopRequest, 0);                 // the keys were the table's
    EXPECT_EQ(view.Count(50, ""), keys.polls);  // one poll per table: none waited without a key
    LammRun().pLammOwnerWindow = nullptr;
  }
  {
    // Running, a key pauses the table; it then waits (polls without keys) until the next one.
    ReactingRun run({5}, 60, 6.0, 7.2);
    RecordingView view;
    LammRun().pLammOwnerWindow = &view;
    KeyScript keys(std::string("r\0\0p\0\0\0r", 9));
    run.Solve(1.0, 50000);
    EXPECT_EQ(LammRun().xLammTime, 5);
    EXPECT_EQ(keys.polls, view.Count(50, "") + 3);  // three empty polls while paused
    EXPECT_TRUE(keys.script.empty());
    LammRun().pLammOwnerWindow = nullptr;
  }
  {
    // "s" at the first table: the step ends (its corrector still runs), then the solution.
    ReactingRun run({5, 10}, 60, 6.0, 7.2);
    RecordingView view;
    LammRun().pLammOwnerWindow = &view;
    KeyScript keys("s");
    run.Solve(1.0, 50000);
    EXPECT_EQ(LammRun().nLammIterations, 1);
    EXPECT_EQ(LammRun().xLammTime, 1);
    EXPECT_EQ(bStopRequest, 1);
    EXPECT_EQ(LammRun().bLammRunning, 0);
    EXPECT_GE(view.Count(70, "#:    -     FreeA "), 1);
    for (int i = 1; i <= run.scans.points(); ++i) EXPECT_EQ(run.At(1, i), 0.0);  // no scan reached
    LammRun().pLammOwnerWindow = nullptr;
  }
  {
    // Without a view the table neither draws nor waits: nothing is polled.
    ReactingRun run({5}, 60, 6.0, 7.2);
    KeyScript keys("");
    run.Solve(1.0, 50000);
    EXPECT_EQ(LammRun().xLammTime, 5);
    EXPECT_EQ(keys.polls, 0);
  }
}

// At every output the free profiles and the complex are drawn over the live plot: free A blue, free
// B green, the complex red, on the solver's grid; the complex is K A B of the drawn profiles.
TEST(ReactingFluxTable, FreeProfilesAndComplexDrawnAtEveryOutput) {
  ReactingRun run({3, 6}, 80, 6.0, 7.2);
  run.Model({0.5, 0.3, 1, 1, 7, 4, 10, 6e-7, 8e-7, 5e-7, 1});
  RecordingView view;
  int plotStandIn = 0;
  view.plot = reinterpret_cast<CWINPlot*>(&plotStandIn);
  LammRun().pLammOwnerWindow = &view;
  KeyScript keys("r");
  run.Solve(1.0, 50000);
  ASSERT_EQ(view.curves.size(), 6u);  // bComputing is clear: no fit curves
  const int colours[3][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
  for (int k = 0; k < 6; ++k) {
    const RecordingView::Curve& c = view.curves[k];
    EXPECT_EQ(c.red, colours[k % 3][0]);
    EXPECT_EQ(c.green, colours[k % 3][1]);
    EXPECT_EQ(c.blue, colours[k % 3][2]);
    ASSERT_EQ(c.x.size(), 80u);
    EXPECT_FLOAT_EQ(c.x.front(), 6.0f);
    EXPECT_FLOAT_EQ(c.x.back(), 7.2f);
  }
  const float K = 10;
  for (int i = 0; i < 80; ++i)
    EXPECT_NEAR(view.curves[5].y[i], K * view.curves[3].y[i] * view.curves[4].y[i], 1e-6) << i;
  LammRun().pLammOwnerWindow = nullptr;
}

}  // namespace
