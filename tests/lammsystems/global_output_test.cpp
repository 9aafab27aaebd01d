// The frame of the global-state Lamm solvers: rotor speed of a step, routing of each scan's profile
// at its time, the scan time resolution, status texts, key stops, live curves and the shared early
// stop, driven by a stand-in solver whose solution f(r, t) is known.

#include "lammsystems/global_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lamm/globals.h"
#include "lamm/lamm_live_view.h"
#include "lamm/radial_resolution.h"
#include "lammsystems/globals.h"
#include "platform/core/computation_state.h"
#include "platform/core/interrupt.h"
#include "scandata/globals.h"
#include "scandata/scan_header.h"
#include "scandata/scan_set_view.h"
#include "tests/lammsystems/test_solver.h"

using lammsystemstest::ScanSet;
using lammsystemstest::TestSolver;

namespace {

// A view that records what the solution shows.
class RecordingView final : public LammLiveView {
 public:
  struct Text {
    int x, y;
    std::string text;
  };
  struct Curve {
    std::vector<float> x, y;
    int red, green, blue;
  };
  void DrawStatusText(int x, int y, const std::string& text) override { texts.push_back({x, y, text}); }
  void PlayLiveCurve(CWINPlot* plot, const std::vector<float>& x, const std::vector<float>& y, int red,
                     int green, int blue) override {
    EXPECT_EQ(plot, plot_);
    curves.push_back({x, y, red, green, blue});
  }
  CWINPlot* LivePlot() const override { return plot_; }
  void SetPlot(CWINPlot* plot) { plot_ = plot; }
  std::vector<Text> texts;
  std::vector<Curve> curves;

 private:
  CWINPlot* plot_ = nullptr;
};

// A smooth profile that changes in r and t.
double Smooth(double r, double t) { return (1 + (r - 6)) * std::exp(-(r - 6) * t / 3000); }

struct ComputingScope {
  explicit ComputingScope(bool on) : before(bComputing) { bComputing = on ? 1 : 0; }
  ~ComputingScope() { bComputing = before; }
  std::uint8_t before;
};

}  // namespace

// The effective speed of a step: sqrt(((a t)^2 + (a (t + dt))^2) / 2) on the ramp, the plateau
// after it or when the ramp is shorter than 10 s.
TEST(StepOmegaGlobal, RampPlateauAndShortAcceleration) {
  testkit::GlobalsRestorer keep;
  keep.keep(LammRun().xAccelEndTime, LammRun().xAccelRate, LammRun().xPlateauRpm, LammRun().bAccelerating);
  struct Case {
    double endTime, rate, plateau, t, dt, rpm;
    bool accelerating;
  };
  for (const Case& c :
       {Case{5, 300, 40000, 0, 10, 40000, false},  // no acceleration phase
        Case{200, 300, 60000, 0, 10, 3000 / std::sqrt(2.0), true},
        Case{300, 300, 40000, 100, 100, 40000, true},  // sqrt((30000^2+60000^2)/2) capped
        Case{300, 300, 40000, 300, 10, 40000, false}, Case{300, 300, 40000, 350, 10, 40000, false}}) {
    LammRun().xAccelEndTime = c.endTime;
    LammRun().xAccelRate = c.rate;
    LammRun().xPlateauRpm = c.plateau;
    LammRun().bAccelerating = 1;
    EXPECT_NEAR(StepOmegaGlobal(c.t, c.dt), c.rpm, 1e-9 * c.rpm) << c.endTime << " " << c.t;
    EXPECT_EQ(LammRun().bAccelerating != 0, c.accelerating) << c.endTime << " " << c.t;
  }
  LammRun().xAccelEndTime = 200, LammRun().xAccelRate = 300, LammRun().xPlateauRpm = 60000;
  EXPECT_NEAR(StepOmegaGlobal(0, 10), 2121.32, 0.005);
}

