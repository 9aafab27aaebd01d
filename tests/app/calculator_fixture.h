#pragma once
// The calculator commands as the user gives them: the started program at 1400 x 1000 (scans
// installed on request, tests/plot/pane_scans.h), the solvent globals at their start values and
// put back afterwards, and helpers that answer a command's prompts and read its boxes.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fit/globals.h"
#include "numerics/globals.h"
#include "tests/app/pane_window_fixture.h"

namespace calctest {

using Answers = std::vector<std::optional<std::string>>;

// The number printed right after label in text (NaN when the label is missing).
inline double NumberAfter(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return std::nan("");
  return std::strtod(text.c_str() + at + label.size(), nullptr);
}

// True when a text shows an infinity or a not-a-number as printf writes them ("inf", "-nan", ...):
// the word on its own, not inside another word.
inline bool ShowsNonFinite(const std::string& text) {
  auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* word : {"inf", "nan"})
    for (std::size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) {
      const bool before = at > 0 && letter(lower[at - 1]);
      const bool after = at + 3 < lower.size() && letter(lower[at + 3]);
      if (!before && !after) return true;
    }
  return false;
}

class CalculatorTest : public panetest::PaneWindowTest {
 protected:
  void SetUp() override {
    PaneWindowTest::SetUp();
    saved_ = {VBAR,      VBAR20,           fBufferDensity, RELVISCOSITY, VBARRHO,
              HYDRATION, xFrictionalRatio, xTemperatureK,  xRmsd};
    VBAR = 0.73f, VBAR20 = 0.73f, fBufferDensity = 1.0f, RELVISCOSITY = 1.0f, VBARRHO = 0.73f;
    HYDRATION = 0.3f, xFrictionalRatio = 1.2f, xTemperatureK = 293.15f, xRmsd = 0;
  }
  void TearDown() override {
    for (const testkit::Asked& a : program.dialogs.asked())
      EXPECT_FALSE(a.kind == testkit::Asked::Kind::Message && ShowsNonFinite(a.text)) << a.text;
    EXPECT_TRUE(program.dialogs.allAnswersUsed());
    VBAR = saved_[0], VBAR20 = saved_[1], fBufferDensity = saved_[2], RELVISCOSITY = saved_[3];
    VBARRHO = saved_[4], HYDRATION = saved_[5], xFrictionalRatio = saved_[6], xTemperatureK = saved_[7];
    xRmsd = saved_[8];
    PaneWindowTest::TearDown();
  }
  // Water at 20 C as the solvent of the experiment.
  static void UseWater() {
    fBufferDensity = STANDARDDENSITY;
    RELVISCOSITY = 1;
    VBARRHO = VBAR * fBufferDensity;
  }
  // Runs a command with its prompts answered in turn (nullopt: Cancel) and then its questions
  // (IDYES, IDNO); what it asked and showed from then on.
  std::vector<testkit::Asked> Run(int id, const Answers& answers = {}, const std::vector<int>& then = {}) {
    for (const auto& a : answers) program.dialogs.answerPrompt(a);
    for (int result : then) program.dialogs.answerMessage(result);
    return RunScripted(id);
  }
  // Runs a command on the answers already scripted.
  std::vector<testkit::Asked> RunScripted(int id) {
    program.dialogs.clearAsked();
    w->SendCommand(id);
    return program.dialogs.asked();
  }
  // The message boxes among them (results, refusals, the relations' boxes).
  static std::vector<testkit::Asked> Boxes(const std::vector<testkit::Asked>& asked) {
    std::vector<testkit::Asked> out;
    for (const auto& a : asked)
      if (a.kind == testkit::Asked::Kind::Message) out.push_back(a);
    return out;
  }
  static std::vector<testkit::Asked> Prompts(const std::vector<testkit::Asked>& asked) {
    std::vector<testkit::Asked> out;
    for (const auto& a : asked)
      if (a.kind == testkit::Asked::Kind::Prompt) out.push_back(a);
    return out;
  }

 private:
  std::vector<float> saved_;
};

}  // namespace calctest
