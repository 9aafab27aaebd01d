// Sorting equilibrium scans to disk: which series are written, under which names, with which
// values, and the experiment files beside them.  The experiment file is compared byte for byte
// with tests/data/eq_sort/cell1_280.xp, written by hand from the file's line table.

#include "equilibrium/eq_sorting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "equilibrium/eq_scan_series.h"
#include "numerics/nrutil.h"
#include "platform/core/error_box.h"
#include "scandata/globals.h"
#include "scandata/scan_set.h"
#include "scandata/scanfile_format.h"
#include "tests/scandata/scan_set_builder.h"
#include "tests/testkit/core.h"

namespace {

namespace fs = std::filesystem;

struct EqScan {
  std::string name;
  int cell;
  float nm;
  float rpm;
  double time;
};

// Scans of 30 points from 6.8 cm in steps of 0.01 cm, signal 0.1 + r - 6.8 (intensity scans: the
// file's columns i = 1 and s = 10^(that), as the loaders leave them).
void Install(const std::vector<EqScan>& wanted) {
  std::vector<TestScan> scans;
  for (const EqScan& s : wanted) {
    TestScan t = LinearScan(s.name, s.time, 30, 6.8f, 0.01f, -6.7f, 1.0f);
    if (IsIntensityExtension(s.name.substr(s.name.find('.')))) {
      t.third.assign(30, 1.0f);
      for (float& y : t.y) y = std::pow(10.0f, y);
    }
    scans.push_back(t);
  }
  InstallScanSet(scans);
  for (int i = 1; i <= nScans; ++i) {
    const EqScan& s = wanted[i - 1];
    pScanHeaders[i].cType = IsIntensityExtension(ScanExtension(LoadedScans(), i)) ? 'I' : 'R';
    pScanHeaders[i].nCell = s.cell;
    pScanHeaders[i].fWavelength = s.nm;
    pScanHeaders[i].fRpm = s.rpm;
    pScanHeaders[i].fTemperature = 20;
  }
}

// Three speeds of one cell and wavelength, two scans each (the later one is the latest).
std::vector<EqScan> ThreeSpeeds(int cell, float nm, const std::string& ext, double t0 = 0) {
  std::vector<EqScan> s;
  int n = 0;
  for (float rpm : {10000.0f, 14000.0f, 20000.0f})
    for (int k = 0; k < 2; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "%05d", static_cast<int>(t0) + ++n);
      s.push_back({name + ext, cell, nm, rpm, t0 + 1000.0 * n});
    }
  return s;
}

class EqSorting : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ =
        platform::SetErrorBoxHandler([this](const std::string& text, bool) { boxes.push_back(text); });
    Meniscus = 6.8f;
    Bottom = 7.2f;
    FitLeftLim = 6.85f;
    FitRightLim = 7.15f;
  }
  void TearDown() override {
    platform::SetErrorBoxHandler(previous_);
    FreeScanSet();
    ResetScanDataGlobals();
  }
  EqSortRequest Request(bool xp = true) const {
    EqSortRequest r;
    r.destination = folder.file("eq.ra1");
    r.makeXp = xp;
    return r;
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  testkit::TempFolder folder;
  std::vector<std::string> boxes;
  platform::ErrorBoxHandler previous_;
};

EqSeriesConfirmation Always(bool answer, int* asked = nullptr) {
  return [answer, asked](const std::vector<int>&, int) {
    if (asked) ++*asked;
    return answer;
  };
}