// Scans stored out of time order: the steps land on each scan time, and each scan receives
// f(r, t_scan) on its radii in the row its route names.
TEST(EachIterationOutputGlobal, RoutesEveryScanAtItsTime) {
  for (LammProfileRoute route :
       {LammProfileRoute::kScanRows, LammProfileRoute::kComponentGridRows, LammProfileRoute::kKernel}) {
    ScanSet set({1800, 600, 1200}, 61, 6.0, 7.2, 241);
    LammRun().nCurrentComponent = 2;
    std::vector<std::vector<double>> kernels(4);
    LammGlobalOutputTargets targets;
    targets.route = route;
    targets.storeKernel = [&](int scan, const double* r, const double* profile, int n) {
      ASSERT_EQ(n, nLammGrid);
      kernels[scan].assign(n + 1, 0.0);
      for (int i = 1; i <= n; ++i) {
        EXPECT_DOUBLE_EQ(r[i], pLammRadius[i]);
        kernels[scan][i] = profile[i];
      }
    };
    SetLammGlobalOutputTargets(targets);
    TestSolver solver{Smooth, 70};
    solver.Run();
    for (double t : {600.0, 1200.0, 1800.0})
      EXPECT_NE(std::find(solver.times.begin(), solver.times.end(), t), solver.times.end()) << t;
    EXPECT_EQ(solver.times.back(), 1800.0);  // the solution ends at the last scan
    EXPECT_EQ(LammRun().bLammRunning, 0);
    const double scanTime[4] = {0, 1800, 600, 1200};
    for (int k = 1; k <= 3; ++k) {
      for (int p = 1; p <= set.points(); ++p) {
        const double r = set.radius()[p];
        // Linear interpolation between grid points 0.005 cm apart: |f''| h^2 / 8 < 2e-5.
        const double expected = Smooth(r, scanTime[k]);
        switch (route) {
          case LammProfileRoute::kScanRows:
            EXPECT_NEAR(set.species(k)[p], expected, 5e-5) << k << " " << p;
            EXPECT_EQ(set.fit(k)[p], set.species(k)[p]);
            EXPECT_EQ(set.gridRow(2, k)[p], 0.0f);
            break;
          case LammProfileRoute::kComponentGridRows:
            EXPECT_NEAR(set.gridRow(2, k)[p], expected, 5e-5) << k << " " << p;
            EXPECT_EQ(set.fit(k)[p], 0.0f);
            break;
          case LammProfileRoute::kKernel:
            EXPECT_EQ(set.fit(k)[p], 0.0f);
            break;
        }
      }
      if (route == LammProfileRoute::kKernel) {
        ASSERT_EQ(kernels[k].size(), static_cast<std::size_t>(nLammGrid + 1)) << k;
        for (int i = 1; i <= nLammGrid; ++i)
          EXPECT_NEAR(kernels[k][i], Smooth(pLammRadius[i], scanTime[k]), 1e-12);
      }
    }
  }
}

// The targets name the scans the solution writes into: their times place the outputs and each
// scan's profile is f(r, t) at its time there, whatever the set loaded now holds.
TEST(EachIterationOutputGlobal, TheScansOfTheTargetsPlaceEachProfile) {
  ScanSet set({600, 1200}, 61, 6.0, 7.2, 241);
  // The loaded rows, with headers of their own at 910 and 1500 s.
  ScanSetArrays arrays = LoadedScanArrays();
  std::vector<ScanHeader> headers(arrays.headers, arrays.headers + 3);
  headers[1].dTime = 910;
  headers[2].dTime = 1500;
  arrays.headers = headers.data();
  LammGlobalOutputTargets targets;
  targets.route = LammProfileRoute::kScanRows;
  targets.scans = ScanSetView(arrays);
  SetLammGlobalOutputTargets(targets);
  LammRun().nCurrentComponent = 1;
  TestSolver solver{Smooth, 70};
  solver.Run();
  for (double t : {910.0, 1500.0})
    EXPECT_NE(std::find(solver.times.begin(), solver.times.end(), t), solver.times.end()) << t;
  EXPECT_EQ(std::find(solver.times.begin(), solver.times.end(), 600.0), solver.times.end());
  EXPECT_EQ(solver.times.back(), 1500.0);
  const double scanTime[3] = {0, 910, 1500};
  for (int k = 1; k <= 2; ++k)
    for (int p = 1; p <= set.points(); ++p)
      EXPECT_NEAR(set.species(k)[p], Smooth(set.radius()[p], scanTime[k]), 5e-5) << k << " " << p;
  // The view goes before the headers it shows.
  SetLammGlobalOutputTargets(LammGlobalOutputTargets());
}

