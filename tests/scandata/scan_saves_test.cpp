// Saving the scan set: fitted curves and residuals over the fit range under derived names, the
// overwrite question of a set, intensities converted to absorbance, the systematic noise, raw data
// under speed names, and a scan rewritten without one point.  Files are read back with the
// scan-file reader, values compared with what was put into the set.

#include "scandata/scan_saves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "numerics/nrutil.h"
#include "platform/core/dialog_host.h"
#include "scandata/globals.h"
#include "scandata/list_files.h"
#include "scandata/path_parts.h"
#include "scandata/scanfile_format.h"
#include "tests/scandata/scan_read_back.h"
#include "tests/scandata/scan_set_builder.h"
#include "tests/testkit/core.h"

namespace {

namespace fs = std::filesystem;

class ScanSaves : public ::testing::Test {
 protected:
  void SetUp() override { ResetScanDataGlobals(); }
  void TearDown() override {
    pTINoise = pTINoiseSubtracted = pRINoise = pGridRadius = nullptr;
    nGridFitFirst = nGridFitLast = 0;
    ResetScanDataGlobals();
    bOldFilenameConvention = 0;
    bDLSData = bIntensityData = 0;
  }

  // Two absorbance scans of 300 points (6.0 .. 7.495 cm), fit = 0.5 + 0.1 i, residual = 0.01 i.
  void TwoScans(const char* a = "00012.ip1", const char* b = "00013.ip1") {
    InstallScanSet({LinearScan(a, 2000, 300, 6.0f, 0.005f, 0.2f, 0.0f),
                    LinearScan(b, 1000, 300, 6.0f, 0.005f, 0.3f, 0.0f)});
    for (int i = 1; i <= 2; ++i) {
      pScanHeaders[i].cType = 'R';
      pScanHeaders[i].fRpm = 40000;
      pScanHeaders[i].fWavelength = 280;
      for (int p = 1; p <= 300; ++p) {
        ppScanFit[i][p] = 0.5f + 0.1f * i;
        ppScanResidual[i][p] = 0.01f * i;
      }
    }
  }

  std::string Out(const std::string& name) const { return folder_.file(name); }

