// The Calculator's outside hydrodynamics programs as the user runs them.  HYDROPRO is a stand-in
// script in the program folder that really runs (testkit::RunningLauncher): it notes its working
// folder, writes a line to its output and a result file named after the first line of
// "hydropro.dat".  The result opens in an editor stand-in that records its arguments.  The
// BEST/BEMINE reader gets small output files; its numbers are checked against the Svedberg
// equation, its plot on the window rendered at 1400 x 1000.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "numerics/globals.h"
#include "platform/core/computation_state.h"
#include "platform/core/file_reading.h"
#include "platform/core/interrupt.h"
#include "platform/core/program_paths.h"
#include "platform/core/text_editor.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "tests/app/pane_window_fixture.h"
#include "tests/testkit/testkit.h"

namespace {

namespace fs = std::filesystem;
using Kind = testkit::Asked::Kind;

constexpr const char* kResult =
    "HYDROPRO results\nTranslational diffusion coefficient:  6.02E-07 cm2/s\n"
    "Sedimentation coefficient:   4.512E-13 sec\nRadius of gyration: 2.1E-07 cm\n";

class HydroPro : public panetest::PaneWindowTest {
 protected:
  void SetUp() override {
    PaneWindowTest::SetUp();
    launcher_ = std::make_unique<testkit::RunningLauncher>();
    editor_ = platform::TextEditor();
    platform::SetTextEditor({program.file("editor"), {}});
    testkit::WriteStandIn(program.file("editor"),
                          testkit::RecordingStandInBody(program.file("editor-record.txt")));
    testkit::WriteFile(program.file("teststruct.pdb"), "ATOM      1  N   MET A   1\n");
    WriteHydroPro(kResult);
  }
  void TearDown() override {
    platform::SetTextEditor(editor_);
    launcher_.reset();
    PaneWindowTest::TearDown();
  }
  // The stand-in: notes its folder, writes to its output, and writes result (none when empty) into
  // "<first line of hydropro.dat>.res".
  void WriteHydroPro(const std::string& result) {
    std::string body = "pwd > cwd.txt\necho 'stand-in of HYDROPRO running'\nbase=$(head -n 1 hydropro.dat)\n";
    if (!result.empty()) body += "cat > \"$base.res\" <<'END'\n" + result + "END\n";
    testkit::WriteStandIn(program.file("hydropro7cmsd.exe"), body);
  }
  // The answers of a run with "teststruct.pdb" present: the citation accepted, no web pages, the
  // parameters (nullopt: cancelled).
  void AnswerRun(const std::vector<std::optional<std::string>>& parameters) {
    program.dialogs.answerMessage(platform::IDYES);
    program.dialogs.answerMessage(platform::IDNO).answerMessage(platform::IDNO);
    for (const auto& p : parameters) program.dialogs.answerPrompt(p);
  }
  static std::vector<std::optional<std::string>> Standard() {
    return {"3.2", "-1", "293.15", "0.99823", "0.01002", "-1", "0.73"};
  }
  std::vector<testkit::Asked> Send(int id) {
    program.dialogs.clearAsked();
    w->SendCommand(id);
    return program.dialogs.asked();
  }
  static std::vector<testkit::Asked> OfKind(const std::vector<testkit::Asked>& asked, Kind kind) {
    std::vector<testkit::Asked> out;
    for (const auto& a : asked)
      if (a.kind == kind) out.push_back(a);
    return out;
  }
  std::string Work(const std::string& name) { return program.file("HydroPro/" + name); }
  testkit::RunningLauncher& launches() { return *launcher_; }