TEST_F(EqSorting, TwoWavelengthsAtThreeSpeedsGiveSixFilesAndTwoExperiments) {
  std::vector<EqScan> wanted = ThreeSpeeds(1, 280, ".RA1");
  for (const EqScan& s : ThreeSpeeds(1, 230, ".RA1", 100)) wanted.push_back(s);
  Install(wanted);
  int asked = 0;
  EXPECT_EQ(SortEqDataToDisk(LoadedScans(), Request(), Always(true, &asked)), 6);
  EXPECT_EQ(asked, 6);
  EXPECT_EQ(Files(),
            (std::vector<std::string>{"cell1_230.xp", "cell1_280.xp", "eq10k_230.RA1", "eq10k_280.RA1",
                                      "eq14k_230.RA1", "eq14k_280.RA1", "eq20k_230.RA1", "eq20k_280.RA1"}));
  // The experiment file of 280 nm, byte for byte.
  std::string expected = testkit::ReadFile(testkit::TestDataDir() + "/eq_sort/cell1_280.xp");
  expected.replace(expected.find("<folder>"), 8, folder.str());
  EXPECT_EQ(testkit::ReadFile(folder.file("cell1_280.xp")), expected);
  EXPECT_EQ(testkit::ReadFile(folder.file("cell1_230.xp")).substr(0, 31), "4 (ExperimentType: MULTISEDEQ)\n");
  // The latest scan of the 14 000-rpm series at 280 nm: its radii and signal, its name as comment.
  ScanHeader h;
  int n = 0;
  float *r = nullptr, *y = nullptr, *third = nullptr;
  ASSERT_EQ(ReadForeignScanFile(folder.file("eq14k_280.RA1").c_str(), &h, &n, &r, &y, &third), 1);
  EXPECT_EQ(n, 30);
  EXPECT_NEAR(r[1], 6.8f, 1e-4);
  EXPECT_NEAR(y[30], 0.1f + 0.29f, 1e-4);
  EXPECT_NE(std::string(h.szComment).find("00004.RA1"), std::string::npos);
  EXPECT_EQ(h.fRpm, 14000);
  free_vector(r, 1, n);
  free_vector(y, 1, n);
  if (third) free_vector(third, 1, n);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(EqSorting, DeclinedSeriesWriteNothingAndOneFileMakesTypeThree) {
  Install(ThreeSpeeds(1, 280, ".RA1"));
  int call = 0;
  // Only the second series (14 000 rpm) is accepted.
  EXPECT_EQ(
      SortEqDataToDisk(LoadedScans(), Request(), [&](const std::vector<int>&, int) { return ++call == 2; }),
      1);
  EXPECT_EQ(Files(), (std::vector<std::string>{"cell1_280.xp", "eq14k_280.RA1"}));
  const std::string xp = testkit::ReadFile(folder.file("cell1_280.xp"));
  EXPECT_EQ(xp.substr(0, xp.find('\n') + 1), "3 (ExperimentType: SEDEQUILIBRIUM)\n");
  EXPECT_NE(xp.find("\" eq14k_280.RA1\"\n"), std::string::npos);
  EXPECT_NE(xp.find("\n1 (NFILES)\n"), std::string::npos);
  // Nothing accepted: no file at all.
  fs::remove(folder.file("cell1_280.xp"));
  fs::remove(folder.file("eq14k_280.RA1"));
  EXPECT_EQ(SortEqDataToDisk(LoadedScans(), Request(), Always(false)), 0);
  EXPECT_TRUE(Files().empty());
}

TEST_F(EqSorting, NamesFollowInterferenceChannelsAndIntensity) {
  struct Case {
    std::vector<EqScan> wanted;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {{{"00001.IP1", 1, 660, 10000, 100}, {"00002.IP1", 1, 660, 10000, 200}},
       {"cell1_IF.xp", "eq10k_660.IP1"}},
      {{{"00001.IP3", 3, 675, 12000, 100}}, {"cell3_IF.xp", "eq12k_675.IP3"}},
      {{{"i0001.RA1", 1, 280, 10000, 100}, {"i0002.RA1", 1, 280, 10000, 200}},
       {"i_cell1_280.xp", "i_eq10k_280.RA1"}},
      {{{"o0001.RA2", 2, 230, 8000, 100}}, {"o_cell2_230.xp", "o_eq8k_230.RA2"}},
      {{{"00001.RI1", 1, 280, 10000, 100}, {"00002.RI1", 1, 280, 10000, 200}},
       {"cell1_280.xp", "eq10k_280.Ra1"}},
  };
  for (const Case& c : cases) {
    for (const auto& e : fs::directory_iterator(folder.path())) fs::remove(e.path());
    Install(c.wanted);
    SortEqDataToDisk(LoadedScans(), Request(), Always(true));
    EXPECT_EQ(Files(), c.files) << c.files[1];
  }
  // The intensity scan became absorbance log10(s / i) with an "R" header; loaded data keep "I".
  ScanHeader h;
  int n = 0;
  float *r = nullptr, *y = nullptr, *third = nullptr;
  ASSERT_EQ(ReadForeignScanFile(folder.file("eq10k_280.Ra1").c_str(), &h, &n, &r, &y, &third), 1);
  EXPECT_EQ(h.cType, 'R');
  EXPECT_EQ(pScanHeaders[2].cType, 'I');
  for (int p : {1, 15, 30}) EXPECT_NEAR(y[p], 0.1f + 0.01f * (p - 1), 1e-4) << p;
  free_vector(r, 1, n);
  free_vector(y, 1, n);
  if (third) free_vector(third, 1, n);
  // The file's third column keeps the intensity s of the source.
  const std::string text = testkit::ReadFile(folder.file("eq10k_280.Ra1"));
  const std::size_t lastLine = text.rfind('\n', text.size() - 2) + 1;
  double radius = 0, absorbance = 0, s = 0;
  ASSERT_EQ(std::sscanf(text.c_str() + lastLine, "%lf %lf %lf", &radius, &absorbance, &s), 3);
  EXPECT_NEAR(s, std::pow(10.0, 0.39), 1e-3);
}

TEST_F(EqSorting, IntensityPointsThatAreNotPositiveBecomeTen) {
  Install({{"00001.RI1", 1, 280, 10000, 100}});
  ppScanStdDev[1][3] = 0;
  ppScanSignal[1][4] = -5;
  SortEqDataToDisk(LoadedScans(), Request(false), Always(true));
  ScanHeader h;
  int n = 0;
  float *r = nullptr, *y = nullptr;
  ASSERT_EQ(ReadForeignScanFile(folder.file("eq10k_280.Ra1").c_str(), &h, &n, &r, &y, nullptr), 1);
  EXPECT_EQ(y[3], 10.0f);
  EXPECT_EQ(y[4], 10.0f);
  EXPECT_NEAR(y[5], 0.14f, 1e-4);
  free_vector(r, 1, n);
  free_vector(y, 1, n);
}

TEST_F(EqSorting, ABlankIsInterpolatedAndSubtractedAnUnreadableOneIsReported) {
  Install({{"00001.RA1", 1, 280, 10000, 100}});
  // The blank on other radii (half a step off), a line 0.02 + 0.5 (r - 6.8): exact under linear
  // interpolation.
  std::vector<float> br(1, 0.0f), by(1, 0.0f);
  for (int p = 0; p < 40; ++p) {
    br.push_back(6.795f + 0.01f * p);
    by.push_back(0.02f + 0.5f * (br.back() - 6.8f));
  }
  ScanHeader bh;
  bh.cType = 'R';
  bh.nCell = 1;
  bh.fWavelength = 281;
  bh.fRpm = 10000;
  const std::string blank = folder.file("blank.dat");
  ASSERT_EQ(WriteScanFile(blank.c_str(), 40, br.data(), by.data(), nullptr, "blank", 0, &bh), 0);
  EqSortRequest request = Request(false);
  request.blank = blank;
  SortEqDataToDisk(LoadedScans(), request, Always(true));
  ScanHeader h;
  int n = 0;
  float *r = nullptr, *y = nullptr;
  ASSERT_EQ(ReadForeignScanFile(folder.file("eq10k_280.RA1").c_str(), &h, &n, &r, &y, nullptr), 1);
  for (int p : {1, 10, 30}) {
    const float x = 6.8f + 0.01f * (p - 1);
    EXPECT_NEAR(y[p], (0.1f + x - 6.8f) - (0.02f + 0.5f * (x - 6.8f)), 2e-5) << p;
  }
  free_vector(r, 1, n);
  free_vector(y, 1, n);
  EXPECT_TRUE(boxes.empty());
  // A blank that cannot be read: reported, and the sorting goes on without it.
  fs::remove(folder.file("eq10k_280.RA1"));
  request.blank = folder.file("missing.ra1");
  EXPECT_EQ(SortEqDataToDisk(LoadedScans(), request, Always(true)), 1);
  EXPECT_EQ(boxes, std::vector<std::string>{"LOAD ERROR in blank"});
  EXPECT_TRUE(fs::exists(folder.file("eq10k_280.RA1")));
}

TEST_F(EqSorting, MoreSpeedsThanTheOldTableAndALongListLine) {
  // Eighty speeds in one group (the old table held ten), so that the list line runs beyond the
  // old 1000 characters.
  std::vector<EqScan> wanted;
  for (int k = 1; k <= 80; ++k) wanted.push_back({std::to_string(k) + ".RA1", 1, 280, 1000.0f * k, 10.0 * k});
  Install(wanted);
  EXPECT_EQ(SortEqDataToDisk(LoadedScans(), Request(), Always(true)), 80);
  const std::string xp = testkit::ReadFile(folder.file("cell1_280.xp"));
  const std::size_t start = xp.find('"'), end = xp.find('\n', start);
  EXPECT_GT(end - start, 1000u);
  EXPECT_NE(xp.find("\" eq1k_280.RA1 eq2k_280.RA1 "), std::string::npos);
  EXPECT_NE(xp.find(" eq79k_280.RA1 eq80k_280.RA1\"\n"), std::string::npos);
  EXPECT_NE(xp.find("\n80 (NFILES)\n"), std::string::npos);
  EXPECT_NE(xp.find("ppMultiLocalExtraConcs[80][3]"), std::string::npos);
}

}  // namespace
