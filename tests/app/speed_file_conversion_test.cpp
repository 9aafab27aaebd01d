// Command 928 (and 199, which runs the same conversion): a speed-step file becomes the
// instrument's EQU method file with its side table, an EQU file becomes "speedsteps.txt", and the
// result opens in the text editor -- every question scripted, Cancel at any of them ends the
// command with nothing written.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/text_editor.h"
#include "resources/command_ids.h"
#include "tests/testkit/main_window.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSteps = "0.000000\t15000.000000\t300.000000\n3600.000000\t20000.000000\t300.000000\n";

// The two-step method of 90 s scans at 20 C with no final scans and at most one scan per step.
std::string TwoStepMethod() {
  std::string text =
      "15000\n300\n0:01\n20\n1\nNO\n15000\n300\n0:59\n20\n0\nNO\n"
      "20000\n300\n0:00\n20\n0\nNO\n20000\n300\nhold\n20\n0\nNO\n";
  for (int k = 5; k <= 100; ++k) text += "0\n400\n0:00\n20\n0\nNO\n";
  text.pop_back();
  return text;
}

class SpeedFileConversion : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    previousEditor_ = platform::TextEditor();
    platform::SetTextEditor({"texteditor", {}});
    w = &program.Start();
  }
  void TearDown() override { platform::SetTextEditor(previousEditor_); }
  // The input dialog, then the output dialog (none when output is empty), then the prompts.
  void Script(const std::string& input, const std::string& output,
              const std::vector<std::optional<std::string>>& prompts) {
    auto& d = program.dialogs;
    d.clear();
    d.answerFiles(data.path().string(), {input});
    if (!output.empty()) d.answerFiles(data.path().string(), {output});
    for (const auto& p : prompts) d.answerPrompt(p);
  }
  int command() const { return GetParam(); }

  testkit::TestProgram program;
  testkit::TempFolder data;
  TXLAWindow* w = nullptr;

 private:
  platform::TextEditorSetting previousEditor_;
};

TEST_P(SpeedFileConversion, ASpeedStepFileBecomesAnEquMethod) {
  testkit::WriteFile(data.file("run 1.txt"), kSteps);
  Script("run 1.txt", "run 1.EQU", {"20", "90", "1", "0"});
  w->SendCommand(command());
  const auto& asked = program.dialogs.asked();
  ASSERT_EQ(asked.size(), 6u);
  EXPECT_EQ(asked[0].caption, "input file");
  EXPECT_TRUE(asked[0].file.save);
  EXPECT_EQ(asked[0].file.initialName, "speedsteps.txt");
  EXPECT_EQ(asked[1].caption, "output file");
  EXPECT_EQ(asked[1].file.initialName, "run 1.EQU");
  EXPECT_EQ(asked[1].file.defaultExt, "EQU");
  const std::vector<std::pair<std::string, std::string>> prompts = {
      {"create EQU method", "temperature (C)"},
      {"create EQU method", "scan cycle time (sec)"},
      {"create EQU method", "max # of scans per step"},
      {"CALCULATE MINIMUM TIME TO EQ", "# of final scans"}};
  for (std::size_t k = 0; k < prompts.size(); ++k) {
    EXPECT_EQ(asked[k + 2].caption, prompts[k].first) << k;
    EXPECT_EQ(asked[k + 2].prompt.prompt, prompts[k].second) << k;
  }
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  EXPECT_EQ(testkit::ReadFile(data.file("run 1.EQU")), TwoStepMethod());
  EXPECT_EQ(
      testkit::ReadFile(data.file("MethodRows.txt")),
      "15000\t300\t0:01\t20\t1\n15000\t300\t0:59\t20\t0\n20000\t300\t0:00\t20\t0\n20000\t300\thold\t20\t0\n");
  EXPECT_FALSE(fs::exists(data.file("speedsteps.txt")));
  ASSERT_EQ(program.launcher.launches.size(), 1u);
  EXPECT_EQ(program.launcher.launches[0].program, "texteditor");
  EXPECT_EQ(program.launcher.launches[0].args, std::vector<std::string>{data.file("run 1.EQU")});
}

TEST_P(SpeedFileConversion, AnEquMethodBecomesSpeedSteps) {
  testkit::WriteFile(data.file("method.EQU"), TwoStepMethod());
  Script("method.EQU", "speedsteps.txt", {});
  w->SendCommand(command());
  const auto& asked = program.dialogs.asked();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].caption, "output file");
  EXPECT_EQ(asked[1].file.initialFolder + "/" + asked[1].file.initialName, data.file("speedsteps.txt"));
  EXPECT_EQ(testkit::ReadFile(data.file("speedsteps.txt")), kSteps);
  ASSERT_EQ(program.launcher.launches.size(), 1u);
  EXPECT_EQ(program.launcher.launches[0].args, std::vector<std::string>{data.file("speedsteps.txt")});
}

