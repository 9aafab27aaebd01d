// Scan times against the file time stamps: which sets count as checked, the correction factor and
// its report, the corrected copies, command 922's times from a reference scan, and real scans whose
// file times follow their recorded times.  File times are set by the tests (no clock is read).

#include "scandata/time_stamps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "numerics/nrutil.h"
#include "platform/core/file_times.h"
#include "platform/core/preference_files.h"
#include "scandata/globals.h"
#include "scandata/scan_loading.h"
#include "scandata/scan_set.h"
#include "scandata/scanfile_format.h"
#include "tests/scandata/scan_set_builder.h"
#include "tests/testkit/core.h"
#include "tests/testkit/scan_files.h"
#include "tests/testkit/scripted_dialog_host.h"
#include "tests/testkit/text.h"

namespace {

namespace fs = std::filesystem;
// Puts scans with chosen recorded times and file times into a temporary folder, loads them into
// the scan globals and runs the check against a scripted dialog host. The expected factor is the
// file-time span over the recorded span from first scan to last, so 3610 s over 3600 s gives
// 1.002778. The order within a test matters: files are written and stamped, then loaded, and
// dialog answers are queued after Load, which clears the host.
constexpr long long kBase = 1700000000;  // file time of a recorded time of 0, s
constexpr double kRadPerRpm = 3.14159265358979323846 / 30;

class TimeStamps : public ::testing::Test {
 protected:
  // The mode flags and the threshold are globals, so they are put back here for the next test,
  // even when a fatal assertion ended this one early.
  void TearDown() override {
    bEquilibriumData = bFluorescenceData = 0;
    xTimeDilationThreshold = 1.001;
    ResetScanDataGlobals();
  }
  // Scans recorded at times[k] with file times kBase + fileTimes[k]; comments[k] when given.
  void Write(const std::vector<double>& times, const std::vector<double>& fileTimes,
             const std::vector<std::string>& comments = {}, char letter = 'R') {
    // A test may call Write more than once. Starting afresh limits Load and its scan count to the
    // latest set; files left from a longer earlier set stay in the folder but are not selected.
    names.clear();
    for (std::size_t k = 0; k < times.size(); ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "%05zu.RA1", k + 1);
      testkit::ScanFileSpec s =
          testkit::MakeScan(letter, 30, 6.0, 0.02, [](double r) { return 0.1 + r - 6.0; });
      s.time = times[k];
      if (k < comments.size()) s.comment = comments[k];
      testkit::WriteTestScan(folder.file(name), s);
      // Stamped only after the file is written, because writing sets the modification time to the
      // present.
      SetFileTime(name, fileTimes[k]);
      names.push_back(name);
    }
  }
  // A failed ASSERT here or in Load leaves only the helper, not the test that called it.
  void SetFileTime(const std::string& name, double seconds) {
    platform::FileTimes t = platform::GetFileTimes(folder.file(name));
    // Splits the offset into whole seconds and nanoseconds: 1805.25 gives 1805 s and 250000000 ns.
    // Using floor keeps the nanoseconds from going negative for a negative offset: -0.25 gives -1
    // s and 750000000 ns.
    t.modifySec = t.accessSec = kBase + static_cast<long long>(std::floor(seconds));
    t.modifyNsec = t.accessNsec = static_cast<long long>(std::lround((seconds - std::floor(seconds)) * 1e9));
    ASSERT_TRUE(platform::SetFileTimes(folder.file(name), t));
  }
  void Load() {
    // The selection holds the folder first and the file names after it.
    FileSelection selection{folder.str()};
    selection.insert(selection.end(), names.begin(), names.end());
    LoadAllData(selection);
    ASSERT_EQ(nScans, static_cast<int>(names.size()));
    // Drops what loading itself reported, so that the message counts and asked() in the tests see
    // only the check's own dialogs.
    host.clear();
  }
  std::string Report() const { return testkit::ReadFile(folder.file("timestampanalysis.RA1")); }

  testkit::ScriptedDialogHost host;
  testkit::RecordingLauncher launcher;
  testkit::TempFolder folder;
  std::vector<std::string> names;
};

