// The scan-file writer: the time tag, the header and data line forms, CR LF line ends, round trips
// through the reader, kept file times and reported failures.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "numerics/nrutil.h"
#include "platform/core/file_times.h"
#include "scandata/globals.h"
#include "scandata/scanfile_format.h"
#include "tests/scandata/scan_set_builder.h"
#include "tests/testkit/core.h"
#include "tests/testkit/scan_files.h"
#include "tests/testkit/text.h"

namespace {

class ScanWriter : public ::testing::Test {
 protected:
  void SetUp() override { ResetScanDataGlobals(); }
  void TearDown() override { ResetScanDataGlobals(); }

  ScanHeader Header(char letter) {
    ScanHeader h;
    std::snprintf(h.szComment, sizeof h.szComment, "cell 2 sample");
    h.cType = letter;
    h.nCell = 2;
    h.fTemperature = 19.96f;
    h.fRpm = 49999.7f;
    h.dRecordedTime = 3600.9;
    h.dTime = 1234.0;  // the analysis time is not what the file keeps
    h.dW2t = 9.876543e10;
    h.fWavelength = letter == 'W' ? 6.54321f : 280.9f;
    h.nCount = 1;
    return h;
  }

  testkit::TempFolder folder_;
  testkit::ScriptedDialogHost dialogs_;
};

TEST_F(ScanWriter, CommentTimeTagHeaderAndLineEnds) {
  float r[] = {0, 6.0f, 6.01f, 6.02f};
  float y[] = {0, 0.1f, 0.2f, 0.3f};
  const ScanHeader h = Header('R');
  const std::string path = folder_.file("out.RA2");
  ASSERT_EQ(WriteScanFile(path.c_str(), 3, r, y, nullptr, nullptr, 0, &h), 0);
  const std::string text = testkit::ReadFile(path);
  // Every line ends with CR LF, the last one too.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') {
      ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "at " << i;
    }
  ASSERT_EQ(text.substr(text.size() - 2), "\r\n");

  const std::vector<std::string> lines = testkit::TerminatedLines(text, "\r\n");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "[T OK]cell 2 sample");
  char expected[200];
  std::snprintf(expected, sizeof expected, "%c %d %2.1f %ld %ld %1.4e %d %d", 'R', 2, 19.96f, 49999L, 3600L,
                static_cast<double>(static_cast<float>(9.876543e10)), 280, 1);
  EXPECT_EQ(lines[1], expected);
  EXPECT_EQ(lines[1], "R 2 20.0 49999 3600 9.8765e+10 280 1");
  EXPECT_EQ(lines[2], "   6.0000  1.00000e-01   0.00000e+00 ");

  // A comment that already carries a tag is written as it is; the comment argument wins.
  ASSERT_EQ(WriteScanFile(path.c_str(), 3, r, y, nullptr, "run 3 [TIMESTAMP CORRECTED 1.0020]", 1, &h), 0);
  EXPECT_EQ(testkit::TerminatedLines(testkit::ReadFile(path), "\r\n")[0],
            "run 3 [TIMESTAMP CORRECTED 1.0020]");
  ASSERT_EQ(WriteScanFile(path.c_str(), 3, r, y, nullptr, "[T OK] edited", 0, &h), 0);
  EXPECT_EQ(testkit::TerminatedLines(testkit::ReadFile(path), "\r\n")[0], "[T OK] edited");
}

