// The result files of an approach to equilibrium, byte by byte where their format is fixed, read
// back through the scan-file reader where other tools read them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "equilibrium/approach_to_eq_sim.h"
#include "equilibrium/globals.h"
#include "numerics/nrutil.h"
#include "platform/core/file_reading.h"
#include "platform/core/program_paths.h"
#include "scandata/scanfile_format.h"
#include "speedprofile/rotor_speed_profile.h"
#include "tests/testkit/core.h"
#include "tests/testkit/text.h"

namespace fs = std::filesystem;

namespace {

// A simulation of hours with made-up scans (scan i is i times the equilibrium profile's shape
// scaled by 1/i): the files do not depend on how the scans were made.
std::unique_ptr<CApproachToEqSim> Filled(float hours, float step = 0.002f) {
  auto sim = std::make_unique<CApproachToEqSim>();
  // The step has to be set before Setup, which lays out the radial grid: the 0.45 cm column gives
  // 226 points at 0.002 cm and 10 points at 0.05 cm.
  sim->fRadialStep = step;
  // Species count from 1, so element 0 is padding and the values for the single species sit at
  // index 1.
  const float c0[2] = {0, 1}, s[2] = {0, 4.31f}, D[2] = {0, 5.957e-7f};
  EXPECT_TRUE(sim->Setup(nullptr, {.durationH = hours,
                                   .bottom = 7.2f,
                                   .meniscus = 6.75f,
                                   .rightLimit = 7.15f,
                                   .leftLimit = 6.77f,
                                   .nSpecies = 1,
                                   .c0 = c0,
                                   .s = s,
                                   .D = D,
                                   .vbar = 0.73f,
                                   .temperature = 20,
                                   .rpm = 15000}));
  // Each scan is a blend of the uniform loading 1 and the equilibrium profile. With 20 outputs
  // scan 10 lies halfway between them and scan 20 is the equilibrium profile itself.
  for (int i = 1; i <= sim->nOutputs; ++i)
    for (int j = 1; j <= sim->nPoints; ++j)
      sim->pScans[i][j] = 1 + (sim->pEqProfile[j] - 1) * i / sim->nOutputs;
  // The rms and maximum differences are computed from the scans, so this must follow the filling
  // loop. WriteDeltaEqFile prints them.
  sim->EvaluateApproach(0.001f, 0.001f);
  return sim;
}

// Points the global paths at a fresh temporary folder for one test. Members are destroyed in
// reverse order, so the folder goes first and the globals are put back last.
struct Paths {
  testkit::GlobalsRestorer keep;
  testkit::TempFolder folder;
  Paths() {
    // The globals must be registered before the assignments below, or the temporary paths would be
    // kept as the values to restore. The two run settings are included because tests set them
    // after constructing this.
    keep.keep(szTempFolder, szFenkParamsFile, xInitialRpm, bContinueHistory);
    szTempFolder = folder.str();
    szFenkParamsFile = folder.file("ravlensimappeqparams.ini");
  }
};

}  // namespace

