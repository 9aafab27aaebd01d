// The time-dependent s and M analysis: the sets it fits (by time-order position), the times it
// records, the initial-data scan of each set, the files it writes and the state it leaves.  The
// fits themselves are recorded, so that the sets and their bookkeeping are seen exactly.

#include "distrib/time_dependent_sm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "distrib/globals.h"
#include "fit/engine_entries.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "scandata/globals.h"
#include "scandata/initial_data.h"
#include "tests/distrib/distrib_fixture.h"

namespace {

// One recorded call of the discrete fit.
struct FitCall {
  int first, last;
  bool subset, saving;
  float startM;        // entry 1 as the call found it
  double initialTime;  // the initial-data scan's time (-1: none)
  bool initialIsFirst;
};

class TimeDependentSM : public distribtest::DistribTest {
 protected:
  void SetUp() override {
    DistribTest::SetUp();
    saved_ = pfnFitDiscreteModel;
    pfnFitDiscreteModel = [this] {
      const bool second = !calls.empty() && calls.back().first == FitRun().nSubsetFirstScan &&
                          calls.back().last == FitRun().nSubsetLastScan && calls.size() % 2 == 1;
      calls.push_back({FitRun().nSubsetFirstScan, FitRun().nSubsetLastScan, FitRun().bScanSubsetFit != 0,
                       bSaveBestParamsDuringFit != 0, pFitParams[1],
                       nInitScanPoints > 0 ? InitScanHeader.dTime : -1.0, bInitialScanLoaded != 0});
      // A result that names its set and which of the two fits left it.
      pFitParams[1] = static_cast<float>(100 * FitRun().nSubsetFirstScan + FitRun().nSubsetLastScan) +
                      (second ? 0.5f : 0.25f);
      pFitParams[5] = static_cast<float>(FitRun().nSubsetFirstScan) +
                      0.01f * static_cast<float>(FitRun().nSubsetLastScan);
    };
    std::snprintf(szDataDir, sizeof szDataDir, "%s", folder.str().c_str());  // ends in a separator
    xFitTolerance = 0.01f;
    bSaveBestParamsDuringFit = 1;
    bExperimentalInitialDistribution = 1;
  }
  void TearDown() override {
    pfnFitDiscreteModel = saved_;
    FreeInitialData();
    FreeTimeDepSeries();
    bInitialScanLoaded = 0;
    bExperimentalInitialDistribution = 0;
    szDataDir[0] = '\0';
    DistribTest::TearDown();
  }
  // n scans every 300 s from 300 s, in the given file order of their time-order positions.
  void Install(int n, std::vector<int> fileOrder = {}) {
    synthetic::Settings st;
    st.times = synthetic::EvenTimes(300, 300, n);
    st.radii = synthetic::EvenRadii(6.05f, 7.15f, 60);
    st.species = {{4.0, 6e-7, 0.5}};
    st.optics = 'R';
    std::vector<synthetic::Scan> scans = synthetic::MakeScans(st);
    ASSERT_EQ(static_cast<int>(scans.size()), n);
    if (!fileOrder.empty()) {
      std::vector<synthetic::Scan> shuffled;
      for (int k : fileOrder) shuffled.push_back(scans[static_cast<std::size_t>(k - 1)]);
      scans = std::move(shuffled);
    }
    ASSERT_EQ(synthetic::InstallScans(scans, st), 0);
    CopyParamsToFitVector();
  }
  // The "%e %e" lines of a written file.
  std::vector<std::pair<double, double>> Read(const std::string& name) {
    std::vector<std::pair<double, double>> rows;
    std::ifstream in(folder.file(name));
    double x, y;
    while (in >> x >> y) rows.emplace_back(x, y);
    return rows;
  }