 private:
  std::unique_ptr<testkit::RunningLauncher> launcher_;
  platform::TextEditorSetting editor_;
};

TEST_F(HydroPro, RunWritesItsParametersRunsInItsFolderAndReports) {
  AnswerRun(Standard());
  const auto asked = Send(CM_START_HYDRO_PRO);
  EXPECT_TRUE(OfKind(asked, Kind::File).empty());  // teststruct.pdb needs no choice
  const auto prompts = OfKind(asked, Kind::Prompt);
  const std::vector<std::string> texts = {"AER (Angstroms)",
                                          "NSIG",
                                          "temperature (K)",
                                          "solvent density (g/ml)",
                                          "solvent viscosity (Poise)",
                                          "molecular weight (Da)",
                                          "partial-specific volume (ml/g)"};
  ASSERT_EQ(prompts.size(), texts.size());
  for (std::size_t k = 0; k < texts.size(); ++k) {
    EXPECT_EQ(prompts[k].prompt.prompt, texts[k]);
    EXPECT_EQ(prompts[k].caption, "HYDROPRO parameters");
  }
  EXPECT_EQ(prompts[0].prompt.initial, "3.200000");

  const std::string folder = Work("teststruct");
  EXPECT_EQ(testkit::ReadFile(folder + "/hydropro.dat"),
            "teststruct\nteststruct\nteststruct.pdb\n3.20,\t\t!AER, radius of atomic elements\n-1,\t\t!NSIG\n"
            "293.1,\t\t!Temperature (K)\n0.01002,\t\t!Solvent viscosity (Poise)\n-1.0,\t\t!Mw (Da)\n"
            "0.7300,\t\t!vbar (ml/g)\n0.99823,\t\t!Solvent density (g/ml)\n0,\n0,\n0,\n0,\n*" +
                std::string(19, ' '));
  EXPECT_EQ(testkit::ReadFile(folder + "/teststruct.pdb"), "ATOM      1  N   MET A   1\n");
  EXPECT_FALSE(fs::exists(folder + "/hydropro.bat"));

  // Started directly in the work folder, waited for, its output in "hydropro.log".
  ASSERT_GE(launches().launches.size(), 1u);
  const platform::LaunchRequest& run = launches().launches[0];
  EXPECT_EQ(run.program, folder + "/hydropro7cmsd.exe");
  EXPECT_TRUE(run.args.empty());
  EXPECT_TRUE(run.wait);
  EXPECT_EQ(run.workingFolder, folder);
  std::string cwd = testkit::ReadFile(folder + "/cwd.txt");
  if (!cwd.empty() && cwd.back() == '\n') cwd.pop_back();
  EXPECT_EQ(fs::canonical(cwd), fs::canonical(folder));
  EXPECT_EQ(testkit::ReadFile(folder + "/hydropro.log"), "stand-in of HYDROPRO running\n");

  // The result opens in the editor as one argument, and the report shows its line.
  ASSERT_EQ(launches().launches.size(), 2u);
  EXPECT_EQ(launches().launches[1].args, std::vector<std::string>{folder + "/teststruct.res"});
  const auto boxes = OfKind(asked, Kind::Message);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().caption, "HYDROPRO RESULTS");
  EXPECT_EQ(boxes.back().text.rfind("Sedimentation coefficient:   4.512E-13 sec\n\n(Compare experimental", 0),
            0u)
      << boxes.back().text;
  EXPECT_EQ(boxes.back().text.find("Error Messages:"), std::string::npos);
  EXPECT_EQ(bComputing.load(), 0);

  // A second run gets a folder of its own.
  AnswerRun(Standard());
  Send(CM_START_HYDRO_PRO);
  EXPECT_TRUE(fs::exists(Work("teststruct_") + "/teststruct.res"));
  EXPECT_EQ(launches().launches[2].workingFolder, Work("teststruct_"));
}

TEST_F(HydroPro, AFullDiskLeavesNoParametersBehindAndStartsNothing) {
  // Small enough that the program and the structure are copied and the parameters are not.
  testkit::WriteStandIn(program.file("hydropro7cmsd.exe"), "exit 0\n");
  AnswerRun(Standard());
  std::vector<testkit::Asked> asked;
  {
    testkit::FileSizeLimit full(64);
    asked = Send(CM_START_HYDRO_PRO);
  }
  const std::string folder = Work("teststruct");
  const auto boxes = OfKind(asked, Kind::Message);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().caption, "ERROR");
  EXPECT_EQ(boxes.back().text, "could not open " + folder + "/hydropro.dat for writing");
  EXPECT_TRUE(launches().launches.empty());
  EXPECT_TRUE(fs::exists(folder + "/teststruct.pdb"));
  for (const std::string& name : testkit::FolderEntries(folder))
    EXPECT_TRUE(name == "hydropro7cmsd.exe" || name == "teststruct.pdb") << name;
}

