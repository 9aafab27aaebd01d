// The bound on the cost of one Lamm solution.  A molar mass near 0 makes D enormous: at D = 6e8
// cm^2/s (M = 1e-10 g/mol at 5 S) the step control of the static grid sits at its smallest step
// for ~1e9 steps.  Such a solution is refused after a bounded number of steps, with one message
// that names D; a sound species at the same settings is solved as before; and a stop request
// ends a solution at its next step, not at its next scan time.  Counts of steps bound the tests,
// not clocks; a watchdog fails the program if a solution outlasts a generous deadline anyway.

#include "lamm/run_guard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "lamm/lamm_ideal.h"
#include "platform/core/interrupt.h"
#include "tests/lamm/lamm_fixture.h"
#include "tests/testkit/scripted_dialog_host.h"

namespace {

using lammtest::Scans;

// Ends the program with a failure when the scope outlasts its deadline: a hang fails the suite
// instead of stalling it.
class Watchdog {
 public:
  Watchdog(const char* what, int seconds)
      : thread_([this, what, seconds] {
          std::unique_lock lock(mutex_);
          if (!done_cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
            std::fprintf(stderr, "FAILED: %s did not end within %d s\n", what, seconds);
            std::_Exit(1);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread thread_;
};

// 40 scans every 150 s from 600 s at 50000 rpm in a 6.0-7.2 cm column, fit limits 6.05-7.1 cm.
std::vector<double> VelocityTimes() {
  std::vector<double> t;
  for (int j = 0; j < 40; ++j) t.push_back(600 + 150.0 * j);
  return t;
}

class RunGuard : public ::testing::Test {
 protected:
  void SetUp() override { bStopRequest = 0; }
  void TearDown() override {
    bStopRequest = 0;
    platform::SetClock({});
    platform::ClearPolledKeys();
  }
  // One species in the column with the program's start options; shown: as outside a fit.
  int Solve(CLammIdeal& L, Scans& scans, double s, double D, bool shown = false) {
    lammtest::Load(L, scans, s, D, 6.0, 7.2, 1.0);
    if (shown) L.CLbInFit = L.CLbInDistributionSimplex = false;
    L.LoadSpeciesAndGeometry(s, D, 6.0, 7.2, 1.0, 6.05f, 7.1f);
    const Watchdog watchdog("a Lamm solution", 120);
    return L.Solve();
  }
  testkit::ScriptedDialogHost host;
};

TEST_F(RunGuard, ADiffusionFarBeyondWhatTheGridResolvesIsRefusedNamingD) {
  // D of 5 S at M = 1e-10 g/mol (the old stand-in for a mass at or below 0), and a D 600 times
  // smaller that hangs as well.  The refusal comes after at most two pace windows past the first.
  for (const double D : {6.3e8, 1e6}) {
    Scans scans(VelocityTimes(), 50000, 0, 301, 5.95, 7.2);
    CLammIdeal L;
    L.CLbInWorkerThread = true;
    const int before = host.countContaining("diffusion coefficient D =");
    EXPECT_EQ(Solve(L, scans, 5, D, true), 7) << D;
    EXPECT_LE(L.CLnSteps, 3 * LammRunGuard::kPaceWindow) << D;
    EXPECT_EQ(host.countContaining("diffusion coefficient D ="), before + 1) << D;
    EXPECT_NE(LastLammRefusal().find("solution refused"), std::string::npos);
  }
}

TEST_F(RunGuard, SoundSpeciesAtTheSameSettingsAreSolved) {
  // 5 S with the D of 150 kDa, and with the D of the smallest mass a model simulates (1 g/mol):
  // solved, and well inside the cap (a few hundred steps at most).
  for (const double D : {3.9e-7, 0.045}) {
    Scans scans(VelocityTimes(), 50000, 0, 301, 5.95, 7.2);
    CLammIdeal L;
    L.CLbInWorkerThread = true;
    EXPECT_EQ(Solve(L, scans, 5, D), 0) << D;
    EXPECT_FALSE(L.CLbStepLimitReached);
    EXPECT_LT(L.CLnSteps, 5000) << D;
  }
  EXPECT_EQ(host.countContaining("solution refused"), 0);
}

TEST_F(RunGuard, AStopRequestEndsTheSolutionAtItsNextStepNotAtItsScan) {
  // One scan 20000 s into the run: the old poll at scan times would first look then.
  Scans scans({20000}, 50000, 0, 301, 5.95, 7.2);
  CLammIdeal L;
  L.CLbInWorkerThread = true;  // a worker reads the request only
  bStopRequest = 1;
  EXPECT_EQ(Solve(L, scans, 4, 6e-7), 0);
  EXPECT_TRUE(L.CLbInterrupted);
  EXPECT_EQ(L.CLnSteps, 1);
  EXPECT_EQ(bStopRequest, 1);                                                 // the caller sees the stop
  for (int i = 1; i <= scans.points; ++i) EXPECT_EQ(scans.rows[1][i], 0.0f);  // the scan never reached
}

TEST_F(RunGuard, OnTheGuiThreadAKeyIsTakenWithinOnePollInterval) {
  // A clock that moves 50 ms per reading: the guard polls every 200 ms of it, so a key waiting
  // from the start ends the run within a few steps.
  double now = 0;
  platform::SetClock([&now] { return now += 50; });
  platform::NotePolledKey(' ', ' ');
  Scans scans({20000}, 50000, 0, 301, 5.95, 7.2);
  CLammIdeal L;
  L.CLbInWorkerThread = false;
  EXPECT_EQ(Solve(L, scans, 4, 6e-7), 0);
  EXPECT_TRUE(L.CLbInterrupted);
  EXPECT_LE(L.CLnSteps, 8);
  EXPECT_EQ(bStopRequest, 1);
}

TEST_F(RunGuard, ShortStepsReadTheClockSeldomAndAKeyIsStillTakenAfterOneInterval) {
  // Steps of a microsecond (the clock moves 1e-3 ms per reading): far fewer readings than steps,
  // and no poll of the keys before 200 ms have passed.  Then steps of 100 ms: within the widest
  // stride of readings and two intervals, the key waiting since the start ends the run.
  double now = 0, perReading = 1e-3;
  long readings = 0;
  platform::SetClock([&] {
    ++readings;
    return now += perReading;
  });
  platform::NotePolledKey(' ', ' ');
  LammRunGuard guard(true);
  const long fastSteps = 20000;
  long step = 1;
  for (; step <= fastSteps; ++step)
    ASSERT_EQ(guard.AfterStep(step, static_cast<double>(step), 1e6), LammRunGuard::Verdict::kGo) << step;
  EXPECT_LE(readings, fastSteps / 16);
  EXPECT_GE(readings, fastSteps / (2 * LammRunGuard::kMaxReadStride));
  perReading = 100;
  long slowSteps = 0;
  for (; guard.AfterStep(step, static_cast<double>(step), 1e6) == LammRunGuard::Verdict::kGo; ++step)
    ASSERT_LT(++slowSteps, 1000);
  ASSERT_LT(++slowSteps, 1000);
  EXPECT_LE(slowSteps, LammRunGuard::kMaxReadStride + 4);
  EXPECT_EQ(bStopRequest, 1);
}

TEST(RunGuardPace, ProjectsTheStepsOfTheRestOfTheRun) {
  // Steps of 1e-3 s toward 1000 s: a million more steps at the pace of the first window; the cap
  // (2e6) is not reached.  At 1e-4 s the projection is 1e7 steps: refused at the window's end.
  auto run = [](double dt, double end) {
    LammRunGuard g;
    long step = 0;
    for (; step <= 3 * LammRunGuard::kPaceWindow; ++step)
      if (g.AfterStep(step, step * dt, end) != LammRunGuard::Verdict::kGo) break;
    return step;
  };
  EXPECT_GT(run(1e-3, 1000), 3 * LammRunGuard::kPaceWindow);
  EXPECT_EQ(run(1e-4, 1000), LammRunGuard::kPaceWindow);
  // A run toward equilibrium has no end time: only the total cap holds.
  EXPECT_GT(run(1e-9, 1e8), 3 * LammRunGuard::kPaceWindow);
  LammRunGuard g;
  EXPECT_EQ(g.AfterStep(LammRunGuard::kHardStepCap, 1, 1e8), LammRunGuard::Verdict::kTooManySteps);
}

}  // namespace