  std::vector<FitCall> calls;
  std::function<void()> saved_;
};

struct ModeCase {
  const char* name;
  bool increasing;
  int m;
  std::vector<int> fileOrder;             // empty: in time order
  std::vector<std::pair<int, int>> sets;  // positions, each fitted twice
  std::vector<double> times;              // s, one per set
  std::vector<double> initialTimes;       // the initial-data scan of each set (s)
  const char *mFile, *sFile;
};

// Ten scans at 300, 600, ..., 3000 s.
TEST_F(TimeDependentSM, SetsTimesInitialScansAndFilesFollowTheTimeOrder) {
  const std::vector<double> loaded(9, -1.0);
  const ModeCase cases[] = {
      {"increasing sets",
       true,
       4,
       {},
       {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {1, 9}, {1, 10}},
       {600, 900, 1200, 1500, 1800, 2100, 2400, 2700, 3000},
       loaded,
       "MW(t).dat",
       "S(t).dat"},
      {"moving sets of 4",
       false,
       4,
       {},
       {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 6}, {3, 7}, {4, 8}, {5, 9}, {6, 10}},
       {450, 600, 750, 900, 1200, 1500, 1800, 2100, 2400},
       {300, 300, 300, 300, 600, 900, 1200, 1500, 1800},
       "MWdcdt.dat",
       "Sdcdt.dat"},
      {"moving sets of 4, loaded out of time order",
       false,
       4,
       {7, 3, 10, 1, 5, 2, 9, 4, 8, 6},
       {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 6}, {3, 7}, {4, 8}, {5, 9}, {6, 10}},
       {450, 600, 750, 900, 1200, 1500, 1800, 2100, 2400},
       {300, 300, 300, 300, 600, 900, 1200, 1500, 1800},
       "MWdcdt.dat",
       "Sdcdt.dat"},
      {"moving sets of 10: growing sets only",
       false,
       10,
       {},
       {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {1, 9}, {1, 10}},
       {450, 600, 750, 900, 1050, 1200, 1350, 1500, 1650},
       {300, 300, 300, 300, 300, 300, 300, 300, 300},
       "MWdcdt.dat",
       "Sdcdt.dat"},
      {"moving sets of 12: growing sets only",
       false,
       12,
       {},
       {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {1, 9}, {1, 10}},
       {450, 600, 750, 900, 1050, 1200, 1350, 1500, 1650},
       {300, 300, 300, 300, 300, 300, 300, 300, 300},
       "MWdcdt.dat",
       "Sdcdt.dat"},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Install(10, c.fileOrder);
    calls.clear();
    std::remove(folder.file(c.mFile).c_str());
    std::remove(folder.file(c.sFile).c_str());
    nScansPerTimeSet = c.m;
    const float startM = pFitParams[1], startS = pFitParams[5];
    const std::vector<float> vector(pFitParams + 1, pFitParams + 35);
    const int earliest = pnScanOrder[1];
    const std::vector<float> signal(ppScanSignal[earliest] + 1,
                                    ppScanSignal[earliest] + pnScanPoints[earliest] + 1);
    ASSERT_TRUE(c.increasing ? FitTimeDepIncreasingSets() : FitTimeDepMovingSets());

