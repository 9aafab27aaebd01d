// Lamm solutions of species lists on worker threads: the sharing of species among workers, results
// identical to solving the species one by one, failures and the stop request.

#include "lamm/lamm_threads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <vector>

#include "lamm/globals.h"
#include "lamm/lamm_ideal.h"
#include "platform/core/gui_thread.h"
#include "platform/core/interrupt.h"
#include "tests/lamm/lamm_fixture.h"
#include "tests/testkit/core.h"
#include "tests/testkit/scripted_dialog_host.h"

namespace {

using lammtest::Scans;

// A species list with its own output rows per species.
struct SpeciesList {
  SpeciesList(int n, const Scans& scans) : n(n), s(n + 1), D(n + 1), rows(n + 1), outputs(n + 1) {
    for (int i = 1; i <= n; ++i) {
      s[i] = 0.5 + 14.5 * (i - 1) / std::max(1, n - 1);
      D[i] = 4e-7 + 2e-8 * i;
      rows[i].assign(scans.n + 1, std::vector<float>(scans.points + 1, 0.0f));
      ptrs.emplace_back(scans.n + 1, nullptr);
      for (int j = 1; j <= scans.n; ++j) ptrs.back()[j] = rows[i][j].data();
    }
    for (int i = 1; i <= n; ++i) outputs[i] = ptrs[i - 1].data();
  }
  bool Solved(int i) const {
    for (const auto& row : rows[i])
      for (float v : row)
        if (v != 0) return true;
    return false;
  }
  int n;
  std::vector<double> s, D;
  std::vector<std::vector<std::vector<float>>> rows;
  std::vector<std::vector<float*>> ptrs;
  std::vector<float**> outputs;
};

class LammThreads : public ::testing::Test {
 protected:
  // The hand-off from the workers runs through the platform's own queue, as in any program
  // without a window (this test program has no Qt application).
  void SetUp() override {
    bStopRequest = 0;
    platform::ClearPolledKeys();
    savedThreads = nLammThreads;
  }
  void TearDown() override {
    nLammThreads = savedThreads;
    bDebugLammThreads = 0;
    bStopRequest = 0;
    platform::DrainPosted();
  }
  // The template: constant speed, static grid of 200 points.
  void LoadTemplate(CLammIdeal& tmpl, Scans& scans) {
    lammtest::Options o = lammtest::FixedGrid(false, 200);
    o.CLbRampOmega = false;
    lammtest::Load(tmpl, scans, 1, 5e-7, 6.0, 7.2, 1.0, o);
  }
  int savedThreads = 2;
  testkit::ScriptedDialogHost host;
};

// Which worker solved which species, from the workers' logs.
std::set<int> SolvedBy(const testkit::TempFolder& folder, int worker) {
  const std::string log = testkit::ReadFile(folder.file("temp/MTdebug_t" + std::to_string(worker) + ".txt"));
  std::set<int> species;
  const std::string tag = "Lamm equation #";
  for (std::size_t at = log.find(tag); at != std::string::npos; at = log.find(tag, at + 1))
    species.insert(std::stoi(log.substr(at + tag.size())));
  return species;
}

TEST_F(LammThreads, EverySpeciesSolvedOnceByOneWorkerAndAsItsSerialSolution) {
  testkit::TempFolder folder(true);
  std::filesystem::create_directories(folder.path() / "temp");
  bDebugLammThreads = 1;
  nLammThreads = 2;
  Scans scans({600, 1800, 3600}, 50000, 0, 120, 6.0, 7.2);
  CLammIdeal tmpl;
  LoadTemplate(tmpl, scans);
  SpeciesList list(5, scans);
  ASSERT_EQ(CLRunMTList(&tmpl, 5, list.s.data(), list.D.data(), nullptr, list.outputs.data(),
                        scans.radius.data(), scans.points, nullptr, nullptr),
            0);

  // The workers take species from a shared counter: which worker takes which depends on their
  // speed, but together they take each species exactly once.
  const std::set<int> first = SolvedBy(folder, 1), second = SolvedBy(folder, 2);
  std::set<int> all = first;
  all.insert(second.begin(), second.end());
  EXPECT_EQ(all, (std::set<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(first.size() + second.size(), 5u);

  // Each species solved alone, in the same way, gives the same bits.
  for (int i = 1; i <= 5; ++i) {
    Scans alone({600, 1800, 3600}, 50000, 0, 120, 6.0, 7.2);
    CLammIdeal L;
    L.CopySettings(tmpl);
    L.CLnSpecies = i;
    L.LoadSpeciesJob(list.s[i], list.D[i], alone.rowPtr.data(), alone.radius.data(), alone.points, nullptr,
                     nullptr);
    L.LoadSolvent(tmpl.CLxTemperature, tmpl.CLxVbar, tmpl.CLxDensity, tmpl.CLxViscosity);
    ASSERT_EQ(L.Solve(), 0);
    for (int j = 1; j <= scans.n; ++j)
      for (int k = 1; k <= scans.points; ++k)
        ASSERT_EQ(list.rows[i][j][k], alone.rows[j][k]) << i << " " << j;
  }
}

TEST_F(LammThreads, AtLeastOneWorkerAndMoreWorkersThanSpecies) {
  Scans scans({900}, 50000, 0, 60, 6.0, 7.2);
  CLammIdeal tmpl;
  LoadTemplate(tmpl, scans);
  for (int threads : {0, 4}) {
    nLammThreads = threads;
    SpeciesList list(3, scans);
    ASSERT_EQ(CLRunMTList(&tmpl, 3, list.s.data(), list.D.data(), nullptr, list.outputs.data(),
                          scans.radius.data(), scans.points, nullptr, nullptr),
              0);
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(list.Solved(i)) << threads << " threads, species " << i;
  }
}

// The value form takes its worker count from the list, whatever the stored count holds, and leaves
// that count as it was: each worker that exists writes its log, so the logs name the workers, and
// the species come out as their serial solutions whoever solved them.
TEST_F(LammThreads, TheListsWorkerCountIsTheValuesNotTheStoredOne) {
  const struct { int stored, value; } cases[] = {{3, 1}, {1, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " workers in the list, " + std::to_string(c.stored) + " stored");
    testkit::TempFolder folder(true);
    std::filesystem::create_directories(folder.path() / "temp");
    bDebugLammThreads = 1;
    nLammThreads = c.stored;
    Scans scans({900}, 50000, 0, 60, 6.0, 7.2);
    CLammIdeal tmpl;
    LoadTemplate(tmpl, scans);
    SpeciesList species(4, scans);
    LammJobList list = LammJobListOf(4, species.s.data(), species.D.data(), nullptr, species.outputs.data(),
                                     scans.radius.data(), scans.points);
    list.threads = c.value;
    ASSERT_EQ(CLRunMTList(&tmpl, list), 0);
    EXPECT_EQ(nLammThreads, c.stored);
    for (int w = 1; w <= 3; ++w)
      EXPECT_EQ(std::filesystem::exists(folder.file("temp/MTdebug_t" + std::to_string(w) + ".txt")),
                w <= c.value)
          << "worker " << w;
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(species.Solved(i)) << "species " << i;
  }
}

TEST_F(LammThreads, FailingSpeciesIsReportedAfterTheJoin) {
  nLammThreads = 2;
  Scans scans({900}, 50000, 0, 60, 6.0, 7.2);
  CLammIdeal tmpl;
  LoadTemplate(tmpl, scans);
  SpeciesList list(4, scans);
  list.s[1] = std::numeric_limits<double>::quiet_NaN();  // the first species taken cannot be solved
  EXPECT_EQ(CLRunMTList(&tmpl, 4, list.s.data(), list.D.data(), nullptr, list.outputs.data(),
                        scans.radius.data(), scans.points, nullptr, nullptr),
            3);
  platform::DrainPosted();
  EXPECT_EQ(host.countContaining("error #3 in simulation #1"), 1);
  EXPECT_EQ(bStopRequest.load(), 1);
  for (int j = 1; j <= scans.n; ++j)
    for (int k = 1; k <= scans.points; ++k) EXPECT_FALSE(std::isnan(list.rows[1][j][k]));
}

// A key pressed before the list starts is taken by the key test that follows the first worker's
// start, so the stop request is raised before the second worker starts: that worker takes no
// species, and the first stops taking them.  How many species the first worker began before the
// key test is a matter of scheduling and is not tested; they are the first ones of the list,
// since species are taken in their order.
TEST_F(LammThreads, KeyTakenAfterTheFirstStartStopsTheNextWorkerBeforeItsFirstSpecies) {
  testkit::TempFolder folder(true);
  std::filesystem::create_directories(folder.path() / "temp");
  bDebugLammThreads = 1;
  nLammThreads = 2;
  Scans scans({600, 1800, 3600}, 50000, 0, 60, 6.0, 7.2);
  CLammIdeal tmpl;
  LoadTemplate(tmpl, scans);
  SpeciesList list(200, scans);
  platform::NotePolledKey('A', 'a');
  EXPECT_EQ(CLRunMTList(&tmpl, 200, list.s.data(), list.D.data(), nullptr, list.outputs.data(),
                        scans.radius.data(), scans.points, nullptr, nullptr),
            0);
  EXPECT_EQ(bStopRequest.load(), 1);
  EXPECT_TRUE(SolvedBy(folder, 2).empty());
  int taken = 0;
  while (taken < 200 && list.Solved(taken + 1)) ++taken;
  EXPECT_LT(taken, 200);
  for (int i = taken + 1; i <= 200; ++i) EXPECT_FALSE(list.Solved(i)) << "species " << i;
}

// Species of very different cost (slow ones sediment through the whole run, fast ones leave the
// cell in the first scans) on 1, 3 and 8 workers: every species' rows are the same bits whichever
// worker took it and however many there were.
TEST_F(LammThreads, TheSameBitsOnOneThreeAndEightWorkers) {
  Scans scans({600, 1800, 3600}, 50000, 0, 60, 6.0, 7.2);
  CLammIdeal tmpl;
  LoadTemplate(tmpl, scans);
  std::vector<std::vector<std::vector<float>>> reference;
  for (int threads : {1, 3, 8}) {
    SCOPED_TRACE(threads);
    nLammThreads = threads;
    SpeciesList list(17, scans);
    for (int i = 1; i <= 17; ++i) list.s[i] = (i % 3 == 0) ? 0.3 * i : 2.0 * i;
    ASSERT_EQ(CLRunMTList(&tmpl, 17, list.s.data(), list.D.data(), nullptr, list.outputs.data(),
                          scans.radius.data(), scans.points, nullptr, nullptr),
              0);
    for (int i = 1; i <= 17; ++i) ASSERT_TRUE(list.Solved(i)) << i;
    if (reference.empty()) {
      reference = list.rows;
      continue;
    }
    for (int i = 1; i <= 17; ++i)
      for (int j = 1; j <= scans.n; ++j)
        ASSERT_EQ(std::memcmp(list.rows[i][j].data(), reference[i][j].data(),
                              list.rows[i][j].size() * sizeof(float)),
                  0)
            << "species " << i << " scan " << j;
  }
}

TEST_F(LammThreads, InitialProfilesAndUniformVbar) {
  nLammThreads = 2;
  Scans scans({600}, 50000, 0, 60, 6.0, 7.2);
  CLammIdeal tmpl;
  LoadTemplate(tmpl, scans);
  SpeciesList list(3, scans);
  std::vector<float> radii(11);
  std::vector<std::vector<float>> values(4, std::vector<float>(11, 0.0f));
  std::vector<float*> profiles(4, nullptr);
  for (int i = 1; i <= 10; ++i) radii[i] = 5.9f + 0.15f * (i - 1);
  for (int k = 1; k <= 3; ++k) {
    std::fill(values[k].begin() + 1, values[k].end(), k == 2 ? 0.0f : 2.0f);
    profiles[k] = values[k].data();
  }
  ASSERT_EQ(CLRunMTListWithProfilesUniformVbar(&tmpl, 3, list.s.data(), list.D.data(), 0.73f,
                                               list.outputs.data(), scans.radius.data(), scans.points,
                                               nullptr, nullptr, 10, radii.data(), profiles.data()),
            0);
  EXPECT_FALSE(list.Solved(2));  // loaded with nothing
  EXPECT_GT(list.rows[1][1][40], 1.5f);
  EXPECT_GT(list.rows[3][1][40], 1.5f);
}

// What the solutions show goes to the view on the GUI thread, from the main thread and from
// workers alike.
class RecordingView final : public LammLiveView {
 public:
  void DrawStatusText(int x, int y, const std::string& text) override {
    EXPECT_TRUE(platform::IsGuiThread());
    texts.push_back(text);
    positions.emplace_back(x, y);
  }
  void PlayLiveCurve(CWINPlot* plot, const std::vector<float>& x, const std::vector<float>& y, int red,
                     int green, int blue) override {
    EXPECT_TRUE(platform::IsGuiThread());
    EXPECT_EQ(x.size(), y.size());
    colours.push_back(red * 65536 + green * 256 + blue);
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const auto& t : texts) n += t.rfind(prefix, 0) == 0;
    return n;
  }
  std::vector<std::string> texts;
  std::vector<std::pair<int, int>> positions;
  std::vector<int> colours;
};

// Live output to the view and its plot, outside any fit.
LammOutputTargets LiveTargets(Scans& scans, RecordingView& view, CWINPlot* plot) {
  LammOutputTargets t = lammtest::Targets(scans);
  t.CLpWindow = &view;
  t.CLpLivePlot = plot;
  t.CLbLiveOutput = true;
  t.CLbInFit = t.CLbInDistributionSimplex = false;
  return t;
}

TEST_F(LammThreads, LiveOutputReachesTheViewOnTheGuiThread) {
  Scans scans({600, 1200}, 50000, 0, 60, 6.0, 7.2);
  RecordingView view;
  int plotStandIn = 0;
  CWINPlot* plot = reinterpret_cast<CWINPlot*>(&plotStandIn);
  {
    CLammIdeal L;
    LoadTemplate(L, scans);
    L.LoadOutput(LiveTargets(scans, view, plot));
    L.LoadSpeciesJob(4, 6e-7, scans.rowPtr.data(), scans.radius.data(), scans.points, nullptr, nullptr);
    ASSERT_EQ(L.Solve(), 0);
    // One status after every step (and after the steps of zero length that land on a scan time).
    EXPECT_GE(view.Count("dt = "), L.CLnSteps);
    EXPECT_EQ(view.Count("#it = "), view.Count("dt = "));
    EXPECT_EQ(view.colours, (std::vector<int>{150 * 65536 + 150, 150 * 65536 + 150}));
  }
  view.texts.clear();
  view.colours.clear();
  nLammThreads = 2;
  CLammIdeal tmpl;
  LoadTemplate(tmpl, scans);
  tmpl.LoadOutput(LiveTargets(scans, view, plot));
  SpeciesList list(6, scans);
  ASSERT_EQ(CLRunMTList(&tmpl, 6, list.s.data(), list.D.data(), nullptr, list.outputs.data(),
                        scans.radius.data(), scans.points, nullptr, nullptr),
            0);
  // Everything the workers posted was shown before the list returned: nothing is left that could
  // reach the view after its owner has gone.
  EXPECT_EQ(platform::DrainPosted(), 0);
  EXPECT_EQ(view.Count("solving Lamm equations..."), 1);
  EXPECT_GT(view.Count("t = "), 0);
  EXPECT_EQ(view.colours.size(), 12u);  // two scans of six species
  // The workers hand over numbers; what the GUI drew last is one whole step, formatted there.
  ASSERT_GE(view.texts.size(), 4u);
  const std::size_t last = view.texts.size() - 4;
  EXPECT_EQ(view.texts[last].rfind("dt = ", 0), 0u);
  EXPECT_EQ(view.texts[last + 1].rfind("#it = ", 0), 0u);
  EXPECT_EQ(view.texts[last + 2].rfind("t = ", 0), 0u);
  EXPECT_EQ(view.texts[last + 3].rfind("ri=", 0), 0u);
  EXPECT_GT(std::atoi(view.texts[last + 1].c_str() + 6), 0);
}

TEST(LammStatusText, TheFourLinesOfAStep) {
  struct Case {
    LammStatusValues values;
    LammStatusLines lines;
  };
  const Case cases[] = {
      {{0.25, 17, 1234.4, false, 9.5, 0.001},
       {"dt = 0.250000 sec  ", "#it = 17   ", "t = 1234 sec  ", "ri=0.001000  "}},
      {{2, 3, 60.6, true, 0.987654321, 0},
       {"dt = 2.000000 sec  ", "#it = 3   ", "t = 61 sec (M=0.987654) ", "ri=0.000000  "}},
  };
  for (const Case& c : cases) {
    const LammStatusLines got = FormatLammStatusLines(c.values);
    EXPECT_EQ(got.dt, c.lines.dt);
    EXPECT_EQ(got.steps, c.lines.steps);
    EXPECT_EQ(got.time, c.lines.time);
    EXPECT_EQ(got.ri, c.lines.ri);
  }
}

}  // namespace