// The radial resolution of absorbance optics averages each routed row; intensity data are not
// averaged.
TEST(EachIterationOutputGlobal, AveragesOverTheRadialResolution) {
  for (bool intensity : {false, true}) {
    ScanSet set({600, 1200}, 121, 6.0, 7.2, 121);
    bAbsorbanceData = 1;
    bIntensityData = intensity;
    bSimulateRadialResolution = 1;
    xRadialConvolutionRange = 0.05f;
    LammGlobalOutputTargets targets;
    targets.route = LammProfileRoute::kComponentGridRows;
    SetLammGlobalOutputTargets(targets);
    LammRun().nCurrentComponent = 1;
    TestSolver solver{Smooth, 100};
    solver.Run();
    for (int k = 1; k <= 2; ++k) {
      std::vector<float> expected(122);
      for (int p = 1; p <= 121; ++p) expected[p] = static_cast<float>(Smooth(set.radius()[p], 600.0 * k));
      if (!intensity) AverageOverRadialResolution(121, 0.05f, set.radius().data(), expected.data());
      for (int p = 1; p <= 121; ++p) EXPECT_NEAR(set.gridRow(1, k)[p], expected[p], 2e-6) << k << " " << p;
    }
  }
}

// With bKeepFinalProfile the solution runs on past the last scan, with no target time.
TEST(EachIterationOutputGlobal, KeepFinalProfileRunsOn) {
  ScanSet set({600, 1200}, 11, 6.0, 7.2, 51);
  bKeepFinalProfile = 1;
  TestSolver solver{Smooth, 100};
  solver.afterStep = [](int) {
    if (LammRun().xLammTime >= 2000) LammRun().bLammRunning = 0;
  };
  solver.Run();
  EXPECT_EQ(solver.times.back(), 2000.0);
  EXPECT_EQ(LammRun().xLammOutputTime, 1e8);
  EXPECT_EQ(LammRun().bLammTargetTime, 0);
  for (int p = 1; p <= 11; ++p) EXPECT_NEAR(set.species(2)[p], Smooth(set.radius()[p], 1200), 1e-4);
}

// Absorbance scanned at 2.43 cm/min from 6.0 to 7.2 cm: T = 29.63 s, tau = 0.2963 s.  Segment j
// takes the points below 6.0 + (j + 1) 0.012 cm at t_scan + j tau; the scan is output after the
// last segment only.
TEST(EachIterationOutputGlobal, ComposesAScanWhileTheScannerMoves) {
  ScanSet set({600}, 1000, 6.0, 7.2, 1000);  // no grid radius falls on a segment boundary
  bAbsorbanceData = 1;
  bSimulateTimeResolution = 1;
  xScannerSpeed = 2.43f;
  // The cell as stored (float radii: 7.2f - 6.0f = 1.1999998 cm).
  const double v = 2.43f / 60.0, T = (static_cast<double>(Bottom) - Meniscus) / v, tau = T / 100;
  EXPECT_NEAR(T, 29.63, 0.005);
  EXPECT_NEAR(tau, 0.2963, 0.00005);
  TestSolver solver{[](double, double t) { return t; }, 50};
  bool checkedFirst = false, checkedBeforeLast = false;
  solver.afterStep = [&](int) {
    // The hook of the step before has run: the state after the first segment.
    if (!checkedFirst && solver.times.size() >= 2 && solver.times[solver.times.size() - 2] == 600.0) {
      checkedFirst = true;
      for (int i = 1; i <= nLammGrid; ++i)
        EXPECT_EQ(pLammConcSaved[i], pLammRadius[i] < 6.012 ? 600.0 : 0.0) << i;
      EXPECT_NEAR(LammRun().xLammTargetTime, 600 + tau, 1e-9);
    }
    if (std::fabs(LammRun().xLammTime - (600 + 99 * tau)) < 1e-6) {
      checkedBeforeLast = true;
      for (int p = 1; p <= set.points(); ++p) EXPECT_EQ(set.fit(1)[p], 0.0f);
    }
  };
  solver.Run();
  EXPECT_TRUE(checkedFirst);
  EXPECT_TRUE(checkedBeforeLast);
  EXPECT_NEAR(solver.times.back(), 600 + 99 * tau, 1e-6);
  for (int p = 1; p <= set.points(); ++p) {
    const double r = set.radius()[p];
    const int j = std::min(99, static_cast<int>(std::floor((r - 6.0) / (tau * v))));
    EXPECT_NEAR(set.fit(1)[p], 600 + j * tau, 2e-4) << p;
  }
}