TEST(ApproachFiles, DifferenceCourseAndScans) {
  testkit::ScriptedDialogHost host;
  Paths p;
  // With no initial speed and no continued history the run starts from rest, which the checks for
  // absent initial files at the end depend on.
  xInitialRpm = 0;
  bContinueHistory = 0;
  auto sim = Filled(10);
  // One output every half hour: 10 h give 20.
  ASSERT_EQ(sim->nOutputs, 20);
  const std::string anchor = p.folder.file("best.txt");
  // Only the file name of the second argument counts. The file lands in the folder of the anchor,
  // not in the one named here.
  ASSERT_TRUE(sim->WriteDeltaEqFile(anchor, "C:\\elsewhere\\optimized_DeltaEQ.txt"));
  const std::string delta = testkit::ReadFile(p.folder.file("optimized_DeltaEQ.txt"));
  const std::vector<std::string> lines = testkit::SplitLines(delta);
  // Line k holds output k, starting at 0.5 h, so 19 lines stop short of output 20: the last output
  // is not listed.
  ASSERT_EQ(lines.size(), 19u);
  char want[128];
  std::snprintf(want, sizeof want, "%f\t%f\t%f\n", sim->pTimeH[3], sim->pRmsDiff[3], sim->pMaxDiff[3]);
  EXPECT_EQ(lines[2] + "\n", want);
  EXPECT_EQ(lines[0].substr(0, 9), "0.500000\t");
  EXPECT_EQ(delta.back(), '\n');

  // The return value counts the files that could not be written, so 0 means full success.
  EXPECT_EQ(sim->WriteSimulatedScans(anchor), 0);
  for (int i : {1, 7, 20}) {
    char name[16];
    std::snprintf(name, sizeof name, "%05d.R00", i);
    SCOPED_TRACE(name);
    ScanHeader h;
    int n = 0;
    float *r = nullptr, *c = nullptr, *third = nullptr;
    // The reader returns 1 on success and hands over vectors indexed from 1 to n, which the caller
    // must release with free_vector using the same bounds.
    ASSERT_EQ(ReadForeignScanFile(p.folder.file(name).c_str(), &h, &n, &r, &c, &third), 1);
    EXPECT_EQ(h.cType, 'R');
    EXPECT_EQ(h.nCell, 1);
    EXPECT_FLOAT_EQ(h.fRpm, 15000);
    EXPECT_DOUBLE_EQ(h.dTime, 1800.0 * i);
    EXPECT_NE(std::string(h.szComment).find("simulated approach to equilibrium"), std::string::npos);
    EXPECT_NE(std::string(h.szComment).find("[T OK]"), std::string::npos);
    // This has to stop the test on a mismatch, because the next lines index point 226 directly.
    ASSERT_EQ(n, 226);
    EXPECT_NEAR(r[226], 7.2, 1e-4);
    EXPECT_NEAR(c[100], sim->pScans[i][100], 1e-5 * std::fabs(sim->pScans[i][100]));
    free_vector(r, 1, n);
    free_vector(c, 1, n);
    // The third column is optional. Its pointer stays null when the file has none, so it is freed
    // only when set.
    if (third) free_vector(third, 1, n);
  }
  ScanHeader h;
  int n = 0;
  float *r = nullptr, *c = nullptr, *third = nullptr;
  ASSERT_EQ(ReadForeignScanFile(p.folder.file("eq.R00").c_str(), &h, &n, &r, &c, &third), 1);
  // 10 h in seconds, the same time as the last output carries.
  EXPECT_DOUBLE_EQ(h.dTime, 36000);
  EXPECT_NEAR(c[226], sim->pEqProfile[226], 1e-5 * sim->pEqProfile[226]);
  free_vector(r, 1, n);
  free_vector(c, 1, n);
  if (third) free_vector(third, 1, n);
  // From rest with uniform loading: no initial files.
  EXPECT_FALSE(fs::exists(p.folder.file("initial1.R00")));
  EXPECT_FALSE(fs::exists(p.folder.file("initial_speedsteps.txt")));
  // There are 20 outputs, so numbering must end at 00020.
  EXPECT_FALSE(fs::exists(p.folder.file("00021.R00")));
}

TEST(ApproachFiles, InitialStateFiles) {
  testkit::ScriptedDialogHost host;
  Paths p;
  struct Case {
    const char* what;
    bool history;
    bool wantSteps;
  };
  // The order matters: the history case writes initial_speedsteps.txt, which is not removed
  // between passes, so the case that expects no such file has to run first.
  for (const Case& c : {Case{"initial equilibrium", false, false}, Case{"continued history", true, true}}) {
    SCOPED_TRACE(c.what);
    // Both passes share one folder. Without this the second pass could read the file left by the
    // first.
    fs::remove(p.folder.file("initial1.R00"));
    auto sim = Filled(2);
    CRotorSpeedProfile history;
    // Two steps, counted from index 1: 20000 rpm from the start, then 15000 rpm from 3600 s, both
    // at 280 rpm/s.
    const float t[3] = {0, 0, 3600}, w[3] = {0, 20000, 15000}, a[3] = {0, 280, 280};
    ASSERT_TRUE(history.SetSteps(2, t, w, a));
    if (c.history) {
      bContinueHistory = 1;
      xInitialRpm = 0;
      ASSERT_TRUE(sim->MakeInitialDistribution(0, &history, 1800, 0));
    } else {
      bContinueHistory = 0;
      xInitialRpm = 10000;
      ASSERT_TRUE(sim->MakeInitialDistribution(10000, nullptr, 0, 0));
    }
    EXPECT_EQ(sim->WriteSimulatedScans(p.folder.file("x.txt")), 0);
    ScanHeader h;
    int n = 0;
    float *r = nullptr, *v = nullptr, *third = nullptr;
    ASSERT_EQ(ReadForeignScanFile(p.folder.file("initial1.R00").c_str(), &h, &n, &r, &v, &third), 1);
    EXPECT_NE(std::string(h.szComment).find("initial for approach to equilibrium"), std::string::npos);
    // A continued history stamps its own length, 1800 s here. An initial equilibrium has no such
    // length and carries the nominal 100000 s.
    EXPECT_DOUBLE_EQ(h.dTime, c.history ? 1800 : 100000);
    EXPECT_NEAR(v[50], sim->pInitial[1][50], 1e-5);
    free_vector(r, 1, n);
    free_vector(v, 1, n);
    if (third) free_vector(third, 1, n);
    // Initial files are numbered by species, and this simulation has one.
    EXPECT_FALSE(fs::exists(p.folder.file("initial2.R00")));
    EXPECT_EQ(fs::exists(p.folder.file("initial_speedsteps.txt")), c.wantSteps);
    if (c.wantSteps) {
      CRotorSpeedProfile back;
      ASSERT_TRUE(back.ReadFile(p.folder.file("initial_speedsteps.txt").c_str()));
      EXPECT_EQ(back.nSteps, 2);
      EXPECT_FLOAT_EQ(back.pSpeed[2], 15000);
    }
  }
}