TEST_P(SpeedFileConversion, CancelOrABadInputWritesNothing) {
  testkit::WriteFile(data.file("run.txt"), kSteps);
  testkit::WriteFile(data.file("run.EQU"), "kept");
  // Cancel in the input dialog, the output dialog, and each prompt.
  program.dialogs.clear();
  program.dialogs.answerFileCancel();
  w->SendCommand(command());
  EXPECT_EQ(program.dialogs.asked().size(), 1u);
  program.dialogs.clear();
  program.dialogs.answerFiles(data.path().string(), {"run.txt"}).answerFileCancel();
  w->SendCommand(command());
  EXPECT_EQ(program.dialogs.asked().size(), 2u);
  const std::vector<std::string> answers = {"20", "90", "1", "0"};
  for (std::size_t cancelled = 0; cancelled < answers.size(); ++cancelled) {
    std::vector<std::optional<std::string>> prompts(answers.begin(),
                                                    answers.begin() + static_cast<long>(cancelled));
    prompts.push_back(std::nullopt);
    Script("run.txt", "run.EQU", prompts);
    w->SendCommand(command());
    EXPECT_TRUE(program.dialogs.allAnswersUsed()) << cancelled;
  }
  EXPECT_EQ(testkit::ReadFile(data.file("run.EQU")), "kept");
  EXPECT_FALSE(fs::exists(data.file("MethodRows.txt")));

  // An EQU file that is empty or missing: the existing "speedsteps.txt" stays, no editor.
  testkit::WriteFile(data.file("speedsteps.txt"), "kept");
  testkit::WriteFile(data.file("empty.EQU"), "");
  for (const char* input : {"empty.EQU", "missing.EQU"}) {
    Script(input, "speedsteps.txt", {});
    w->SendCommand(command());
    EXPECT_EQ(testkit::ReadFile(data.file("speedsteps.txt")), "kept") << input;
  }
  EXPECT_TRUE(program.launcher.launches.empty());
}

// A speed no rotor runs at -- a typing error of 10^7 rpm, a negative speed -- is refused in either
// direction with a message naming the step and its speed, and nothing is written: before this
// check such a method converted "successfully" into speed steps that the program's own reader
// could not always take back.  The highest speed itself, 60000 rpm, still converts.
TEST_P(SpeedFileConversion, SpeedsNoRotorRunsAtAreRefused) {
  struct Case {
    const char* speed;  // of the second step
    const char* shown;  // how the message gives it
    bool converts;
  };
  const std::vector<Case> cases = {
      {"10000000", "1e+07", false},
      {"-20000", "-20000", false},
      {"60001", "60001", false},
      {"60000", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    // A method file: 15000 rpm, then the speed of the case held.
    std::string method = "15000\n300\n0:59\n20\n0\nNO\n" + std::string(c.speed) + "\n300\nhold\n20\n0\nNO\n";
    for (int k = 3; k <= 100; ++k) method += "0\n400\n0:00\n20\n0\nNO\n";
    testkit::WriteFile(data.file("method.EQU"), method);
    testkit::WriteFile(data.file("speedsteps.txt"), "kept");
    program.launcher.launches.clear();
    Script("method.EQU", "speedsteps.txt", {});
    w->SendCommand(command());
    const std::string refusal = std::string("speed step 2 of ") + data.file("method.EQU") + " runs at " +
                                c.shown + " rpm, outside 0 to 60000 rpm - nothing converted";
    if (c.converts) {
      EXPECT_EQ(testkit::ReadFile(data.file("speedsteps.txt")),
                "0.000000\t15000.000000\t300.000000\n3540.000000\t60000.000000\t300.000000\n");
      EXPECT_EQ(program.launcher.launches.size(), 1u);
    } else {
      EXPECT_EQ(program.dialogs.countContaining(refusal), 1);
      EXPECT_EQ(testkit::ReadFile(data.file("speedsteps.txt")), "kept");
      EXPECT_TRUE(program.launcher.launches.empty());
    }

    // The same speed typed into a speed-step file.
    const std::string steps = "0\t15000\t300\n3600\t" + std::string(c.speed) + "\t300\n";
    testkit::WriteFile(data.file("typed.txt"), steps);
    testkit::WriteFile(data.file("typed.EQU"), "kept");
    fs::remove(data.file("MethodRows.txt"));
    program.launcher.launches.clear();
    Script("typed.txt", "typed.EQU", {"20", "90", "1", "0"});
    w->SendCommand(command());
    EXPECT_TRUE(program.dialogs.allAnswersUsed());
    if (c.converts) {
      // The first row: 15000 rpm reached in 75 s (0:01), one 156 s scan in the hour.
      EXPECT_EQ(testkit::ReadFile(data.file("typed.EQU")).substr(0, 23), "15000\n300\n0:01\n20\n1\nNO\n");
      EXPECT_TRUE(fs::exists(data.file("MethodRows.txt")));
    } else {
      const std::string typedRefusal = std::string("speed step 2 of ") + data.file("typed.txt") +
                                       " runs at " + c.shown +
                                       " rpm, outside 0 to 60000 rpm - nothing converted";
      EXPECT_EQ(program.dialogs.countContaining(typedRefusal), 1);
      EXPECT_EQ(testkit::ReadFile(data.file("typed.EQU")), "kept");
      EXPECT_FALSE(fs::exists(data.file("MethodRows.txt")));
      EXPECT_TRUE(program.launcher.launches.empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, SpeedFileConversion,
                         ::testing::Values(static_cast<int>(CM_CONVERT_SPEED_STEPS_EQU),
                                           static_cast<int>(CM_RUN_SPEED_STEPS_CONVERTER)));

}  // namespace