TEST_F(HydroPro, BeadRadiiAreAskedAndWrittenOnlyWithNsig) {
  AnswerRun({"3.0", "1", "1.5", "2.5", "293.15", "0.99823", "0.01002", "-1", "0.73"});
  const auto prompts = OfKind(Send(CM_START_HYDRO_PRO), Kind::Prompt);
  ASSERT_EQ(prompts.size(), 9u);
  EXPECT_EQ(prompts[2].prompt.prompt, "SIGMIN");
  EXPECT_EQ(prompts[2].prompt.initial, "1.000000");
  EXPECT_EQ(prompts[3].prompt.prompt, "SIGMAX");
  const std::string dat = testkit::ReadFile(Work("teststruct") + "/hydropro.dat");
  EXPECT_NE(
      dat.find("3.00,\t\t!AER, radius of atomic elements\n2,\t\t!NSIG\n1.50,\t\t!SIGMIN\n2.50,\t\t!SIGMAX\n"
               "293.1,\t\t!Temperature (K)\n"),
      std::string::npos)
      << dat;
}

TEST_F(HydroPro, ResultFilesGiveErrorBlocksOrTheMissingFileMessage) {
  struct Case {
    const char* name;
    std::string result;
    std::string begins;  // the last box's text begins so
    const char* caption;
  };
  const std::vector<Case> cases = {
      {"error lines",
       "*** WARNING: too few minibeads\nstep\n*** ERROR: SIGMIN too small\n" + std::string(kResult),
       "Error Messages:\n*** WARNING: too few minibeads\n*** ERROR: SIGMIN too small\n\n\nSedimentation "
       "coefficient:",
       "HYDROPRO RESULTS"},
      {"no result file", "", "ERROR - no results file created", "ERROR"},
  };
  for (const Case& c : cases) {
    WriteHydroPro(c.result);
    AnswerRun(Standard());
    const auto boxes = OfKind(Send(CM_START_HYDRO_PRO), Kind::Message);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().caption, c.caption) << c.name;
    EXPECT_EQ(boxes.back().text.rfind(c.begins, 0), 0u) << c.name << ":\n" << boxes.back().text;
  }
}

TEST_F(HydroPro, AKeyPressEndsHydroProAndTheCommand) {
  testkit::WriteStandIn(program.file("hydropro7cmsd.exe"), "exec sleep 600\n");
  AnswerRun(Standard());
  std::vector<testkit::Asked> asked;
  {
    testkit::PollScript polls;
    polls.At(1, [&] { testkit::PressKey(*w, Qt::Key_Space, Qt::NoModifier, " "); });
    asked = Send(CM_START_HYDRO_PRO);
  }
  ASSERT_EQ(launches().results.size(), 1u);
  EXPECT_TRUE(launches().results[0].stopped);
  const auto boxes = OfKind(asked, Kind::Message);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().text, "HYDROPRO stopped by user interrupt");
  EXPECT_EQ(bComputing.load(), 0);
}

TEST_F(HydroPro, AMissingProgramIsLocatedAndCopiedUnderItsName) {
  fs::remove(program.file("hydropro7cmsd.exe"));
  // Cancel: the offer to download it; Yes opens the page.
  program.dialogs.answerFileCancel().answerMessage(platform::IDYES);
  auto asked = Send(CM_START_HYDRO_PRO);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].caption, "ERROR");
  EXPECT_EQ(asked[0].text, "Could not find HydroPro file \"hydropro7cmsd.exe\" in folder " + szProgramFolder +
                               ".\nPlease locate this file!");
  EXPECT_EQ(asked[1].file.title, "please locate the file \"hydropro7cmsd.exe\"");
  EXPECT_EQ(asked[1].file.filters.at(0).pattern, "hydropro7cmsd.*");
  EXPECT_EQ(asked[2].caption, "no HYDROPRO file");
  EXPECT_EQ(launches().urls.size(), 1u);

  // A located file is copied into the program folder, executable, and the command goes on.
  fs::create_directories(program.file("downloads"));
  testkit::WriteFile(program.file("downloads/hydropro7cmsd.exe"), "#!/bin/sh\n");
  program.dialogs.answerFiles(program.file("downloads"), {"hydropro7cmsd.exe"});
  program.dialogs.answerMessage(platform::IDNO);  // the citation declined: the command ends
  asked = Send(CM_START_HYDRO_PRO);
  EXPECT_EQ(asked.back().caption, "HYDROPRO");
  const auto perms = fs::status(program.file("hydropro7cmsd.exe")).permissions();
  EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(testkit::ReadFile(program.file("hydropro7cmsd.exe")), "#!/bin/sh\n");
  EXPECT_FALSE(fs::exists(program.file("HydroPro")));
}

