// The tools that write new scan files from the loaded scans: intensity as absorbance and as two
// pseudo-absorbance sets, the three sections of six-channel cells, the average of all scans.  Files
// are read back with the scan-file reader; values are checked against their formulas.

#include "scandata/scan_derivations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "numerics/nrutil.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"
#include "scandata/radial_grid.h"
#include "scandata/scanfile_format.h"
#include "tests/scandata/scan_read_back.h"
#include "tests/scandata/scan_set_builder.h"
#include "tests/testkit/core.h"

namespace {

namespace fs = std::filesystem;

class ScanDerivations : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetScanDataGlobals();
    bRemoveSpikes = 0;  // the absorbance 10 of a dark point is no spike to remove on reading back
    Meniscus = 5.8f;
    Bottom = 7.3f;
    CopyToBuffer(szTmpParsFile, kPathChars, folder_.file("~tmppars.RI1"));
  }
  void TearDown() override {
    bDLSData = bIntensityData = bInterferenceData = 0;
    ResetScanDataGlobals();
  }
  std::string Out(const std::string& name) const { return folder_.file(name); }

  // Intensity scans named as given, 20 points from 6.0 cm: sample 100 + p, reference 400 + 2p;
  // point 3 of each has sample intensity 0.
  void IntensityScans(const std::vector<std::string>& names) {
    std::vector<TestScan> scans;
    for (std::size_t k = 0; k < names.size(); ++k) {
      TestScan s = LinearScan(names[k], 100.0 * (k + 1), 20, 6.0f, 0.01f, 0, 0);
      for (int p = 1; p <= 20; ++p) {
        s.y[static_cast<std::size_t>(p - 1)] = p == 3 ? 0.0f : 100.0f + p;
        s.third.push_back(400.0f + 2 * p);
      }
      scans.push_back(s);
    }
    InstallScanSet(scans);
    // A count above 1 makes the reader keep the third column of the absorbance files read back.
    for (int i = 1; i <= nScans; ++i) pScanHeaders[i].cType = 'I', pScanHeaders[i].nCount = 2;
    bIntensityData = 1;
  }

  testkit::TempFolder folder_;
  testkit::ScriptedDialogHost dialogs_;
};

TEST_F(ScanDerivations, AbsorbanceExtensionMarksOnlyIntensityFiles) {
  const std::pair<std::string, std::string> cases[] = {
      {".RI1", ".Ra1"}, {".ri2", ".ra2"}, {".RA1", ""}, {".I", ""}, {"", ""}};
  for (const auto& [ext, derived] : cases) {
    std::string e = ext;
    EXPECT_EQ(AbsorbanceExtension(e), !derived.empty()) << ext;
    if (!derived.empty()) {
      EXPECT_EQ(e, derived);
    }
  }
}

TEST_F(ScanDerivations, IntensityScansBecomeAbsorbanceWithTheReferenceKept) {
  IntensityScans({"00012.RI1", "00013.RI1"});
  EXPECT_EQ(SaveIntensityAsAbsorbance(), 0);
  for (const char* name : {"00012.Ra1", "00013.Ra1"}) {
    SCOPED_TRACE(name);
    const ReadBack b = Read(Out(name));
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.header.cType, 'R');
    ASSERT_EQ(b.n, 20);
    ASSERT_EQ(b.third.size(), 20u);
    for (int p = 1; p <= 20; ++p) {
      const float expected = p == 3 ? 10.0f : std::log10((400.0f + 2 * p) / (100.0f + p));
      EXPECT_NEAR(b.y[static_cast<std::size_t>(p - 1)], expected, 1e-5f) << p;
      EXPECT_NEAR(b.third[static_cast<std::size_t>(p - 1)], 400.0f + 2 * p, 1e-3f);
    }
  }
  // The loaded scans keep their letter.
  EXPECT_EQ(pScanHeaders[1].cType, 'I');
}

TEST_F(ScanDerivations, AnExtensionThatIsNotIntensityStopsTheConversionThere) {
  IntensityScans({"00012.RI1", "00013.RA1", "00014.RI1"});
  EXPECT_EQ(SaveIntensityAsAbsorbance(), 1);
  EXPECT_TRUE(fs::exists(Out("00012.Ra1")));
  EXPECT_FALSE(fs::exists(Out("00014.Ra1")));
  // Not intensity data: nothing.
  bIntensityData = 0;
  fs::remove(Out("00012.Ra1"));
  EXPECT_EQ(SaveIntensityAsAbsorbance(), 0);
  EXPECT_FALSE(fs::exists(Out("00012.Ra1")));
}