// The four status texts, only while a computation is busy.
TEST(EachIterationOutputGlobal, StatusTextsWhileComputing) {
  struct Case {
    bool computing, totalAmount;
    std::string time;
  };
  for (const Case& c : {Case{true, false, "t = 600 sec  "}, Case{true, true, "t = 600 sec (M=2.500000) "},
                        Case{false, false, ""}}) {
    ScanSet set({600}, 11, 6.0, 7.2, 21);
    RecordingView view;
    LammRun().pLammOwnerWindow = &view;
    bTrackTotalAmount = c.totalAmount;
    LammRun().xLammTotalAmount = 2.5;
    ComputingScope computing(c.computing);
    TestSolver solver{Smooth, 600};
    solver.Run();
    if (!c.computing) {
      EXPECT_TRUE(view.texts.empty());
      continue;
    }
    ASSERT_EQ(view.texts.size(), 4u);
    const char* dt = "dt = 600.000000 sec  ";
    const std::vector<RecordingView::Text> expected = {
        {10, 90, "#it = 1   "}, {10, 70, dt}, {10, 110, c.time}, {10, 130, ""}};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(view.texts[i].x, expected[i].x);
      EXPECT_EQ(view.texts[i].y, expected[i].y);
      EXPECT_EQ(view.texts[i].text, expected[i].text);
    }
    EXPECT_EQ(view.texts[3].y, 130);
    EXPECT_EQ(view.texts[3].text.rfind("ri=", 0), 0u);
  }
}

// A key pressed between two outputs is seen at the next output; the reacting system's flux table
// keeps the keyboard to itself.
TEST(EachIterationOutputGlobal, KeyStopsAtTheNextOutput) {
  for (bool fluxTable : {false, true}) {
    ScanSet set({600, 1200, 1800}, 11, 6.0, 7.2, 21);
    bABComplex = fluxTable;
    LammRun().bFluxTableOwnsKeys = fluxTable;
    platform::ClearPolledKeys();
    std::uint64_t key = 0;
    TestSolver solver{Smooth, 100};
    solver.afterStep = [&](int i) {
      if (i == 8) {  // t = 800, between the first and second scan
        key = platform::NotePolledKey('A', 'a');
        EXPECT_EQ(bStopRequest, 0);
      }
    };
    solver.Run();
    if (fluxTable) {
      EXPECT_TRUE(platform::IsPolledKeyPending(key));
      EXPECT_EQ(solver.times.back(), 1800.0);
      EXPECT_EQ(bStopRequest, 0);
    } else {
      EXPECT_FALSE(platform::IsPolledKeyPending(key));
      EXPECT_EQ(solver.times.back(), 1200.0);
      EXPECT_EQ(bStopRequest, 1);
      EXPECT_EQ(LammRun().bLammRunning, 0);
      // A stopped solution fills nothing in: the third scan keeps its empty row.
      for (int p = 1; p <= 11; ++p) EXPECT_EQ(set.fit(3)[p], 0.0f);
    }
    platform::ClearPolledKeys();
    bStopRequest = 0;
  }
}

