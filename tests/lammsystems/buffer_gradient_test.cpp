// The mismatched buffer's Lamm solution: the sides of each setting, the parameters' limits, the
// amount, the approach to sedimentation equilibrium, agreement with an independent fine finite-
// volume solution at the scan times, the sign of the sides, a zero pivot and a key.

#include "lammsystems/buffer_gradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lamm/cosolute_gradient.h"
#include "lamm/globals.h"
#include "lamm/lamm_engine_options.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "platform/core/interrupt.h"
#include "scandata/globals.h"
#include "tests/lammsystems/test_solver.h"
#include "tests/testkit/core.h"

using lammsystemstest::ScanSet;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct BufferState {
  BufferState() {
    keep.keep(bBufMeniscusDiff, xBufMeniscusDiff, xBufSignal, xBufSignalSign, xBufD, xBufMb, xBufS);
    keep.keep(xBufConcRatio, bBufRefDiffers, xBufRefD, xBufRefMb, xBufRefS, RT, LammRun().nLammError);
    xBufSignal = 30, xBufSignalSign = 1, xBufD = 86, xBufMb = 60, xBufS = 0.21;
    bBufMeniscusDiff = 0, xBufMeniscusDiff = 0.1, xBufConcRatio = 1, bBufRefDiffers = 0;
    xBufRefD = 200, xBufRefMb = 100, xBufRefS = 0.1;
    RT = 2.436002e10f;
    LammRun().nLammError = 0;
  }
  testkit::GlobalsRestorer keep;
};

// Scans at the given times at one speed.
struct Cell {
  Cell(std::vector<double> times, double rpm, double m = 6.0, double b = 7.2) : set(times, 50, m, b, 50) {
    for (int k = 1; k <= set.scans(); ++k) pScanHeaders[k].fRpm = static_cast<float>(rpm);
  }
  ScanSet set;
};

// Every profile handed out, per side and scan.
struct Recorder {
  struct Profile {
    std::vector<double> r, c;
  };
  std::map<int, Profile> sample, reference;
  std::vector<int> order;
  BufferProfileSink sink() {
    return [this](int scan, const double* r, const double* out, int n, bool ref) {
      Profile p{std::vector<double>(r + 1, r + n + 1), std::vector<double>(out + 1, out + n + 1)};
      (ref ? reference : sample)[scan] = p;
      order.push_back(scan);
    };
  }
};

double Interp(const Recorder::Profile& p, double x) {
  for (size_t i = 1; i < p.r.size(); ++i)
    if (x <= p.r[i]) return p.c[i - 1] + (x - p.r[i - 1]) / (p.r[i] - p.r[i - 1]) * (p.c[i] - p.c[i - 1]);
  return p.c.back();
}

