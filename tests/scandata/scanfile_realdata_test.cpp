// Real instrument files: 44 absorbance scans of one equilibrium run (old single-letter header,
// CR LF line ends, irregular radial spacing, three channels of a six-channel cell), and the
// lab's own windowed copies of the final scans (LF line ends, trailing blanks).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "numerics/nrutil.h"
#include "scandata/globals.h"
#include "scandata/scanfile_format.h"
#include "tests/scandata/scan_set_builder.h"
#include "tests/testkit/core.h"

namespace fs = std::filesystem;

namespace {

std::string EquilibriumRunDir() {
  const std::string root = testkit::RealDataDir();
  if (root.empty()) return "";
  const fs::path dir = fs::path(root) / "abs-equilibrium-segb";
  std::error_code ec;
  return fs::is_directory(dir, ec) ? dir.string() : "";
}

// Data lines of a file: every line after the comment and the header.
int DataLines(const std::string& path) {
  const std::string text = testkit::ReadFile(path);
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines - 2;
}

class RealScans : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetScanDataGlobals();
    dir_ = EquilibriumRunDir();
    if (dir_.empty()) GTEST_SKIP() << "real data not present";
  }
  void TearDown() override { ResetScanDataGlobals(); }
  std::string dir_;
};

struct Scan {
  ScanHeader h;
  int n = 0;
  float *r = nullptr, *y = nullptr, *z = nullptr;
  int ok = 0;
  Scan(const std::string& path, float width) {
    ok = ReadScanFile(path.c_str(), &h, &n, &r, &y, &z, nullptr, width);
  }
  ~Scan() {
    free_vector(r, 1, n);
    free_vector(y, 1, n);
    free_vector(z, 1, n);
  }
};

TEST_F(RealScans, EveryScanReadsWithAllItsRows) {
  bRemoveSpikes = 0;  // every row, before anything is removed or averaged
  for (int k = 1; k <= 44; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "%05d.RA2", k);
    SCOPED_TRACE(name);
    const std::string path = dir_ + "/" + name;
    Scan scan(path, 0);
    ASSERT_EQ(scan.ok, 1);
    EXPECT_EQ(scan.n, DataLines(path));
    EXPECT_GE(scan.n, 365);
    EXPECT_LE(scan.n, 532);
    EXPECT_EQ(scan.h.cType, 'R');
    EXPECT_EQ(scan.h.nCell, 2);
    EXPECT_EQ(scan.h.nCount, 32);
    EXPECT_STREQ(scan.h.szComment, "SegB");
    const float rpm = k <= 20 ? 10000.0f : k <= 33 ? 14000.0f : 20000.0f;
    EXPECT_EQ(scan.h.fRpm, rpm);
    EXPECT_NEAR(scan.h.fWavelength, 280.0f, 1.0f);
    EXPECT_NEAR(scan.r[1], 5.70f, 0.01f);
    EXPECT_NEAR(scan.r[scan.n], 7.30f, 0.01f);
    for (int p = 2; p <= scan.n; ++p) ASSERT_GT(scan.r[p], scan.r[p - 1]) << "point " << p;
    // Averaged readings: the third column carries their standard deviations.
    ASSERT_NE(scan.z, nullptr);
    EXPECT_EQ(bAbsorbanceData, 1);
  }
}

TEST_F(RealScans, HeaderTimesOfTheFirstScan) {
  Scan scan(dir_ + "/00001.RA2", 0);
  ASSERT_EQ(scan.ok, 1);
  EXPECT_DOUBLE_EQ(scan.h.dRecordedTime, 3501.0);
  EXPECT_DOUBLE_EQ(scan.h.dW2t, 3.316e9);
  // w2t / omega^2 = 3024 s against 3501 s elapsed: a ramp of 1.5 x 477 s = 715 s to 10000 rpm.
  EXPECT_NEAR(scan.h.dAccelTime, 1.5 * (3501.0 - 91.189065278104 * 3.316e9 / 1e8), 1e-6);
  EXPECT_NEAR(scan.h.dAccelTime, 715.5, 1.0);
  EXPECT_NEAR(scan.h.dAccelRate, 10000.0 / scan.h.dAccelTime, 1e-9);
}

TEST_F(RealScans, SpikesAndAveragingOnlyEverRemoveRows) {
  for (int k : {1, 21, 34}) {
    char name[32];
    std::snprintf(name, sizeof name, "%05d.RA2", k);
    SCOPED_TRACE(name);
    const std::string path = dir_ + "/" + name;
    const int rows = DataLines(path);
    Scan despiked(path, 0);
    ASSERT_EQ(despiked.ok, 1);
    EXPECT_LE(despiked.n, rows);
    Scan averaged(path, 0.01f);
    ASSERT_EQ(averaged.ok, 1);
    // 1.6 cm in runs of at least 0.01 cm: at most about 160 points.
    EXPECT_LE(averaged.n, 162);
    EXPECT_GT(averaged.n, 100);
    for (int p = 2; p <= averaged.n; ++p) ASSERT_GT(averaged.r[p], averaged.r[p - 1]);
  }
}

TEST_F(RealScans, WindowedCopiesWithLfLineEndsRead) {
  const fs::path dir = fs::path(dir_) / "derived-final-scans-split-by-channel";
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) GTEST_SKIP() << "windowed copies not present";
  bRemoveSpikes = 0;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".txt") continue;
    SCOPED_TRACE(entry.path().filename().string());
    Scan scan(entry.path().string(), 0);
    ASSERT_EQ(scan.ok, 1);
    EXPECT_EQ(scan.n, DataLines(entry.path().string()));
    EXPECT_STREQ(scan.h.szComment, "SegB ");
    ++files;
  }
  EXPECT_EQ(files, 9);
}

}  // namespace