TEST_F(HydroPro, WithoutTheTestStructureTheStructureIsChosen) {
  fs::remove(program.file("teststruct.pdb"));
  fs::create_directories(program.file("structures"));
  testkit::WriteFile(program.file("structures/1abc.pdb"), "ATOM\n");
  program.dialogs.answerMessage(platform::IDYES);
  program.dialogs.answerFileCancel();
  auto files = OfKind(Send(CM_START_HYDRO_PRO), Kind::File);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].file.title, "please select the pdb file");
  EXPECT_EQ(files[0].file.filters.at(0).pattern, "pdb.*;*.pdb");
  EXPECT_FALSE(fs::exists(program.file("HydroPro")));

  program.dialogs.answerMessage(platform::IDYES);
  program.dialogs.answerFiles(program.file("structures"), {"1abc.pdb"});
  program.dialogs.answerMessage(platform::IDNO).answerMessage(platform::IDNO);
  for (const auto& p : Standard()) program.dialogs.answerPrompt(p);
  Send(CM_START_HYDRO_PRO);
  EXPECT_EQ(testkit::ReadFile(Work("1abc") + "/hydropro.dat").rfind("1abc\n1abc\n1abc.pdb\n", 0), 0u);
  EXPECT_TRUE(fs::exists(Work("1abc") + "/1abc.res"));
}

// ---- BEST/BEMINE ---------------------------------------------------------------------------------------

std::string Model(int triangles, const std::string& d) {
  return "  Number of Surface Patches   " + std::to_string(triangles) + "\n  DTT(EXACT) = " + d + "\n";
}

class BestBemine : public HydroPro {
 protected:
  // Command 885 on a file with the given text; the prompts get M and v, the report's question
  // gets answer.  What was asked.
  std::vector<testkit::Asked> Read(const std::string& name, const std::string& text,
                                   int answer = platform::IDNO) {
    testkit::WriteFile(program.file("bemine/" + name), text);
    program.dialogs.answerPrompt("100000").answerPrompt("0.73");
    program.dialogs.answerFiles(program.file("bemine"), {name});
    program.dialogs.answerMessage(answer);
    return Send(CM_EXTRACT_S_FROM_BEMINE);
  }
};

TEST_F(BestBemine, SmallFilesGiveTheirReportOrTheirMessage) {
  fs::create_directories(program.file("bemine"));
  // Five models: four near D = 6e-7 - 2e-5 / N, the smallest (250 triangles) far off.
  // Five models: four near D = 6e-7 - 2e-5 / N with a scatter of 2e-11 to 4e-11 (so that the line
  // through the three largest is no much better fit), the smallest (250 triangles) 2e-8 below it.
  const std::string five = Model(8000, "5.9752E-07") + Model(4000, "5.9496E-07") + Model(2000, "5.9004E-07") +
                           Model(1000, "5.7998E-07") + Model(250, "5.0E-07");
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> fragments;  // in the last box
  };
  const std::string path = program.file("bemine/");
  const std::vector<Case> cases = {
      {"one",
       "BEST output\n" + Model(1200, "6.0E-07"),
       {"reading " + path + "one\nfound 1 D-values:\n1200 triangles - D = 6.000000e-07\n",
        "\nextrapolation to 1/N = 0 gives D = 6.000000e-07 cm^2/sec\n",
        "with Mw = 100000.000000 Da and vbar = 0.730000 ml/g, this results in an s-value of 6.678",
        " S\n\n show extrapolation plot?"}},
      {"five",
       five,
       {"found 5 D-values:\n8000 triangles", "\n250 triangles - D = 5.000000e-07\n",
        "\nextrapolation of 4 largest models to 1/N = 0 gives D = "}},
      {"end", Model(1500, "6.0E-07") + "Number of Surface Patches", {"found 1 D-values:\n1500 triangles"}},
      {"empty", "", {"\n\aAttention: could not read " + path + "empty into memory"}},
      {"nomarker", "DTT(EXACT) = 6.0E-07\n", {"\n\ano diffusion data found in " + path + "nomarker"}},
  };
  for (const Case& c : cases) {
    const std::string name = c.name;
    const bool report = name == "one" || name == "five" || name == "end";
    if (!report) {
      // An error box, not the report's question.
      testkit::WriteFile(program.file("bemine/" + name), c.text);
      program.dialogs.answerPrompt("100000").answerPrompt("0.73");
      program.dialogs.answerFiles(program.file("bemine"), {name});
    }
    const auto asked = report ? Read(name, c.text) : Send(CM_EXTRACT_S_FROM_BEMINE);
    ASSERT_FALSE(asked.empty()) << name;
    const std::string& text = asked.back().text;
    for (const std::string& f : c.fragments)
      EXPECT_NE(text.find(f), std::string::npos) << name << ":\n" << text;
    if (report) {
      EXPECT_EQ(asked.back().caption, "read BEST/BEMINE") << name;
    }
    if (name == "five") {
      const std::string label = "gives D = ";
      const double d0 = std::strtod(text.c_str() + text.find(label) + label.size(), nullptr);
      EXPECT_NEAR(d0, 6.0e-7, 2e-11);
      // s of 1e5 g/mol at that D: 6.678 S.
      const std::string sLabel = "s-value of ";
      EXPECT_NEAR(std::strtod(text.c_str() + text.find(sLabel) + sLabel.size(), nullptr), 6.678, 1e-3);
    }
  }
  EXPECT_EQ(pSidePlot, nullptr);
}