TEST_F(ScanDerivations, PseudoAbsorbanceSetsOfSampleAndReference) {
  IntensityScans({"00012.RI1"});
  EXPECT_EQ(SaveIntensityAsPseudoAbsorbance(), 0);
  const ReadBack s = Read(Out("S0012.Ra1")), r = Read(Out("R0012.Ra1"));
  ASSERT_TRUE(s.ok);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(s.header.cType, 'R');
  for (int p = 1; p <= 20; ++p) {
    EXPECT_NEAR(s.y[static_cast<std::size_t>(p - 1)], p == 3 ? 10.0f : std::log10(1000.0f / (100.0f + p)),
                1e-5f);
    EXPECT_NEAR(r.y[static_cast<std::size_t>(p - 1)], std::log10(1000.0f / (400.0f + 2 * p)), 1e-5f);
  }
}

TEST_F(ScanDerivations, SixChannelScansAreCutIntoThreeSectionsSharingTheirBoundaryPoints) {
  // 500 points over 5.9 .. 7.2 cm.
  const float dr = 1.3f / 499;
  InstallScanSet({LinearScan("00001.RA1", 100, 500, 5.9f, dr, 0.1f, 0.2f)});
  pScanHeaders[1].cType = 'R';
  bAbsorbanceData = 1;
  EXPECT_EQ(CutSixChannelScans(6.2f, 6.75f), 0);
  const ReadBack in = Read(Out("i00001.RA1")), mid = Read(Out("m00001.RA1")), out = Read(Out("o00001.RA1"));
  ASSERT_TRUE(in.ok && mid.ok && out.ok);
  EXPECT_NEAR(in.r.front(), 5.9f, 1e-4f);
  EXPECT_NEAR(out.r.back(), 7.2f, 1e-4f);
  EXPECT_EQ(in.r.back(), mid.r.front());
  EXPECT_EQ(mid.r.back(), out.r.front());
  // Each cut lies at the first point beyond its radius.
  EXPECT_GT(in.r.back(), 6.2f);
  EXPECT_LT(in.r.back() - dr, 6.2f);
  EXPECT_GT(mid.r.back(), 6.75f);
  EXPECT_LT(mid.r.back() - dr, 6.75f);
  EXPECT_EQ(in.n + mid.n + out.n, 502);
  EXPECT_NE(std::string(in.header.szComment).find("inner section of 00001.RA1"), std::string::npos);
  EXPECT_NE(std::string(mid.header.szComment).find("middle section of 00001.RA1"), std::string::npos);
  EXPECT_NE(std::string(out.header.szComment).find("outer section of 00001.RA1"), std::string::npos);

  // Radii outside scan 1 or reversed: nothing.
  fs::remove(Out("i00001.RA1"));
  EXPECT_EQ(CutSixChannelScans(5.8f, 6.75f), 0);
  EXPECT_EQ(CutSixChannelScans(6.75f, 6.2f), 0);
  EXPECT_FALSE(fs::exists(Out("i00001.RA1")));
}

TEST_F(ScanDerivations, InterferenceSectionsAreAlignedAtTheirMiddles) {
  // Two interference scans sharing a grid: the second lies 0.3 fringe above the first, and a
  // whole fringe more from 6.5 cm on (between the middle of the middle channel, 6.475, and that
  // of the outer one, 6.975).
  std::vector<TestScan> scans{LinearScan("00001.IP1", 100, 500, 5.9f, 1.3f / 499, 0, 0),
                              LinearScan("00002.IP1", 200, 500, 5.9f, 1.3f / 499, 0.3f, 0)};
  for (std::size_t p = 0; p < 500; ++p)
    if (scans[1].r[p] >= 6.5f) scans[1].y[p] += 1.0f;
  InstallScanSet(scans);
  pScanHeaders[1].cType = pScanHeaders[2].cType = 'P';
  bInterferenceData = 1;
  ASSERT_EQ(BuildCommonRadialGrid(), 0);
  EXPECT_EQ(CutSixChannelScans(6.2f, 6.75f), 0);
  // Each section of scan 2 was written aligned at its own middle: 0.3 fringe above scan 1 in the
  // inner and the outer section alike.
  const ReadBack i1 = Read(Out("i00001.IP1")), i2 = Read(Out("i00002.IP1"));
  const ReadBack o1 = Read(Out("o00001.IP1")), o2 = Read(Out("o00002.IP1"));
  ASSERT_TRUE(i1.ok && i2.ok && o1.ok && o2.ok);
  EXPECT_NEAR(i2.y.front() - i1.y.front(), 0.3f, 1e-4f);
  EXPECT_NEAR(o2.y.back() - o1.y.back(), 0.3f, 1e-4f);
  // The loaded scans stay aligned as the last section was.
  EXPECT_NEAR(ppScanSignal[2][500] - ppScanSignal[1][500], 0.3f, 1e-4f);
}