    ASSERT_EQ(calls.size(), 2 * c.sets.size());
    for (std::size_t i = 0; i < c.sets.size(); ++i) {
      for (int twice = 0; twice < 2; ++twice) {
        const FitCall& f = calls[2 * i + static_cast<std::size_t>(twice)];
        EXPECT_EQ(std::make_pair(f.first, f.last), c.sets[i]) << "set " << i + 1;
        EXPECT_TRUE(f.subset && !f.saving) << "set " << i + 1;
        if (twice == 0) {
          EXPECT_EQ(f.startM, startM) << "set " << i + 1 << " starts from the saved vector";
        }
        if (!c.increasing) {
          EXPECT_DOUBLE_EQ(f.initialTime, c.initialTimes[i]) << "set " << i + 1;
          // The growing sets start from the set's first scan as such; the moving ones clear the flag.
          EXPECT_EQ(f.initialIsFirst, static_cast<int>(i) < std::min(c.m, 10) - 1) << "set " << i + 1;
        } else {
          EXPECT_EQ(f.initialTime, -1.0) << "the initial-data scan stays as loaded (none)";
        }
      }
    }
    // The series hold each set's time and the second fit's M and s; the files read back the same.
    const auto mw = Read(c.mFile), sw = Read(c.sFile);
    ASSERT_EQ(mw.size(), c.sets.size());
    ASSERT_EQ(sw.size(), c.sets.size());
    for (std::size_t i = 0; i < c.sets.size(); ++i) {
      const double m = 100 * c.sets[i].first + c.sets[i].second + 0.5;
      const double s = c.sets[i].first + 0.01 * c.sets[i].second;
      EXPECT_NEAR(mw[i].first, c.times[i], 1e-6 * c.times[i]) << "set " << i + 1;
      EXPECT_NEAR(mw[i].second, m, 1e-6 * m) << "set " << i + 1;
      EXPECT_NEAR(sw[i].first, c.times[i], 1e-6 * c.times[i]) << "set " << i + 1;
      EXPECT_NEAR(sw[i].second, s, 1e-5 * s) << "set " << i + 1;
    }
    // The state left: the model as before, the whole set fitted again, saving on, tolerance 0.001,
    // the earliest scan the initial-data scan with its own signal as its fit.
    EXPECT_EQ(std::vector<float>(pFitParams + 1, pFitParams + 35), vector);
    EXPECT_EQ(pFitParams[5], startS);
    EXPECT_EQ(FitRun().bScanSubsetFit, 0);
    EXPECT_EQ(bSaveBestParamsDuringFit, 1);
    EXPECT_FLOAT_EQ(xFitTolerance, 0.001f);
    EXPECT_EQ(bIncreasingSets, c.increasing ? 1 : 0);
    EXPECT_EQ(bInitialScanLoaded, 1);
    EXPECT_DOUBLE_EQ(InitScanHeader.dTime, 300.0);
    ASSERT_EQ(nInitScanPoints, static_cast<int>(signal.size()));
    EXPECT_EQ(std::vector<float>(pInitScanSignal + 1, pInitScanSignal + nInitScanPoints + 1), signal);
    EXPECT_EQ(std::vector<float>(ppScanFit[earliest] + 1, ppScanFit[earliest] + nInitScanPoints + 1), signal);
    EXPECT_EQ(std::vector<float>(ppScanSignal[earliest] + 1, ppScanSignal[earliest] + nInitScanPoints + 1),
              signal)
        << "the loaded data are only read";
    FreeInitialData();
    bInitialScanLoaded = 0;
    xFitTolerance = 0.01f;
  }
}

// Fewer than two scans give no series: refused with a message, nothing fitted or written.
TEST_F(TimeDependentSM, FewerThanTwoScansAreRefused) {
  for (int n : {0, 1}) {
    SCOPED_TRACE(n);
    if (n > 0) Install(n);
    host.clear();
    calls.clear();
    EXPECT_FALSE(FitTimeDepIncreasingSets());
    EXPECT_FALSE(FitTimeDepMovingSets());
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(host.asked().size(), 2u);
    EXPECT_EQ(host.asked()[0].caption, "time dependence analysis");
    EXPECT_EQ(host.asked()[0].text, "the time dependence analysis needs at least two scans");
    EXPECT_FALSE(std::ifstream(folder.file("MW(t).dat")).good());
    EXPECT_FALSE(std::ifstream(folder.file("MWdcdt.dat")).good());
    EXPECT_EQ(FitRun().bScanSubsetFit, 0);
  }
}

// A moving set needs at least one scan beside its initial scan.
TEST_F(TimeDependentSM, MovingSetsOfNoScansAreRefused) {
  Install(5);
  for (int m : {0, -3}) {
    SCOPED_TRACE(m);
    host.clear();
    calls.clear();
    nScansPerTimeSet = m;
    EXPECT_FALSE(FitTimeDepMovingSets());
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(host.asked().size(), 1u);
    EXPECT_EQ(host.asked()[0].text, "the number of scans per set must be at least 1");
    EXPECT_EQ(FitRun().bScanSubsetFit, 0);
  }
  nScansPerTimeSet = 4;
}

}  // namespace