TEST(ApproachFiles, SpeedStepsCourseParametersAndMethod) {
  testkit::ScriptedDialogHost host;
  Paths p;
  // Mixed line endings and a last line without a newline show whether the copy is made byte for
  // byte.
  testkit::WriteFile(szFenkParamsFile, "15000.000000\n0.000000\n280.000000\r\nlast");
  const std::string best = p.folder.file("best.txt");
  // The old copy is longer than the new content, so any failure to truncate it would leave a tail
  // that the comparison below catches.
  testkit::WriteFile(p.folder.file("simparams.txt"), "an old copy that is much longer than the new one\n");

  auto sim = Filled(10);
  const float t[3] = {0, 0, 3600}, w[3] = {0, 15000, 20000}, a[3] = {0, 280, 280};
  sim->SetSpeedSchedule(2, t, w, a, 2);
  ASSERT_TRUE(sim->SaveSpeedSteps(best, false));
  EXPECT_EQ(testkit::ReadFile(best),
            "0.000000\t15000.000000\t280.000000\n3600.000000\t20000.000000\t280.000000");
  // The course has two points per step, the start and end of its ramp, in hours. 15000 rpm at 280
  // rpm/s takes 53.571 s, or 0.014881 h; the further 5000 rpm take 17.857 s, so the second ramp
  // ends at 3617.857 s, or 1.004960 h.
  EXPECT_EQ(testkit::ReadFile(p.folder.file("best_rpmtimecourse.txt")),
            "0.000000\t0.000000\n0.014881\t15000.000000\n1.000000\t15000.000000\n1.004960\t20000.000000");
  EXPECT_EQ(testkit::ReadFile(p.folder.file("simparams.txt")), testkit::ReadFile(szFenkParamsFile));

  // The method file as the EQU writer gives it for these steps.
  ASSERT_TRUE(sim->WriteEquMethod(best, 300, 20, 5, 10, false));
  const std::string equ = testkit::ReadFile(p.folder.file("best.EQU"));
  const std::string rows = testkit::ReadFile(p.folder.file("MethodRows.txt"));
  // The writer also puts a MethodRows.txt beside the method file, so the direct run needs its own
  // folder to keep the two sets apart.
  testkit::TempFolder other;
  CRotorSpeedProfile direct;
  ASSERT_TRUE(direct.SetSteps(2, t, w, a));
  ASSERT_TRUE(direct.WriteEquMethod(other.file("direct.EQU").c_str(), 300, 20, 5, 10, false));
  EXPECT_EQ(equ, testkit::ReadFile(other.file("direct.EQU")));
  EXPECT_EQ(rows, testkit::ReadFile(other.file("MethodRows.txt")));
  EXPECT_EQ(equ.substr(0, 10), "15000\n280\n");

  // One step: two points of the course; none: an empty course and speed-step file.
  auto one = Filled(1);
  // The arrays still hold two steps, but the count of 1 limits the schedule to the first.
  one->SetSpeedSchedule(1, t, w, a, 2);
  ASSERT_TRUE(one->WriteRpmTimeCourse(p.folder.file("one.txt"), false));
  EXPECT_EQ(testkit::ReadFile(p.folder.file("one.txt")), "0.000000\t0.000000\n0.014881\t15000.000000");
  auto none = Filled(1);
  ASSERT_TRUE(none->SaveSpeedSteps(p.folder.file("none.txt"), false));
  EXPECT_EQ(testkit::ReadFile(p.folder.file("none.txt")), "");
  EXPECT_EQ(testkit::ReadFile(p.folder.file("none_rpmtimecourse.txt")), "");
  EXPECT_EQ(host.asked().size(), 0u);
}