// A folder chosen as the output file, or a file whose read fails part way: the open error, and
// the window goes on.
TEST_F(BestBemine, FoldersAndFailedReadsAreFilesThatCannotBeOpened) {
  fs::create_directories(program.file("bemine/run7"));
  testkit::WriteFile(program.file("bemine/out"), "BEST output\n" + Model(1200, "6.0E-07"));
  for (const char* name : {"run7", "out"}) {
    program.dialogs.answerPrompt("100000").answerPrompt("0.73");
    program.dialogs.answerFiles(program.file("bemine"), {name});
    std::vector<testkit::Asked> asked;
    {
      platform::ScopedReadFault fault(20);
      asked = Send(CM_EXTRACT_S_FROM_BEMINE);
    }
    ASSERT_FALSE(asked.empty()) << name;
    EXPECT_EQ(asked.back().text, "\n\aAttention: could not open " + program.file("bemine/") + name);
  }
  EXPECT_EQ(pSidePlot, nullptr);
}

TEST_F(BestBemine, ExtrapolationPlotIsShownOverThePanes) {
  fs::create_directories(program.file("bemine"));
  w->RenderClient();
  const std::string three = Model(4000, "5.95E-07") + Model(2000, "5.90E-07") + Model(1000, "5.80E-07");
  Read("three", three, platform::IDYES);
  ASSERT_NE(pSidePlot, nullptr);
  EXPECT_STREQ(pSidePlot->szXLabel, "1/n");
  EXPECT_STREQ(pSidePlot->szYLabel, "D (F)");
  EXPECT_EQ(nMarkSize, 15);
  EXPECT_EQ(pSidePlot->GetCurveStyle(0), 6);
  EXPECT_EQ(pSidePlot->GetCurveStyle(1), -1);
  // D = 6e-7 - 2e-5 x exactly: the line from x = 0 (6.0 F) to 1.1 x_3 = 1.1e-3 (5.78 F).
  EXPECT_FLOAT_EQ(pSidePlot->xMin, 0);
  EXPECT_NEAR(pSidePlot->xMax, 1.1e-3, 1e-9);
  EXPECT_NEAR(pSidePlot->yMin, 0.99 * 5.78, 1e-4);
  EXPECT_NEAR(pSidePlot->yMax, 1.01 * 6.0, 1e-4);
  std::vector<platform::Primitive> log;
  w->SetDrawLog(&log);
  const QImage image = w->RenderClient();
  w->SetDrawLog(nullptr);
  EXPECT_EQ(panetest::CountPictures(log, "side plot"), 1);
  EXPECT_EQ(image.size(), QSize(1400, 1000));
  testkit::SaveImage(image, "best-bemine-extrapolation-1400x1000.png");
  EXPECT_EQ(pSidePlot, nullptr);  // shown once
  nMarkSize = 8;
}

}  // namespace