TEST_F(ScanWriter, LineFormsOfWavelengthAndInterferenceScans) {
  float r[] = {0, 250.0f, 252.0f};
  float y[] = {0, 0.5f, 0.25f};
  float z[] = {0, 0.01f, 0.02f};
  ScanHeader w = Header('W');
  const std::string wPath = folder_.file("wave.WA1");
  ASSERT_EQ(WriteScanFile(wPath.c_str(), 2, r, y, z, nullptr, 0, &w), 0);
  std::vector<std::string> lines = testkit::TerminatedLines(testkit::ReadFile(wPath), "\r\n");
  EXPECT_EQ(lines[1], "W 2 20.0 49999 3600 9.8765e+10 6.543 1");
  EXPECT_EQ(lines[3], "   252.0000  2.50000e-01   2.00000e-02 ");

  float pr[] = {0, 5.9f, 5.91f};
  float py[] = {0, -1.25f, 3.5f};
  ScanHeader p = Header('P');
  const std::string pPath = folder_.file("fringes.IP1");
  ASSERT_EQ(WriteScanFile(pPath.c_str(), 2, pr, py, nullptr, nullptr, 0, &p), 0);
  lines = testkit::TerminatedLines(testkit::ReadFile(pPath), "\r\n");
  EXPECT_EQ(lines[2], "   5.9000  -1.25000e+00 ");
  EXPECT_EQ(lines[3], "   5.9100  3.50000e+00 ");
}

TEST_F(ScanWriter, TinyValuesAreWrittenAndStoredAsZero) {
  float r[] = {0, 6.0f, 6.01f};
  float y[] = {0, 1e-31f, -2e-35f};
  const ScanHeader h = Header('R');
  const std::string path = folder_.file("tiny.RA1");
  ASSERT_EQ(WriteScanFile(path.c_str(), 2, r, y, nullptr, nullptr, 0, &h), 0);
  EXPECT_EQ(y[1], 0.0f);
  EXPECT_EQ(y[2], 0.0f);
  EXPECT_EQ(testkit::TerminatedLines(testkit::ReadFile(path), "\r\n")[2],
            "   6.0000  0.00000e+00   0.00000e+00 ");
}

// Read a file, write it back elsewhere, read the copy: the same points to the precision of the
// written forms (4 decimals of radius, 6 significant digits of signal), the same header, and the
// source's modification time.
TEST_F(ScanWriter, RoundTripKeepsPointsHeaderAndModificationTime) {
  for (char letter : {'R', 'I', 'P', 'F', 'W'}) {
    SCOPED_TRACE(std::string(1, letter));
    const bool wavelengths = letter == 'W';
    testkit::ScanFileSpec scan =
        testkit::MakeScan(letter, 40, wavelengths ? 240.0 : 5.9, wavelengths ? 2.0 : 0.0037,
                          [](double x) { return 0.8 * std::sin(x) + 1.1; });
    scan.comment = "round trip";
    scan.count = 4;
    if (letter != 'P') scan.third.assign(scan.x.size(), 0.0123);  // fringes have two columns
    const std::string source = folder_.file(std::string("source.") + letter);
    testkit::WriteTestScan(source, scan);
    platform::FileTimes old = platform::GetFileTimes(source);
    old.modifySec = 1000000000;  // 2001-09-09
    old.modifyNsec = 123456700;
    ASSERT_TRUE(platform::SetFileTimes(source, old));

    ScanHeader h1, h2;
    int n1 = 0, n2 = 0;
    float *r1, *y1, *z1, *r2, *y2, *z2;
    ASSERT_EQ(ReadScanFile(source.c_str(), &h1, &n1, &r1, &y1, &z1, nullptr, 0), 1);
    ASSERT_EQ(h1.bHasFileTimes, 1);
    const std::string copy = folder_.file(std::string("copy.") + letter);
    ASSERT_EQ(WriteScanFile(copy.c_str(), n1, r1, y1, z1, nullptr, 0, &h1), 0);
    // Taken before the copy is read again: reading may move its access time.
    const platform::FileTimes kept = platform::GetFileTimes(copy);
    ASSERT_EQ(ReadScanFile(copy.c_str(), &h2, &n2, &r2, &y2, &z2, nullptr, 0), 1);

    EXPECT_EQ(kept.modifySec, old.modifySec);
    EXPECT_EQ(kept.modifyNsec, old.modifyNsec);
    // The access time is the source's at reading (the read itself may have moved it).
    long long accessSec = 0;
    UnixFromFileTime(h1.ftLastAccess, &accessSec, nullptr);
    EXPECT_EQ(kept.accessSec, accessSec);

    EXPECT_EQ(std::string(h2.szComment), "[T OK]round trip");
    EXPECT_EQ(h2.bTimeCorrected, 1);
    EXPECT_EQ(h2.cType, h1.cType);
    EXPECT_EQ(h2.nCell, h1.nCell);
    EXPECT_EQ(h2.fRpm, h1.fRpm);
    EXPECT_EQ(h2.dRecordedTime, h1.dRecordedTime);
    EXPECT_NEAR(h2.dW2t, h1.dW2t, 5e-5 * h1.dW2t);
    EXPECT_NEAR(h2.fWavelength, h1.fWavelength, 5e-4);
    EXPECT_EQ(h2.nCount, h1.nCount);
    ASSERT_EQ(n2, n1);
    ASSERT_EQ(z2 != nullptr, z1 != nullptr);
    for (int p = 1; p <= n1; ++p) {
      EXPECT_NEAR(r2[p], r1[p], 5e-5 * (wavelengths ? 100 : 1));
      EXPECT_NEAR(y2[p], y1[p], 5e-6 * std::fabs(y1[p]) + 1e-7);
      if (z1) {
        EXPECT_NEAR(z2[p], z1[p], 5e-6 * std::fabs(z1[p]));
      }
    }
    free_vector(r1, 1, n1);
    free_vector(y1, 1, n1);
    free_vector(z1, 1, n1);
    free_vector(r2, 1, n2);
    free_vector(y2, 1, n2);
    free_vector(z2, 1, n2);
  }
}