// Live fit curves in the component's colour, drawn at once over the data plot; without a view or a
// plot nothing is drawn and the rows are the same.
TEST(EachIterationOutputGlobal, LiveFitCurvesInTheComponentColours) {
  struct Case {
    int component, red, green, blue;
  };
  int plotStandIn = 0;
  CWINPlot* plot = reinterpret_cast<CWINPlot*>(&plotStandIn);
  ComputingScope computing(true);
  std::vector<float> reference;
  for (const Case& c : {Case{1, 150, 0, 150}, Case{2, 0, 255, 0}, Case{3, 0, 0, 255}, Case{4, 0, 150, 150},
                        Case{5, 0, 0, 0}}) {
    for (int variant = 0; variant < 3; ++variant) {  // view with plot, view without plot, no view
      ScanSet set({1200, 600}, 21, 6.0, 7.2, 41);
      LammRun().nCurrentComponent = c.component;
      RecordingView view;
      if (variant == 0) view.SetPlot(plot);
      LammRun().pLammOwnerWindow = variant < 2 ? &view : nullptr;
      TestSolver solver{Smooth, 100};
      solver.Run();
      if (variant == 0) {
        ASSERT_EQ(view.curves.size(), 2u);
        const int order[2] = {2, 1};  // time order
        for (int i = 0; i < 2; ++i) {
          const auto& curve = view.curves[i];
          EXPECT_EQ(curve.red, c.red);
          EXPECT_EQ(curve.green, c.green);
          EXPECT_EQ(curve.blue, c.blue);
          ASSERT_EQ(curve.x.size(), 21u);
          EXPECT_EQ(curve.x[0], set.radius()[1]);
          for (int p = 1; p <= 21; ++p) EXPECT_EQ(curve.y[p - 1], set.fit(order[i])[p]);
        }
        reference = set.fit(1);
      } else {
        EXPECT_TRUE(view.curves.empty());
        EXPECT_EQ(set.fit(1), reference);
      }
    }
  }
}

// The shared early stop bounds the change still to come.  A profile relaxing as
// c_eq + (c0 - c_eq) exp(-t / tau) with tau = 5 h has a rate below 1e-6 /s after 20 h, when 1.8 %
// of the change is still to come; the stop waits until less than 1e-5 is.
TEST(GlobalEarlyStop, WaitsUntilTheDistanceLeftIsSmall) {
  const double tau = 5 * 3600.0, c0 = 1.0, ceq = 0.25;
  auto relax = [&](double, double t) { return ceq + (c0 - ceq) * std::exp(-t / tau); };
  std::vector<double> times;
  for (int h = 10; h <= 100; h += 10) times.push_back(h * 3600.0);
  ScanSet set(times, 11, 6.0, 7.2, 21);
  xLammStopThreshold = 1e-6;
  TestSolver solver{relax, 600};
  solver.Run();
  const double stop = solver.times.back();
  EXPECT_LT(stop, 100 * 3600.0);
  // Distance left at the stop: (c0 - ceq) exp(-t/tau); estimated from the rate within a few %.
  EXPECT_LT(relax(0, stop) - ceq, 1.1e-5);
  EXPECT_GT(relax(0, stop) - ceq, 2e-6);
  for (int k = 1; k <= 10; ++k) {
    const double t = times[k - 1];
    const double expected = t <= stop ? relax(0, t) : relax(0, stop);
    for (int p = 1; p <= 11; ++p) EXPECT_NEAR(set.fit(k)[p], expected, 1e-6) << k;
  }
}

// At equilibrium (no change at all) the solution ends after the eleventh quiet step of at least
// 30 s in a row; a shorter step starts the count again, and every scan after the stop holds the
// final profile.
TEST(GlobalEarlyStop, ElevenQuietStepsAndShortStepsResetTheCount) {
  struct Case {
    int shortEvery;  // every n-th step lasts 20 s (0: none)
    double stopTime;
  };
  for (const Case& c : {Case{0, 11 * 600.0}, Case{10, 12000.0}}) {
    ScanSet set({3000, 12000}, 11, 6.0, 7.2, 21);
    TestSolver solver{[](double r, double) { return r; }, 600};
    solver.stepLength = [&](int i) { return c.shortEvery && i % c.shortEvery == 0 ? 20.0 : 600.0; };
    solver.Run();
    EXPECT_DOUBLE_EQ(solver.times.back(), c.stopTime) << c.shortEvery;
    for (int k = 1; k <= 2; ++k)
      for (int p = 1; p <= 11; ++p) EXPECT_NEAR(set.fit(k)[p], set.radius()[p], 1e-5) << k << " " << p;
  }
}