// An independent solution of dc/dt = -(1/r) d/dr (r J), J = -D dc/dr + s w^2 r c, no flux at the
// ends: conservative finite volumes (cells of equal width), explicit Euler with a step far below
// the stability limit.  Returns the cell-centre radii and values at each requested time.
std::vector<std::vector<double>> FiniteVolume(double m, double b, double D, double s, double rpm, double c0,
                                              const std::vector<double>& times, int cells,
                                              std::vector<double>* centres) {
  const double h = (b - m) / cells, w2s = std::pow(rpm * 2 * kPi / 60, 2) * s * 1e-13;
  std::vector<double> c(cells, c0), flux(cells + 1, 0.0);
  centres->resize(cells);
  for (int i = 0; i < cells; ++i) (*centres)[i] = m + (i + 0.5) * h;
  const double dt = 0.2 * h * h / D;
  std::vector<std::vector<double>> out;
  double t = 0;
  for (double target : times) {
    while (t < target) {
      const double step = std::min(dt, target - t);
      for (int f = 1; f < cells; ++f) {
        const double rf = m + f * h;
        flux[f] = rf * (-D * (c[f] - c[f - 1]) / h + w2s * rf * 0.5 * (c[f] + c[f - 1]));
      }
      for (int i = 0; i < cells; ++i) c[i] -= step * (flux[i + 1] - flux[i]) / ((*centres)[i] * h);
      t += step;
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace

// The sides of each setting and the limits of the parameters.
TEST(BufferGradient, SidesAndParameterLimits) {
  BufferState state;
  Cell cell({1000}, 50000);
  struct Case {
    const char* name;
    std::function<void()> set;
    bool fitMAndS;
    std::function<void(const BufferSide&, const BufferSide&)> check;
  };
  const Case cases[] = {
      {"same buffer, no mismatch: only the sample side", [] {}, false,
       [](const BufferSide& s, const BufferSide& r) {
         EXPECT_EQ(s.signal, 30);
         EXPECT_EQ(r.signal, 0);
         EXPECT_DOUBLE_EQ(s.D, 86e-7);
         EXPECT_DOUBLE_EQ(s.meniscus, 6.0);
       }},
      {"mismatch with ratio 1: equal signals from m and m - 0.1", [] { bBufMeniscusDiff = 1; }, false,
       [](const BufferSide& s, const BufferSide& r) {
         EXPECT_EQ(s.signal, r.signal);
         EXPECT_NEAR(r.meniscus, 5.9, 1e-6);
         EXPECT_DOUBLE_EQ(r.D, s.D);
         EXPECT_DOUBLE_EQ(r.s, s.s);
       }},
      {"ratio 0 becomes 1e-6", [] { bBufMeniscusDiff = 1, xBufConcRatio = 0; }, false,
       [](const BufferSide&, const BufferSide& r) {
         EXPECT_EQ(xBufConcRatio, 1e-6);
         EXPECT_NEAR(r.signal, 30e6, 1);
       }},
      {"different reference buffer", [] { bBufRefDiffers = 1, xBufConcRatio = 2; }, false,
       [](const BufferSide&, const BufferSide& r) {
         EXPECT_EQ(r.signal, 15);
         EXPECT_DOUBLE_EQ(r.D, 200e-7);
         EXPECT_EQ(r.s, 0.1);
       }},
      {"D < 0 becomes 0.01", [] { xBufD = -5; }, false,
       [](const BufferSide& s, const BufferSide&) {
         EXPECT_EQ(xBufD, 0.01);
         EXPECT_DOUBLE_EQ(s.D, 1e-9);
       }},
      {"D > 1000 becomes 1000, Mb from s and D", [] { xBufD = 5000; }, false,
       [](const BufferSide&, const BufferSide&) {
         EXPECT_EQ(xBufD, 1000);
         // 1e-6 * 0.21 * 2.436e10 / 1000 = 5.1 g/mol, raised to 10.
         EXPECT_EQ(xBufMb, 10);
       }},
      {"Mb < 10 becomes 10 with M and s", [] { xBufMb = 0, xBufRefMb = 3; }, true,
       [](const BufferSide& s, const BufferSide&) {
         EXPECT_EQ(xBufMb, 10);
         EXPECT_EQ(xBufRefMb, 10);
         // D = |s| 1e-6 RT / Mb = 0.21e-6 * 2.436002e10 / 10 = 511.56 (1e-7 cm^2/s).
         EXPECT_NEAR(xBufD, 511.5604, 1e-3);
         EXPECT_NEAR(xBufRefD, 243.6002, 1e-3);
         EXPECT_NEAR(s.D, 511.5604e-7, 1e-10);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BufferState fresh;
    c.set();
    CompleteBufferParameters(c.fitMAndS);
    BufferSide sample, reference;
    BufferSides(&sample, &reference);
    c.check(sample, reference);
  }
}

// One side (m 6.0, b 7.2, 50 000 rpm, the default buffer): the amount is kept in every step, the
// profile at each scan time agrees with an independent converged solution, and the outputs come
// in time order, one per scan.
TEST(BufferGradient, OneSideAgreesWithIndependentSolution) {
  BufferState state;
  const std::vector<double> times = {3000, 600, 1800};  // file order differs from time order
  Cell cell(times, 50000);
  Recorder rec;
  ASSERT_EQ(SolveBufferLamm({6.0, 7.2, 86e-7, 0.21, 30}, false, rec.sink(), StoredLammOutputOptions()), 0);
  const BufferRunStats& stats = LastBufferRunStats();
  EXPECT_EQ(stats.outputs, 3);
  EXPECT_LT(stats.maxAmountChange, 1e-10);
  EXPECT_EQ(rec.order, (std::vector<int>{2, 3, 1}));
  EXPECT_DOUBLE_EQ(stats.endTime, 3000);

  std::vector<double> x;
  const auto fine = FiniteVolume(6.0, 7.2, 86e-7, 0.21, 50000, 30, {600, 1800, 3000}, 1200, &x);
  const int scanOfTime[] = {2, 3, 1};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const Recorder::Profile& p = rec.sample.at(scanOfTime[k]);
    double worst = 0;
    for (size_t i = 0; i < x.size(); ++i) worst = std::max(worst, std::fabs(Interp(p, x[i]) - fine[k][i]));
    // The step control takes a few long steps (a change of up to 100 % a step is accepted): the
    // worst point, at the bottom's pile-up at 600 s, lies 1.3e-3 of the loading off.
    EXPECT_LT(worst, 1.5e-3 * 30);
    EXPECT_GT(std::fabs(p.c.front() - 30), 0.3);
  }
}

// Long enough, the side reaches sedimentation equilibrium c ~ exp(Mb w^2 r^2 / (2 RT)) with the
// loaded amount.
TEST(BufferGradient, LongRunApproachesSedimentationEquilibrium) {
  BufferState state;
  Cell cell({2e5, 1e6, 2e6}, 50000);
  Recorder rec;
  ASSERT_EQ(SolveBufferLamm({6.0, 7.2, 86e-7, 0.21, 30}, false, rec.sink(), StoredLammOutputOptions()), 0);
  const double w2 = std::pow(50000 * 2 * kPi / 60, 2);
  const double Mb = 0.21e-13 * RT / 86e-7;  // g/mol from s/D = Mb/RT
  const double sigma = Mb * w2 / RT;
  // c(r) = A exp(sigma r^2 / 2), A from int r c dr = 30 (b^2 - m^2) / 2.
  const double A =
      30 * sigma * (7.2 * 7.2 - 36) / 2 / (std::exp(sigma * 7.2 * 7.2 / 2) - std::exp(sigma * 18));
  const Recorder::Profile& last = rec.sample.at(3);
  double worst = 0;
  for (size_t i = 0; i < last.r.size(); ++i)
    worst = std::max(worst, std::fabs(last.c[i] - A * std::exp(sigma * last.r[i] * last.r[i] / 2)));
  EXPECT_LT(worst, 1e-3 * 30);
  EXPECT_GT(last.c.back() / last.c.front(), 1.5);  // far from the loading
}

// The rotor option is the caller's: with it the rotor accelerates from rest at the first scan's
// rate and the scans are taken at their recorded times, without it full speed from the start and
// the analysis times.  The stored option decides nothing, and a ramp leaves the boundary behind
// the one at full speed.
TEST(BufferGradient, TheRotorOptionIsTheCallersWhateverTheStoredOne) {
  BufferState state;
  testkit::GlobalsRestorer keepRamp;
  keepRamp.keep(bRampOmega);
  Cell cell({900, 1800}, 50000);
  for (int k = 1; k <= 2; ++k) {
    pScanHeaders[k].dTimeCopy = pScanHeaders[k].dTime;
    pScanHeaders[k].dAccelRate = 200;  // rpm/s: 250 s to full speed
    pScanHeaders[k].dAccelTime = 250;
  }
  std::map<int, Recorder::Profile> byOption[2];
  for (const bool ramp : {false, true}) {
    for (const std::uint8_t stored : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "ramp " << ramp << ", stored " << int{stored});
      bRampOmega = stored;
      LammOutputOptions output;
      output.rampOmega = ramp;
      Recorder rec;
      ASSERT_EQ(SolveBufferLamm({6.0, 7.2, 86e-7, 0.21, 30}, false, rec.sink(), output), 0);
      EXPECT_EQ(bRampOmega, stored);
      ASSERT_EQ(rec.sample.size(), 2u);
      std::map<int, Recorder::Profile>& first = byOption[ramp];
      if (first.empty()) {
        first = rec.sample;
        continue;
      }
      for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(rec.sample.at(k).c, first.at(k).c) << "scan " << k;
      }
    }
  }
  // At the meniscus the buffer is depleted further at full speed.
  for (int k = 1; k <= 2; ++k)
    EXPECT_LT(byOption[0].at(k).c.front(), byOption[1].at(k).c.front() - 1e-3) << "scan " << k;
}

// The sides' signs: the reference side enters negatively, xBufSignalSign -1 flips both, and a
// meniscus mismatch of 0 with equal concentrations cancels everywhere.
TEST(BufferGradient, SidesCancelAndSignFlips) {
  for (double sign : {1.0, -1.0}) {
    SCOPED_TRACE(sign);
    BufferState state;
    Cell cell({600, 1800}, 50000);
    bBufMeniscusDiff = 1, xBufMeniscusDiff = 0, xBufSignalSign = sign;
    Recorder rec;
    ASSERT_EQ(SimulateBufferGradient(false, rec.sink(), StoredLammOutputOptions()), 0);
    ASSERT_EQ(rec.sample.size(), 2u);
    ASSERT_EQ(rec.reference.size(), 2u);
    for (int k = 1; k <= 2; ++k) {
      const auto& s = rec.sample.at(k);
      const auto& r = rec.reference.at(k);
      for (size_t i = 0; i < s.c.size(); ++i) EXPECT_EQ(s.c[i] + r.c[i], 0.0);
      EXPECT_GT(sign * s.c.front(), 0);
    }
  }
}

// A side whose grid has no width meets a zero pivot: the solver's messages, and the failure code.
TEST(BufferGradient, ZeroPivotIsReportedAfterTheRun) {
  BufferState state;
  Cell cell({600}, 50000);
  testkit::ScriptedDialogHost host;
  Recorder rec;
  EXPECT_EQ(SolveBufferLamm({7.2, 7.2, 86e-7, 0.21, 30}, false, rec.sink(), StoredLammOutputOptions()), 2);
  ASSERT_GE(host.asked().size(), 2u);
  EXPECT_EQ(host.asked().back().caption, "ERROR in simulation");
  EXPECT_EQ(host.asked().back().text, "singular tridiagonal matrix in buffer sedimentation!");
  EXPECT_NE(host.asked().front().text.find("Error 1 in tridag"), std::string::npos);
  EXPECT_EQ(LammRun().nLammError, 0);
}

// A key ends the run with the stop request set; no later scan is served.
TEST(BufferGradient, KeyEndsTheRun) {
  BufferState state;
  Cell cell({600, 1800}, 50000);
  Recorder rec;
  platform::NotePolledKey('A', 'a');
  EXPECT_EQ(SimulateBufferGradient(false, rec.sink(), StoredLammOutputOptions()), 0);
  EXPECT_TRUE(bStopRequest);
  EXPECT_TRUE(rec.order.empty());
  bStopRequest = 0;
}

namespace {

// A block source that fails at its n-th call (1: the sample side) and counts the calls.
int gBlockCalls = 0, gFailingCall = 1;
std::unique_ptr<CosoluteGradient> FailingBlock(int points, double meniscus, double bottom) {
  if (++gBlockCalls == gFailingCall) return nullptr;
  auto g = std::make_unique<CosoluteGradient>();
  return g->Setup(points, meniscus, bottom) == 0 ? std::move(g) : nullptr;
}

}  // namespace

// Memory that runs out for a side's arrays: the message, the failure code and nLammError (the
// evaluation fails), and nothing after it: no reference side after a failed sample side.
TEST(BufferGradient, ASideWithoutMemoryIsReportedAndEndsTheSimulation) {
  for (int failing : {1, 2}) {
    SCOPED_TRACE(failing == 1 ? "sample side" : "reference side");
    BufferState state;
    Cell cell({600, 1800}, 50000);
    bBufMeniscusDiff = 1;  // both sides to solve
    testkit::ScriptedDialogHost host;
    Recorder rec;
    gBlockCalls = 0, gFailingCall = failing;
    const BufferBlockSource previous = SetBufferBlockSource(FailingBlock);
    EXPECT_EQ(SimulateBufferGradient(false, rec.sink(), StoredLammOutputOptions()), 1);
    SetBufferBlockSource(previous);
    EXPECT_EQ(gBlockCalls, failing);
    EXPECT_EQ(LammRun().nLammError, 1);
    ASSERT_EQ(host.asked().size(), 1u);
    EXPECT_EQ(host.asked()[0].text, "not enough memory for the buffer sedimentation");
    EXPECT_TRUE(rec.reference.empty());
    EXPECT_EQ(rec.sample.size(), failing == 1 ? 0u : 2u);
  }
  // The default source is back: both sides are solved again.
  BufferState state;
  Cell cell({600}, 50000);
  bBufMeniscusDiff = 1;
  Recorder rec;
  EXPECT_EQ(SimulateBufferGradient(false, rec.sink(), StoredLammOutputOptions()), 0);
  EXPECT_EQ(rec.reference.size(), 1u);
}