TEST_F(ScanWriter, FailuresAreReportedToTheUser) {
  float r[] = {0, 6.0f};
  float y[] = {0, 0.1f};
  const ScanHeader h = Header('R');
  const std::string path = folder_.file("no-such-folder/out.RA1");
  EXPECT_EQ(WriteScanFile(path.c_str(), 1, r, y, nullptr, nullptr, 0, &h), 1);
  ASSERT_EQ(dialogs_.asked().size(), 1u);
  EXPECT_EQ(dialogs_.asked()[0].caption, "Error");
  EXPECT_EQ(dialogs_.asked()[0].text, "\n\aAttention: could not open " + path);

  // A device that accepts the file but not its contents.
  std::error_code ec;
  if (std::filesystem::exists("/dev/full", ec)) {
    dialogs_.clear();
    EXPECT_EQ(WriteScanFile("/dev/full", 1, r, y, nullptr, nullptr, 0, &h), 1);
    EXPECT_EQ(dialogs_.countContaining("could not write /dev/full"), 1);
  }
}

// Saving an edited scan over its file on a disk that fills up part way: the old scan stays whole.
TEST_F(ScanWriter, AFailedRewriteKeepsThePreviousScanFile) {
  std::vector<float> r(401), y(401);
  for (int i = 1; i <= 400; ++i) r[i] = 6.0f + 0.002f * i, y[i] = 0.001f * i;
  const ScanHeader h = Header('R');
  const std::string path = folder_.file("00001.RA2");
  ASSERT_EQ(WriteScanFile(path.c_str(), 3, r.data(), y.data(), nullptr, nullptr, 0, &h), 0);
  const std::string before = testkit::ReadFile(path);
  {
    testkit::FileSizeLimit full(2000);
    EXPECT_EQ(WriteScanFile(path.c_str(), 400, r.data(), y.data(), nullptr, nullptr, 0, &h), 1);
  }
  EXPECT_EQ(testkit::ReadFile(path), before);
  EXPECT_EQ(testkit::FolderEntries(folder_.str()), std::vector<std::string>{"00001.RA2"});
  EXPECT_EQ(dialogs_.countContaining("could not write " + path), 1);
}

}  // namespace