// All three cases end without a correction and differ only in the message shown. Both "[T OK]" and
// "[TIMESTAMP CORRECTED ...]" at the start of a comment count as checked; a set that mixes tagged
// and untagged scans brings up one box.
TEST_F(TimeStamps, TaggedSetsAreLeftAloneAndMixedTagsAreReported) {
  struct Case {
    const char* what;
    std::vector<std::string> comments;
    bool equilibrium;
    int mixedBoxes;
  };
  const std::vector<Case> cases = {
      {"earliest and latest checked", {"[T OK]a", "[T OK]b", "[TIMESTAMP CORRECTED 1.002000]c"}, false, 0},
      {"a middle scan unchecked", {"[T OK]a", "b", "[T OK]c"}, false, 1},
      {"equilibrium mode", {"a", "b", "c"}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // File times that would otherwise ask for a factor (all equal).
    Write({1000, 2000, 3000}, {0, 0, 0}, c.comments);
    Load();
    bEquilibriumData = c.equilibrium;
    EXPECT_FALSE(CheckTimeStamps());
    EXPECT_EQ(host.countContaining("Attention: some scans time corrected, others not"), c.mixedBoxes);
    // Comparing the total as well shows that no other question, such as the offer to save, was
    // put.
    EXPECT_EQ(static_cast<int>(host.asked().size()), c.mixedBoxes);
    EXPECT_FALSE(fs::exists(folder.file("tcorr_00001.RA1")));
    // In equilibrium mode the check marks each loaded scan as corrected although no comment
    // carries a tag.
    if (c.equilibrium) {
      for (int i = 1; i <= nScans; ++i) EXPECT_EQ(pScanHeaders[i].bTimeCorrected, 1);
    }
    // Cleared before the next round, whose Load would otherwise run in this case's mode.
    bEquilibriumData = 0;
  }
}

TEST_F(TimeStamps, WithoutTimeInformationTheFactorCanBeTyped) {
  // 50 s recorded: no factor from the files.
  Write({1000, 1050}, {0, 50});
  Load();
  // Starts at the opposite value so that the test sees it being cleared. A factor of 0.0 with
  // failed at 0 means that the files gave no usable time information, not that an error occurred.
  std::uint8_t failed = 1;
  EXPECT_EQ(ReportTimeStampOutliers(false, &failed, nullptr, nullptr), 0.0);
  EXPECT_EQ(failed, 0);
  // The prompt gets no value, so the check ends with false after its two questions and never
  // reaches the offer to save.
  host.answerMessage(platform::IDYES).answerPrompt(std::nullopt);
  EXPECT_FALSE(CheckTimeStamps());
  ASSERT_EQ(host.asked().size(), 2u);
  EXPECT_EQ(host.asked()[0].caption, "CHECK TIME STAMP");
  EXPECT_EQ(host.asked()[0].text,
            "Attention: no time stamp information available - enter manually (version# >= 6)?");
  EXPECT_EQ(host.asked()[1].prompt.prompt, "dilation factor");
  EXPECT_EQ(host.asked()[1].prompt.title, "CHECK TIME STAMP");
  EXPECT_EQ(host.asked()[1].prompt.initial, "1.101111");  // 1 + 0.0091 (50000/15000)^2
  // A typed factor tags the copies as typed.
  host.clear();
  // Three answers in the order they are asked for: yes to typing a factor, the factor itself, yes
  // to saving the copies.
  host.answerMessage(platform::IDYES).answerPrompt(std::string("1.5")).answerMessage(platform::IDYES);
  EXPECT_TRUE(CheckTimeStamps());
  // rfind with position 0 can match only at the very start, so this is a prefix test: the tag
  // stands before the old comment "test scan".
  EXPECT_EQ(testkit::ReadFile(folder.file("tcorr_00001.RA1"))
                .rfind("[TIMESTAMP CORRECTED 1.500000 (manual)]test scan", 0),
            0u);
}

TEST_F(TimeStamps, TheFactorDecidesWhetherCopiesAreOffered) {
  // 3603 s of file time over 3600 s recorded: 1.00083, below the threshold.
  Write({1000, 2800, 4600}, {0, 1800, 3603});
  Load();
  EXPECT_FALSE(CheckTimeStamps());
  EXPECT_TRUE(host.asked().empty());
  // Below the threshold of 1.001 no report file remains and nothing is launched.
  EXPECT_FALSE(fs::exists(folder.file("timestampanalysis.RA1")));
  EXPECT_TRUE(launcher.files.empty());

  // 3610 s: 1.002778, the report, then the offer.
  Write({1000, 2800, 4600}, {0, 1805, 3610});
  Load();
  // A 1-based copy of the first scan's signal, taken before the check and compared at the end of
  // the test. A double holds a float exactly, so that comparison can ask for equality.
  std::vector<double> signal(pnScanPoints[1] + 1);
  std::copy(ppScanSignal[1] + 1, ppScanSignal[1] + pnScanPoints[1] + 1, signal.begin() + 1);
  host.answerMessage(platform::IDYES);
  EXPECT_TRUE(CheckTimeStamps());
  EXPECT_EQ(host.asked().back().text, "save corrected files and reload?");
  const std::vector<std::string> report = testkit::SplitLines(Report());
  ASSERT_EQ(report.size(), 6u);  // t1, t2, t3, two blank lines, the factor
  EXPECT_EQ(report[0].substr(0, 5), "t1 = ");
  EXPECT_EQ(report[0].size(), 5u + 24u);  // the standard date text
  // The three scans lie on one line: 1800 s recorded times 3610/3600 is 1805 s, which is the file
  // time of scan 2, so its residual is zero.
  EXPECT_NE(report[1].find("delta-t(2-1) = 1805.0 sec, \t1800.0 elapsed time difference recorded in file; "
                           "discrepancy = 5.0; [residual from OS projection = "),
            std::string::npos)
      << report[1];
  EXPECT_EQ(report[1].substr(report[1].size() - 9), "0.000000]");  // on the line, whatever its sign
  EXPECT_NE(report[2].find("delta-t(3-1) = 3610.0 sec, \t3600.0 elapsed time difference recorded in file; "
                           "discrepancy = 10.0; [residual from OS projection = 0.000000]"),
            std::string::npos)
      << report[2];
  EXPECT_EQ(report[5], "--> correction factor (delta-file timestamp/delta-recorded time) = 1.002778");
  EXPECT_EQ(launcher.files, std::vector<std::string>{folder.file("timestampanalysis.RA1")});

  // The copies: tagged comments, times and omega^2 t times the factor, the file times of their sources.
  const double factor = 3610.0 / 3600.0;
  const std::vector<std::string> copy =
      testkit::SplitLines(testkit::ReadFile(folder.file("tcorr_00003.RA1")));
  EXPECT_EQ(copy[0].rfind("[TIMESTAMP CORRECTED 1.002778]test scan", 0), 0u);
  long long time = 0;
  double w2t = 0;
  // The starred conversions read past three fields without storing them, so a full match counts 2:
  // the time and omega^2 t.
  ASSERT_EQ(std::sscanf(copy[1].c_str(), "R %*d %*f %*d %lld %lf", &time, &w2t), 2);
  // The file holds whole seconds, cut and not rounded: 4600 times 3610/3600 is 4612.78 and is
  // written as 4612. The header in memory, tested below, keeps the fraction.
  EXPECT_EQ(time, static_cast<long long>(4600 * factor));
  EXPECT_NEAR(w2t, std::pow(50000 * kRadPerRpm, 2) * 4600 * factor, 1e-4 * w2t);
  EXPECT_EQ(platform::GetFileTimes(folder.file("tcorr_00003.RA1")).modifySec, kBase + 3610);
  EXPECT_NEAR(pScanHeaders[pnScanOrder[3]].dRecordedTime, 4600 * factor, 1e-6);
  ASSERT_EQ(nTmpFileNames, 3);
  EXPECT_EQ(std::string(ppTmpFileName[1]), folder.file("tcorr_00001.RA1"));
  EXPECT_EQ(testkit::ReadFile(folder.file("list_corr.RA1")),
            "newformat n=1\n" + folder.str().substr(0, folder.str().size() - 1) +
                "\ntcorr_00001.RA1\ntcorr_00002.RA1\ntcorr_00003.RA1\n");
  // The loaded data were not touched by the writing.
  for (int k = 1; k <= pnScanPoints[1]; ++k) EXPECT_EQ(ppScanSignal[1][k], static_cast<float>(signal[k]));
}

TEST_F(TimeStamps, OutliersAndShortSetsInTheReport) {
  // Scan 2 lies 90 s off the line of the others.
  Write({1000, 2000, 3000, 4600}, {0, 1090, 2005, 3610});
  Load();
  std::uint8_t failed = 0;
  double* recorded = nullptr;
  double* file = nullptr;
  // The factor rests on the first and last scans, so the outlier between them does not change it.
  const double factor = ReportTimeStampOutliers(false, &failed, &recorded, &file);
  EXPECT_NEAR(factor, 3610.0 / 3600.0, 1e-12);
  ASSERT_NE(recorded, nullptr);
  // Both arrays are 1-based and count from the first scan: 2000 - 1000 = 1000 s recorded and 1090
  // - 0 = 1090 s of file time.
  EXPECT_EQ(recorded[2], 1000);
  EXPECT_EQ(file[2], 1090);
  // The arrays belong to the caller, who frees them with the same bounds, 1 to the number of
  // scans.
  free_dvector(recorded, 1, 4);
  free_dvector(file, 1, 4);
  const std::string text = Report();
  // At a factor of 1.00278 scan 2 would be due near 1003 s but has 1090 s, so it is listed. Scan 3
  // would be due near 2005.6 s and has 2005 s, which passes.
  EXPECT_NE(text.find("\nOUTLIER " + folder.file("00002.RA1") + ": t2 = "), std::string::npos);
  EXPECT_EQ(text.find("OUTLIER " + folder.file("00003.RA1")), std::string::npos);
  EXPECT_NE(text.find("\n\n--> attention - found 1 files with odd time stamp (see above)"),
            std::string::npos);
  EXPECT_TRUE(launcher.files.empty());  // not shown

  // Two scans: the t1 line and the line of scan 2.
  Write({1000, 4600}, {0, 3610});
  names.resize(2);
  Load();
  // Null pointers are accepted for the two time arrays when the caller does not want them.
  EXPECT_NEAR(ReportTimeStampOutliers(false, &failed, nullptr, nullptr), 3610.0 / 3600.0, 1e-12);
  const std::vector<std::string> lines = testkit::SplitLines(Report());
  ASSERT_EQ(lines.size(), 5u);  // t1, t2, two blank lines, the factor
  EXPECT_EQ(lines[1].rfind("t2 = ", 0), 0u);
}

TEST_F(TimeStamps, CorrectedIntensityScansKeepTheirColumnOrder) {
  Write({1000, 4600}, {0, 3610}, {}, 'I');
  Load();
  host.answerMessage(platform::IDYES);
  ASSERT_TRUE(CheckTimeStamps());
  const std::vector<std::string> source = testkit::SplitLines(testkit::ReadFile(folder.file("00001.RA1")));
  const std::vector<std::string> copy =
      testkit::SplitLines(testkit::ReadFile(folder.file("tcorr_00001.RA1")));
  ASSERT_EQ(source.size(), copy.size());
  // The first two lines are the comment and the header, which the correction rewrites. From the
  // third line on, each column must agree with the source; swapped columns would fail here.
  for (std::size_t k = 2; k < source.size(); ++k) {
    double a[3] = {}, b[3] = {};
    ASSERT_EQ(std::sscanf(source[k].c_str(), "%lf %lf %lf", &a[0], &a[1], &a[2]), 3);
    ASSERT_EQ(std::sscanf(copy[k].c_str(), "%lf %lf %lf", &b[0], &b[1], &b[2]), 3);
    // The relative part of the tolerance allows for rounding in the text, and the small absolute
    // part covers values of zero.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(b[c], a[c], 1e-4 * std::fabs(a[c]) + 1e-9) << "line " << k;
  }
}

TEST_F(TimeStamps, UnreadableStampsAndReportsStopTheCheck) {
  Write({1000, 2800, 4600}, {0, 1805, 3610});
  Load();
  // Removed only after Load, so the scan is still in memory while the file behind it has no time
  // stamp to read.
  fs::remove(folder.file("00002.RA1"));
  std::uint8_t failed = 0;
  // A factor of 1.0 is also a valid result, as the real scans below show, so only the failed flag
  // tells an error from a set that needs no correction.
  EXPECT_EQ(ReportTimeStampOutliers(true, &failed, nullptr, nullptr), 1.0);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(host.countContaining("\n\aAttention: could not open " + folder.file("00002.RA1")), 1);
  EXPECT_FALSE(CheckTimeStamps());

  // Writing the set again brings back the removed scan, so that the report file is the only
  // obstacle in this second part.
  Write({1000, 2800, 4600}, {0, 1805, 3610});
  Load();
  fs::create_directory(folder.file("timestampanalysis.RA1"));  // no file can take its place
  EXPECT_EQ(ReportTimeStampOutliers(true, &failed, nullptr, nullptr), 1.0);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(host.countContaining(folder.file("timestampanalysis.RA1")), 1);
  EXPECT_TRUE(launcher.files.empty());
  host.clear();
  EXPECT_FALSE(CheckTimeStamps());
  EXPECT_FALSE(fs::exists(folder.file("tcorr_00001.RA1")));
}

TEST_F(TimeStamps, TimesAreRebuiltAroundAReferenceScan) {
  // Recorded times that drifted; file times 0, 1000, 2500 s.
  Write({1000, 2000, 3000}, {0, 1000, 2500});
  Load();
  // A copy by value, taken before the rebuild, so that the old times are still there to compare
  // with.
  const ScanHeader reference = pScanHeaders[pnScanOrder[2]];
  // The answers in order: no to scan 1 as the reference, pick number 2, yes to scan 2, and on the
  // next line yes to saving.
  host.answerMessage(platform::IDNO).answerPrompt(std::string("2")).answerMessage(platform::IDYES);
  host.answerMessage(platform::IDYES);
  EXPECT_TRUE(RestoreTimeAndW2tFromFileTimes());
  ASSERT_EQ(host.asked().size(), 4u);
  EXPECT_EQ(host.asked()[0].text,
            "using #1 (" + folder.file("00001.RA1") + ") as reference for t (1000.000000), w^2t");
  EXPECT_EQ(host.asked()[0].caption, "FIX TIME AND W2T");
  EXPECT_EQ(host.asked()[1].prompt.prompt, "pick file #");
  EXPECT_EQ(host.asked()[2].text.substr(0, 10), "using #2 (");
  EXPECT_EQ(host.asked()[3].text, "save new data?");
  // The product is formed in float and only then widened. Float rounding is of the order of 1e-7,
  // far above the relative tolerance of 1e-9 used below, so working in double from the start could
  // miss it.
  const float omega = 50000 * static_cast<float>(kRadPerRpm);
  const double omega2 = static_cast<double>(omega * omega);
  // Offsets from the file time of scan 2: 0 - 1000 = -1000 s and 2500 - 1000 = 1500 s. Scan 3,
  // recorded at 3000 s, thus moves to 2000 + 1500 = 3500 s.
  const struct {
    int k;
    double dt;
  } expected[] = {{1, -1000}, {3, 1500}};
  for (const auto& e : expected) {
    const ScanHeader& h = pScanHeaders[pnScanOrder[e.k]];
    EXPECT_DOUBLE_EQ(h.dTime, reference.dTime + e.dt);
    EXPECT_DOUBLE_EQ(h.dRecordedTime, reference.dRecordedTime + e.dt);
    EXPECT_DOUBLE_EQ(h.dTimeCopy, reference.dTimeCopy + e.dt);
    EXPECT_NEAR(h.dW2t, reference.dW2t + omega2 * e.dt, 1e-9 * reference.dW2t);
  }
  EXPECT_EQ(pScanHeaders[pnScanOrder[2]].dTime, reference.dTime);
}

TEST_F(TimeStamps, RealScansWhoseFileTimesFollowTheRecordedTimesNeedNoCorrection) {
  const std::string realData = testkit::RealDataDir();
  if (realData.empty()) GTEST_SKIP() << "real data not present";
  const fs::path data = fs::path(realData) / "abs-equilibrium-segb";
  if (!fs::exists(data / "00001.RA2")) GTEST_SKIP() << "real data not present";
  names.clear();
  for (int k = 1; k <= 44; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "%05d.RA2", k);
    // The scans are copied because the test changes their file times.
    fs::copy_file(data / name, folder.path() / name);
    ScanHeader h;
    int n = 0;
    float *r = nullptr, *y = nullptr, *third = nullptr;
    // Read once before the set is loaded, only to learn the recorded time; the three arrays belong
    // to the caller and are freed at once. The third may stay null.
    ASSERT_EQ(ReadScanFile(folder.file(name).c_str(), &h, &n, &r, &y, &third, nullptr, 0), 1);
    free_vector(r, 1, n);
    free_vector(y, 1, n);
    if (third) free_vector(third, 1, n);
    // With each file time set to a fixed base plus the recorded time, both spans are equal and the
    // factor is 1.
    SetFileTime(name, h.dRecordedTime);
    names.push_back(name);
  }
  Load();
  std::uint8_t failed = 1;
  EXPECT_DOUBLE_EQ(ReportTimeStampOutliers(true, &failed, nullptr, nullptr), 1.0);
  EXPECT_EQ(failed, 0);
  EXPECT_FALSE(CheckTimeStamps());
  EXPECT_TRUE(host.asked().empty());
  // Neither the direct call nor the check leaves a report for a factor of 1.
  EXPECT_FALSE(fs::exists(folder.file("timestampanalysis.RA2")));
}

}  // namespace