TEST_F(ScanDerivations, AverageIsTheGridMeanOverScans) {
  InstallScanSet({LinearScan("00001.RA1", 100, 101, 6.0f, 0.01f, 0.1f, 0.2f),
                  LinearScan("00002.RA1", 200, 101, 6.0f, 0.01f, 0.3f, 0.4f)});
  bAbsorbanceData = 1;
  xRadialResolution = 0.005f;
  ASSERT_EQ(BuildCommonRadialGrid(), 0);
  pScanHeaders[1].cType = 'R';
  pScanHeaders[1].fRpm = 45000;
  EXPECT_EQ(WriteAveragedScan(Out("average.RA1")), 0);
  const ReadBack b = Read(Out("average.RA1"));
  ASSERT_TRUE(b.ok);
  EXPECT_EQ(b.n, nGridPoints);
  EXPECT_NE(std::string(b.header.szComment).find("averaged"), std::string::npos);
  EXPECT_EQ(b.header.fRpm, 45000);
  for (int k = 0; k < b.n; k += 17)
    EXPECT_NEAR(b.y[static_cast<std::size_t>(k)], 0.2f + 0.3f * b.r[static_cast<std::size_t>(k)], 1e-4f);
}

}  // namespace

namespace {

// The real six-channel equilibrium run: the final scan at 10000 rpm, cut at the default radii, and
// the three channels its lab windowed by hand from the same scan (an independent split).
TEST_F(ScanDerivations, RealSixChannelScanIsCutAroundEachOfItsThreeChannels) {
  const std::string root = testkit::RealDataDir();
  const fs::path dir = fs::path(root) / "abs-equilibrium-segb";
  std::error_code ec;
  if (root.empty() || !fs::is_directory(dir, ec)) GTEST_SKIP() << "real data not present";
  const ReadBack scan = Read((dir / "00020.RA2").string());
  ASSERT_TRUE(scan.ok);
  TestScan t;
  t.name = "00020.RA2";
  t.time = scan.header.dRecordedTime;
  t.r = scan.r;
  t.y = scan.y;
  InstallScanSet({t});
  pScanHeaders[1] = scan.header;
  bAbsorbanceData = 1;
  ASSERT_EQ(CutSixChannelScans(6.2f, 6.75f), 0);
  const char* sections[] = {"i00020.RA2", "m00020.RA2", "o00020.RA2"};
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(sections[c]);
    const ReadBack ours = Read(Out(sections[c]));
    const ReadBack lab =
        Read((dir / "derived-final-scans-split-by-channel" / ("DUM10000_CH" + std::to_string(c + 1) + ".txt"))
                 .string());
    ASSERT_TRUE(ours.ok && lab.ok);
    ASSERT_GT(lab.n, 20);
    // Every point of the lab's channel lies in our section, with its value.
    std::size_t k = 0;
    for (int p = 0; p < lab.n; ++p) {
      const float r = lab.r[static_cast<std::size_t>(p)];
      while (k < ours.r.size() && ours.r[k] < r - 1e-4f) ++k;
      ASSERT_LT(k, ours.r.size()) << r;
      EXPECT_NEAR(ours.r[k], r, 1e-4f);
      EXPECT_NEAR(ours.y[k], lab.y[static_cast<std::size_t>(p)], 1e-4f) << r;
    }
  }
}

}  // namespace
