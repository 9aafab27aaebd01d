// The fit report: its text for the file and for the clipboard ("Copy Fit Parameters", command
// 204), the lines that depend on the model, and where the file goes.

#include "fit/fit_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/app/parameters_fixture.h"
#include "tests/testkit/testkit.h"

namespace {

// A file that cannot be opened gives an empty string, so a report that was never written shows up
// as a failed comparison or search in the test.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class FitReport : public paramstest::ParametersTest {
 public:
  // Components 1 and 3 by M and s, the cell, the fit range and an rmsd of 0.01 over 2000 points.
  void SetUp() override {
    ParametersTest::SetUp();
    nLastFitSeed = 0;  // no fit has run: the report names no seed
    Reset();
  }
  // Run by SetUp and again before each case of LinesFollowTheModel, so a global that a case
  // changes and a later case depends on has to be set back here.
  void Reset() {
    Select({&bDiscreteSpecies});
    // Entries count from 1. With all flags cleared first, only the ones set below are reported as
    // floated.
    for (int k = 1; k <= 34; ++k) pbFitParams[k] = 0;
    // Leaving out component 2 between two included ones checks that the report skips it and still
    // numbers the next one 3.
    pbComponentIncluded[1] = pbComponentIncluded[3] = 1;
    pbComponentIncluded[2] = pbComponentIncluded[4] = 0;
    // Component c has its M in entry c, its s in entry c + 4 and its concentration in entry c + 8:
    // component 3 uses 3, 7 and 11. One of M and s is floated in each component, and not the same
    // one, so that swapped flags would show.
    pFitParams[1] = 50000, pbFitParams[1] = 1;
    pFitParams[5] = 4;
    pFitParams[3] = 100000;
    pFitParams[7] = 6.5f, pbFitParams[7] = 1;
    pFitParams[9] = 0.5f;
    pFitParams[11] = 0.25f;
    pFitParams[13] = 6.0f;
    pFitParams[14] = 7.2f;
    pFitParams[15] = 0.01f;
    pFitParams[24] = 0;
    FitLeftLim = 6.1f;
    FitRightLim = 7.0f;
    blocalAutoVaryBaseline = blocalFitTimeIndepNoise = 0;
    bExperimentalInitialDistribution = 0;
    bFitSimStartTime = 0;
    xRmsd = 0.01f;
    // The report derives SSR from these two: 0.01 squared times 2000 points is 0.2.
    FitRun().xNFitPoints = 2000;
  }
  std::string Clipboard() {
    w->SendCommand(CM_COPY_FIT_PARAMETERS);
    return program.clipboard.text();
  }
  std::string File() {
    std::string path = data.file("report.txt");
    // WriteFitReport saves under the scan file's extension, so a report left by an earlier call in
    // the same test would bring up the overwrite question.
    std::filesystem::remove(data.file("report.RA1"));
    WriteFitReport(path);
    // WriteFitReport has changed path to the name it really used, so this reads the .RA1 file and
    // not report.txt.
    return ReadText(path);
  }
};

TEST_F(FitReport, FileAndClipboardHoldTheReportLineByLine) {
  EXPECT_EQ(File(),
            "\n\ncomponent 1 included:\nM\t=\t50000.000000 g/Mol\t(floated)\ns\t=\t4.000 S\t\t\t(fixed)\n"
            "\n\ncomponent 3 included:\nM\t=\t100000.000000 g/Mol\t(fixed)\ns\t=\t6.500 S\t\t\t(floated)\n"
            "\n\nconcentrations = 0.500 | 0.250 | (first is total, next are fractions)"
            "\n\nmeniscus at \t6.0000 cm\t\t(fixed)\n"
            "bottom at \t7.2000 cm\t\t(fixed)\n\n"
            "baseline at \t0.01000 OD\t\t(fixed)\n"
            "\nfitted from 6.1000 to 7.0000 cm\n"
            "with constant initial distribution"
            "\nsimulation start time 0.000000 sec\t\t(fixed)\n"
            "\nrmsd=0.010000 (n=2000,SSR=0.200000)\n");
  // Unlike the file, the clipboard text has no line end after a component's s line, so one empty
  // line separates the blocks instead of two.
  EXPECT_EQ(Clipboard(),
            "\n\ncomponent 1 included:\nM\t=\t50000.000000 g/Mol\t(floated)\ns\t=\t4.000 S\t\t\t(fixed)"
            "\n\ncomponent 3 included:\nM\t=\t100000.000000 g/Mol\t(fixed)\ns\t=\t6.500 S\t\t\t(floated)"
            "\n\nconcentrations = 0.500 | 0.250 | (first is total, next are fractions)"
            "\n\nmeniscus at \t6.0000 cm\t\t(fixed)\n"
            "bottom at \t7.2000 cm\t\t(fixed)\n\n"
            "baseline at \t0.01000 OD\t\t(fitxed)\n"
            "\nfitted from 6.1000 to 7.0000 cm\n"
            "with constant initial distribution"
            "\nsimulation start time 0.000000 sec\t\t(fixed)\n"
            "\nrmsd=0.010000 (n=2000,SSR=0.200000)\n");
}