TEST(ApproachFiles, OpensInTheTextEditor) {
  testkit::ScriptedDialogHost host;
  testkit::RecordingLauncher launcher;
  Paths p;
  testkit::WriteFile(szFenkParamsFile, "1\n");
  auto sim = Filled(1);
  const float t[2] = {0, 0}, w[2] = {0, 15000}, a[2] = {0, 280};
  sim->SetSpeedSchedule(1, t, w, a, 2);
  ASSERT_TRUE(sim->SaveSpeedSteps(p.folder.file("steps.txt"), true));
  ASSERT_TRUE(sim->WriteRpmTimeCourse(p.folder.file("course.txt"), true));
  // The editor may be started through either route the launcher records. For a launch with
  // arguments the last one is taken as the file.
  std::vector<std::string> opened = launcher.files;
  for (const auto& l : launcher.launches)
    if (!l.args.empty()) opened.push_back(l.args.back());
  // SaveSpeedSteps also writes a course file of its own, but opens only the speed steps, so two
  // calls give two opened files.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], p.folder.file("steps.txt"));
  EXPECT_EQ(opened[1], p.folder.file("course.txt"));
}

TEST(ApproachFiles, PlotDataFile) {
  testkit::ScriptedDialogHost host;
  Paths p;
  // 30 scans asked of 25 outputs on 226 points.
  auto sim = Filled(12.5f);
  ASSERT_EQ(sim->nOutputs, 25);
  // The result is the number of scans written, limited here by the 25 outputs although 30 were
  // asked for.
  ASSERT_EQ(WriteFenkSvdfrDataFile("", *sim, 30), 25);
  std::vector<std::string> lines = testkit::SplitLines(testkit::ReadFile(p.folder.file("svdfrdata.dat")));
  ASSERT_EQ(lines.size(), 226u);
  // Each line starts with a triple of zeros, followed by one triple per scan: radius, value, and
  // the value again.
  const std::string zeros = "0.000000e+00 0.000000e+00 0.000000e+00 ";
  EXPECT_EQ(lines[0].substr(0, zeros.size()), zeros);
  char scan3[80];
  std::snprintf(scan3, sizeof scan3, "%e %e %e ", sim->pRadius[10], sim->pScans[3][10], sim->pScans[3][10]);
  // Line index 9 is grid point 10. The search string joins the zero triple with scans 1, 2 and 3,
  // so it also fixes their order and that nothing stands between them.
  EXPECT_NE(lines[9].find(zeros +
                          [&] {
                            std::string first;
                            char buf[80];
                            for (int i = 1; i <= 2; ++i) {
                              std::snprintf(buf, sizeof buf, "%e %e %e ", sim->pRadius[10],
                                            sim->pScans[i][10], sim->pScans[i][10]);
                              first += buf;
                            }
                            return first + scan3;
                          }()),
            std::string::npos);
  EXPECT_EQ(lines[9].size(), lines[0].size());

  // More scans than grid points: the lines beyond a scan's grid hold zeros.
  auto coarse = Filled(12.5f, 0.05f);
  ASSERT_EQ(coarse->nPoints, 10);
  ASSERT_EQ(WriteFenkSvdfrDataFile(p.folder.file("coarse.dat"), *coarse, 30), 25);
  lines = testkit::SplitLines(testkit::ReadFile(p.folder.file("coarse.dat")));
  // The line count is the larger of grid points and scans: 25 scans against 10 points give 25
  // lines, where the fine grid gave 226.
  ASSERT_EQ(lines.size(), 25u);
  std::string allZeros;
  // The leading triple plus 25 scans make 26 triples.
  for (int k = 0; k < 26; ++k) allZeros += zeros;
  // Index 10 is the first line past the 10 grid points, and index 9 below is the last one with
  // data.
  EXPECT_EQ(lines[10], allZeros);
  EXPECT_NE(lines[9], allZeros);

  // A file that cannot be made: 0 and the message.
  EXPECT_EQ(WriteFenkSvdfrDataFile(p.folder.file("missing/svdfrdata.dat"), *sim, 30), 0);
  EXPECT_EQ(host.countContaining("could not open"), 1);
}