  testkit::TempFolder folder_;
  testkit::ScriptedDialogHost dialogs_;
};

TEST_F(ScanSaves, DerivedNamesFollowTheConvention) {
  const struct {
    int old;
    const char* scan;
    char marker;
    const char* expected;
  } cases[] = {
      {0, "00012.ip1", 'f', "/out/f0012.ip1"}, {0, "00013.ip1", 'r', "/out/r0013.ip1"},
      {0, "x.RA2", 'a', "/out/a.RA2"},         {1, "00012.ip1", 'f', "/out/fit.ip1"},
      {1, "00013.ip1", 'f', "/out/fit.ip1"},
  };
  for (const auto& c : cases) {
    bOldFilenameConvention = static_cast<std::uint8_t>(c.old);
    EXPECT_EQ(DerivedScanFilePath("/out/fit.rxx", c.scan, c.marker), c.expected);
  }
}

TEST_F(ScanSaves, FitsAndResidualsCoverTheFitRangeOfEachScan) {
  TwoScans();
  pnFitFirstPoint[1] = 20;
  pnFitLastPoint[1] = 300;
  pnFitFirstPoint[2] = 0;  // 0: from the first point
  pnFitLastPoint[2] = 0;   // 0: to the last
  EXPECT_EQ(SaveFittedScans(Out("f0000x.rxx"), false), 0);
  EXPECT_EQ(SaveResiduals(Out("r0000x.rxx")), 0);

  const ReadBack f1 = Read(Out("f0012.ip1")), f2 = Read(Out("f0013.ip1"));
  const ReadBack r1 = Read(Out("r0012.ip1"));
  ASSERT_TRUE(f1.ok && f2.ok && r1.ok);
  EXPECT_EQ(f1.n, 281);
  EXPECT_EQ(r1.n, 281);
  EXPECT_EQ(f2.n, 300);
  EXPECT_NEAR(f1.r[0], 6.0 + 19 * 0.005, 1e-4);  // point 20
  EXPECT_NEAR(f1.y[100], 0.6, 1e-5);
  EXPECT_NEAR(r1.y[100], 0.01, 1e-7);
  EXPECT_STREQ(f1.header.szComment, "[T OK]fitted to 00012.ip1");
  EXPECT_STREQ(r1.header.szComment, "[T OK]residuals to 00012.ip1");
  EXPECT_TRUE(dialogs_.asked().empty());
  // The loaded fit itself is untouched by the writer's views.
  EXPECT_FLOAT_EQ(ppScanFit[1][20], 0.6f);
}

TEST_F(ScanSaves, AnExistingFileIsOverwrittenOnlyWhenTheUserSaysSo) {
  TwoScans();
  testkit::WriteFile(Out("f0012.ip1"), "old\n");
  dialogs_.answerMessage(platform::IDNO);
  EXPECT_EQ(SaveFittedScans(Out("f.rxx"), false), 1);
  EXPECT_EQ(testkit::ReadFile(Out("f0012.ip1")), "old\n");
  EXPECT_FALSE(fs::exists(Out("f0013.ip1")));
  ASSERT_EQ(dialogs_.asked().size(), 2u);
  EXPECT_EQ(dialogs_.asked()[0].text, "file " + Out("f0012.ip1") + " already exists!\nOverwrite all?");
  EXPECT_EQ(dialogs_.asked()[0].caption, "ERROR");
  EXPECT_EQ(dialogs_.asked()[1].text, "fit not saved");

  // Under the old convention the set shares one name: one Yes lets each scan replace the last.
  dialogs_.clear();
  bOldFilenameConvention = 1;
  testkit::WriteFile(Out("fit.ip1"), "old\n");
  dialogs_.answerMessage(platform::IDYES);
  EXPECT_EQ(SaveFittedScans(Out("fit.rxx"), false), 0);
  EXPECT_EQ(dialogs_.asked().size(), 1u);
  EXPECT_STREQ(Read(Out("fit.ip1")).header.szComment, "[T OK]fitted to 00013.ip1");
}

// A folder that cannot take the files (here one that is gone) is said once for the set, naming it,
// and nothing is tried; a file that cannot be written in a folder that can (a folder in the way of
// its name) is reported and the set goes on with the next scan.
TEST_F(ScanSaves, UnwritableFilesAreReportedAndTheSetGoesOn) {
  TwoScans();
  EXPECT_EQ(SaveResiduals(folder_.file("missing/r.rxx")), 1);
  ASSERT_EQ(dialogs_.asked().size(), 1u);
  EXPECT_EQ(dialogs_.asked()[0].text,
            "the folder " + folder_.file("missing/") + " cannot be written to\nresiduals not saved");
  EXPECT_EQ(dialogs_.countContaining("could not open"), 0);

  dialogs_.clear();
  fs::create_directories(Out("r0012.ip1"));
  EXPECT_EQ(SaveResiduals(Out("r.rxx")), 0);
  EXPECT_EQ(dialogs_.countContaining("could not open"), 1);
  EXPECT_TRUE(Read(Out("r0013.ip1")).ok);
}

TEST_F(ScanSaves, IntensitiesBecomeAbsorbanceOnRequest) {
  TestScan s = LinearScan("00012.ri1", 100, 4, 6.0f, 0.01f, 500, 0);
  s.third = {1000, 1000, 1000, 1000};
  InstallScanSet({s});
  pScanHeaders[1].cType = 'I';
  bIntensityData = 1;
  const float fit[] = {0, 100, 10, 1000, 500};
  for (int p = 1; p <= 4; ++p) ppScanFit[1][p] = fit[p];
  SaveFittedScans(Out("f.rxx"), true);
  const ReadBack b = Read(Out("f0012.ri1"));
  ASSERT_TRUE(b.ok);
  // A = log10(I0 / I): 1000/100, 1000/10, 1000/1000, 1000/500.
  const double expected[] = {1.0, 2.0, 0.0, 0.30103};
  for (int p = 0; p < 4; ++p) EXPECT_NEAR(b.y[p], expected[p], 1e-5);
  ASSERT_EQ(b.third.size(), 4u);
  EXPECT_FLOAT_EQ(b.third[0], 1000);
}

TEST_F(ScanSaves, NoiseFilesHoldTheFittedNoise) {
  TwoScans();
  std::vector<float> radius(11), ti(11), sub(11), ri = {0, 0.05f, -0.02f};
  for (int k = 1; k <= 10; ++k) {
    radius[k] = 6.0f + 0.1f * k;
    ti[k] = 0.001f * k;
    sub[k] = 0.1f;
  }
  pGridRadius = radius.data();
  pTINoise = ti.data();
  pTINoiseSubtracted = sub.data();
  pRINoise = ri.data();
  nGridFitFirst = 3;
  nGridFitLast = 8;
  pScanHeaders[1].dRecordedTime = 2000.5;
  pScanHeaders[2].dRecordedTime = 1000.25;

  EXPECT_EQ(SaveTINoise(Out("TIN.rxx")), 0);
  const ReadBack t = Read(Out("TIN.ip1"));
  ASSERT_TRUE(t.ok);
  ASSERT_EQ(t.n, 6);
  EXPECT_NEAR(t.r[0], 6.3, 1e-5);
  EXPECT_NEAR(t.y[0], 0.103, 1e-6);
  EXPECT_STREQ(t.header.szComment, "[T OK]time-independent noise ");

  // Time order: scan 2 (1000.25 s) before scan 1.
  EXPECT_EQ(SaveRINoise(Out("RIN.rxx")), 0);
  EXPECT_EQ(testkit::ReadFile(Out("RIN.ip1")), "1000.250000 -0.020000\n2000.500000 0.050000\n");

  // The old convention: scan 1's name with the chosen extension, in the chosen folder.
  bOldFilenameConvention = 1;
  fs::create_directory(Out("sub"));
  EXPECT_EQ(SaveTINoise(Out("sub/xxx.TIN")), 0);
  EXPECT_TRUE(fs::exists(Out("sub/00012.TIN")));
  // An existing noise file: "Overwrite?", No leaves it.
  dialogs_.answerMessage(platform::IDNO);
  EXPECT_EQ(SaveTINoise(Out("sub/xxx.TIN")), 1);
  EXPECT_EQ(dialogs_.asked().back().text, "file not saved");
}

TEST_F(ScanSaves, SpeedNamesCarryRotorSpeedAndWavelength) {
  const struct {
    const char* name;
    float rpm, wavelength;
    bool wavelengthScan;
    const char* expected;
  } cases[] = {
      {"00012", 40000, 280, false, "40k280_0012"},
      {"Acorr_12345", 40000, 280, false, "Acorr_40k280_345"},
      {"00012", 3000, 6.5f, true, "3k6500_0012"},
      {"ab", 40000, 280, false, "40k280_a"},  // a short name gives what it has
      {"Acor", 40000, 280, false, "Acorr_40k280_"},
      {"", 40000, 280, false, "40k280__"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SpeedFileName(c.name, c.rpm, c.wavelength, c.wavelengthScan), c.expected) << c.name;
}

TEST_F(ScanSaves, RawDataGoToTheNewFolderWhichBecomesTheDataFolder) {
  TwoScans("00012.ra1", "Acorr_12345.ra1");
  fs::create_directory(Out("new"));
  EXPECT_EQ(SaveRawDataWithSpeedNames(Out("new/20k280_001.ra1")), 0);
  const ReadBack a = Read(Out("new/40k280_0012.ra1"));
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.n, 300);
  EXPECT_STREQ(a.header.szComment, "[T OK]");
  EXPECT_TRUE(fs::exists(Out("new/Acorr_40k280_345.ra1")));
  EXPECT_EQ(std::string(szDataDir), SplitPath(Out("new/x")).dir);
  // The parameter file follows the earliest scan (scan 2 by time).
  EXPECT_EQ(std::string(szTmpParsFile), Out("new/~tmppars.ra1"));
  EXPECT_STREQ(szDataName, "~tmppars");
  EXPECT_STREQ(szDataExt, ".ra1");

  EXPECT_EQ(SaveRawData(Out("new/x.rxx")), 0);
  EXPECT_TRUE(fs::exists(Out("new/x00012.ra1")));
  EXPECT_TRUE(fs::exists(Out("new/xAcorr_12345.ra1")));

  bDLSData = 1;
  EXPECT_EQ(SaveRawData(Out("new/y.rxx")), 1);
  EXPECT_EQ(dialogs_.asked().back().text, "not implemented for DLS data");
  EXPECT_EQ(SaveResiduals(Out("new/r.rxx")), 1);
  EXPECT_FALSE(fs::exists(Out("new/y00012.ra1")));
}

TEST_F(ScanSaves, DeletedPointRewritesTheScanUnderItsModifiedName) {
  TwoScans("00012.ra1", "00013.ra1");
  std::snprintf(pScanHeaders[1].szComment, sizeof pScanHeaders[1].szComment, "sample A");
  // The load list is in time order: scan 2 (1000 s) first.
  ASSERT_EQ(SetLoadList({Out("00013.ra1"), Out("00012.ra1")}), 0);
  EXPECT_EQ(SaveModifiedScan(1, 5, false), 0);
  EXPECT_STREQ(ppScanFileName[1], "00012_mod.ra1");
  EXPECT_EQ(std::string(ppTmpFileName[2]), Out("00012_mod.ra1"));
  const ReadBack b = Read(Out("00012_mod.ra1"));
  ASSERT_TRUE(b.ok);
  EXPECT_EQ(b.n, 299);
  EXPECT_NEAR(b.r[3], 6.015, 1e-5);  // point 4
  EXPECT_NEAR(b.r[4], 6.025, 1e-5);  // point 6: point 5 is gone
  EXPECT_STREQ(b.header.szComment, "[T OK]sample A_modified from 00012.ra1");

  // A comment of 50 characters or more is not repeated; overwrite keeps the name.
  std::snprintf(pScanHeaders[2].szComment, sizeof pScanHeaders[2].szComment, "%s",
                std::string(50, 'c').c_str());
  EXPECT_EQ(SaveModifiedScan(2, 1, true), 0);
  const ReadBack c = Read(Out("00013.ra1"));
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(c.n, 299);
  EXPECT_STREQ(c.header.szComment, "[T OK]_modified from 00013.ra1");

  // Out of range: nothing.
  EXPECT_EQ(SaveModifiedScan(3, 1, false), 1);
  EXPECT_EQ(SaveModifiedScan(1, 301, false), 1);
}

}  // namespace