// One change to the Reset state and what it does to both texts. Fragments that span a line end
// also pin which line follows.
struct ReportCase {
  const char* what;
  std::function<void()> state;
  const char* inFile;       // a fragment of the file
  const char* inClipboard;  // a fragment of the clipboard text
  const char* inNeither;    // a fragment of neither (null: none)
};

TEST_F(FitReport, LinesFollowTheModel) {
  const std::vector<ReportCase> cases = {
      {"floated bottom: no empty line after it", [] { pbFitParams[14] = 1; },
       "bottom at \t7.2000 cm\t\t(floated)\nbaseline", "bottom at \t7.2000 cm\t\t(floated)\nbaseline",
       nullptr},
      {"time-invariant noise", [] { blocalFitTimeIndepNoise = 1; },
       "\t\t(fixed)\n\t\t(time independently fitted)\nfitted from",
       "\t\t(fitxed)\n\t\ttime independent baseline fitted\n\nfitted from", nullptr},
      {"no time-invariant noise", [] {}, "(fixed)\n\nfitted from", "(fitxed)\n\nfitted from",
       "time independent"},
      {"baseline solved with the amplitudes", [] { blocalAutoVaryBaseline = 1; }, "OD\t\t(floated)\n",
       "OD\t\t(floated)\n", "fitxed"},
      {"experimental initial distribution", [] { bExperimentalInitialDistribution = 1; },
       "with experimental initial distribution", "with experimental initial distribution", nullptr},
      {"components by D and s", [] { bFitMAndS = 0; }, "D\t=\t50000.000 *10^-7 cm^2/sec\t(floated)",
       "D\t=\t50000.000 *10^-7 cm^2/sec\t(floated)", "g/Mol"},
      {"a floated start time",
       [] {
         pFitParams[24] = 120;
         // The start time is floated through its own flag, while its value sits in entry 24 of the
         // vector.
         bFitSimStartTime = 1;
       },
       "\nsimulation start time 120.000000 sec\t\t(floated)\n",
       "\nsimulation start time 120.000000 sec\t\t(floated)\n", nullptr},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    c.state();
    const std::string file = File(), clipboard = Clipboard();
    EXPECT_NE(file.find(c.inFile), std::string::npos) << file;
    EXPECT_NE(clipboard.find(c.inClipboard), std::string::npos) << clipboard;
    // Searching a string for a null pointer is undefined, so cases without a forbidden fragment
    // skip this.
    if (c.inNeither) {
      EXPECT_EQ(file.find(c.inNeither), std::string::npos);
      EXPECT_EQ(clipboard.find(c.inNeither), std::string::npos);
    }
  }
}

TEST_F(FitReport, FileTakesTheExtensionOfTheFirstScanFile) {
  std::string path = data.file("fit.txt");
  WriteFitReport(path);
  EXPECT_EQ(path, data.file("fit.RA1"));
  EXPECT_TRUE(std::filesystem::exists(data.file("fit.RA1")));
  EXPECT_FALSE(std::filesystem::exists(data.file("fit.txt")));
}

TEST_F(FitReport, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
  const std::string target = data.file("fit.RA1");
  // The existing file has the final .RA1 name, not the requested .txt one, so the question must be
  // asked about the name after the extension is changed.
  testkit::WriteFile(target, "kept\n");
  std::string path = data.file("fit.txt");
  // The answer is set beforehand because the question comes up inside WriteFitReport.
  program.dialogs.answerMessage(platform::IDNO);
  WriteFitReport(path);
  EXPECT_EQ(Count("ERROR", "file " + target + " already exists!\nOverwrite?"), 1);
  EXPECT_EQ(Count("ERROR", "parameters not saved"), 1);
  EXPECT_EQ(ReadText(target), "kept\n");

  program.dialogs.answerMessage(platform::IDYES);
  WriteFitReport(path);
  EXPECT_NE(ReadText(target).find("component 1 included"), std::string::npos);
}

TEST_F(FitReport, AFileThatCannotBeWrittenIsReported) {
  // The folder does not exist, so opening fails. The message is expected to name the path with the
  // extension already replaced.
  std::string path = data.file("no such folder/fit.txt");
  WriteFitReport(path);
  EXPECT_EQ(Count("Error", "could not open " + data.file("no such folder/fit.RA1")), 1);
}

}  // namespace