TEST(ApproachFiles, NumberedResultFolders) {
  Paths p;
  const std::string first = NumberedResultPath("optimizedoverspeedsteps", "optimizedoverspeedsteps");
  // Folder and file get the same number, and the call creates the folder itself.
  EXPECT_EQ(first, p.folder.str() + "optimizedoverspeedsteps1/optimizedoverspeedsteps1.txt");
  EXPECT_TRUE(fs::is_directory(p.folder.file("optimizedoverspeedsteps1")));
  // The folder alone does not count; its result file does.
  EXPECT_EQ(NumberedResultPath("optimizedoverspeedsteps", "optimizedoverspeedsteps"), first);
  testkit::WriteFile(first, "0\t15000\t280");
  EXPECT_EQ(NumberedResultPath("optimizedoverspeedsteps", "optimizedoverspeedsteps"),
            p.folder.str() + "optimizedoverspeedsteps2/optimizedoverspeedsteps2.txt");
  // Numbers are counted separately for each folder name, so this starts at 1 although the other
  // folder already holds a result.
  EXPECT_EQ(NumberedResultPath("backupoptimizedoverspeedsteps", "optimizedoverspeedsteps"),
            p.folder.str() + "backupoptimizedoverspeedsteps1/optimizedoverspeedsteps1.txt");
}

TEST(ApproachFiles, UnwritableFilesAreSkipped) {
  testkit::ScriptedDialogHost host;
  Paths p;
  xInitialRpm = 0;
  bContinueHistory = 0;
  auto sim = Filled(2);
  // A folder in the place of scan 2: that file fails, the others are written.
  fs::create_directory(p.folder.file("00002.R00"));
  EXPECT_EQ(sim->WriteSimulatedScans(p.folder.file("x")), 1);
  EXPECT_TRUE(fs::exists(p.folder.file("00001.R00")));
  EXPECT_TRUE(fs::exists(p.folder.file("00004.R00")));
  EXPECT_TRUE(fs::exists(p.folder.file("eq.R00")));
  EXPECT_EQ(host.countContaining("could not open"), 1);
  EXPECT_EQ(host.countContaining("00002.R00"), 1);

  // A missing folder: every file reports, none is written.
  host.clear();
  // 2 h give 4 scans, and eq.R00 makes the fifth failure.
  EXPECT_EQ(sim->WriteSimulatedScans(p.folder.file("missing/x")), 5);
  EXPECT_EQ(host.countContaining("\n\aAttention: could not open"), 5);
  EXPECT_FALSE(sim->WriteDeltaEqFile(p.folder.file("missing/x"), "optimized_DeltaEQ.txt"));
  EXPECT_EQ(host.countContaining("optimized_DeltaEQ.txt"), 1);
}

// The parameters copied beside the run: a folder in their place, or a read that fails part way,
// is reported and the run's own files are still written.
TEST(ApproachFiles, UnreadableParametersAreReportedAndTheRunIsWritten) {
  testkit::ScriptedDialogHost host;
  Paths p;
  auto sim = Filled(2);
  const float t[2] = {0, 0}, w[2] = {0, 15000}, a[2] = {0, 280};
  sim->SetSpeedSchedule(1, t, w, a, 2);
  fs::create_directory(szFenkParamsFile);
  EXPECT_TRUE(sim->SaveSpeedSteps(p.folder.file("a.txt"), false));
  // The folder has to go before a real parameter file can take its name.
  fs::remove(szFenkParamsFile);
  testkit::WriteFile(szFenkParamsFile, "15000.000000\n0.000000\n280.000000\n");
  {
    // The fault lasts only for this block, so the file reads in the checks below are not affected.
    platform::ScopedReadFault fault(8);
    EXPECT_TRUE(sim->SaveSpeedSteps(p.folder.file("b.txt"), false));
  }
  // One message for the folder and one for the interrupted read.
  EXPECT_EQ(host.countContaining("\n\aAttention: could not open " + szFenkParamsFile), 2);
  // A read that fails part way must not leave a partial copy behind.
  EXPECT_FALSE(fs::exists(p.folder.file("simparams.txt")));
  EXPECT_EQ(testkit::ReadFile(p.folder.file("b.txt")), "0.000000\t15000.000000\t280.000000");
}
