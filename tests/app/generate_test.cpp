// Generate Single (214) and Generate Series (647) through a recording synthetic-data engine, and
// the small commands of the same family: 223 (keep the final profile), 216 (the notes file in the
// text editor) and 533 (the boundary model from a g(s*) table).

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/globals.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "platform/core/interrupt.h"
#include "platform/core/prompts.h"
#include "platform/core/text_editor.h"
#include "plot/globals.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "tests/app/recording_entries.h"
#include "tests/plot/pane_scans.h"
#include "tests/testkit/main_window.h"

namespace fs = std::filesystem;

namespace {

using runtest::Restore;

// What the model looked like when a data set was generated.
struct GeneratedState {
  // Copied while the engine is being called, because the command changes these globals between
  // data sets and puts some back at its end. The order of the fields must match the braced list in
  // SetUp, which fills them by position.
  float meniscus, bottom, left, trace, density;
  bool series, computing;
};

// Starts the program with the synthetic-data engine, the experiment-file writer and the parameter
// dialog replaced by recorders, so a test sees what would have been generated without any
// simulation being run.
class Generate : public ::testing::Test {
 protected:
  void SetUp() override {
    // The action is called with the name of every recorded entry, so the name is tested to take a
    // snapshot for the generation alone.
    entries.action = [this](const std::string& name) {
      if (name == "GenerateSyntheticData")
        states.push_back({Meniscus, Bottom, FitLeftLim, pConc[2], fBufferDensity, bGeneratingSeries != 0,
                          bComputing != 0});
    };
    // Stands in for the experiment-file writer. It notes the path and the density in force at that
    // moment, and leaves a small file so that folder listings look as they would after a real
    // write.
    pfnWriteXpFile = [this](const std::string& path) {
      xpFiles.push_back(path);
      xpDensities.push_back(fBufferDensity);
      testkit::WriteFile(path, "xp");
      return true;
    };
    w = &program.Start();
    w->SetClientSize(1400, 1000);
    // The parameter dialog: closed with OK unless a test says otherwise.
    w->BindCommand(CM_PARAMETERS, [this] {
      // The counter shows whether and how often a command opened the dialog, and
      // bParamsDialogAccepted carries the user's choice back to the command.
      ++parameterDialogs;
      bParamsDialogAccepted = acceptParameters ? 1 : 0;
    });
  }
  void TearDown() override {
    // The draw log is a local vector of a test body and is gone by now, so it is detached before
    // Stop, which might otherwise draw into it.
    w->SetDrawLog(nullptr);
    program.Stop();
    panetest::ResetPanes();
    bFitAvailable = 0;
  }
  // Answers the next number prompt with text, after checking its prompt and shown default.
  void Prompt(const std::string& prompt, float shownDefault, std::optional<std::string> text) {
    // Queues the answer and notes the expected question in one go, so the calls must stand in the
    // order in which the program asks. An answer of nullopt plays Cancel.
    program.dialogs.answerPrompt(std::move(text));
    // The default is compared as text, so it goes through the formatter for prompt defaults and
    // not through a format written out here.
    expectedPrompts.push_back({prompt, FormatPromptDefault(shownDefault)});
  }
  // Compares the complete list of prompts, so that a missing, additional or swapped one fails as
  // well as a wrong default. Messages and file dialogs are left out and have to be checked by the
  // test itself.
  void CheckPrompts() {
    std::vector<std::pair<std::string, std::string>> asked;
    for (const testkit::Asked& a : program.dialogs.asked())
      if (a.kind == testkit::Asked::Kind::Prompt) {
        asked.push_back({a.prompt.prompt, a.prompt.initial});
        EXPECT_EQ(a.caption, "GENERATE DATA") << a.prompt.prompt;
      }
    EXPECT_EQ(asked, expectedPrompts);
  }

  // The recorder and the saved globals are declared before the program. Members are destroyed in
  // reverse order, so the old values come back only when the program is gone and can no longer use
  // or change them.
  runtest::RecordingEntries entries;
  runtest::ModelSnapshot model;
  Restore saved{
      &bFitMAndS,         &bContinuousModel, &bBoundaryAnalysis,     &bMonomerDimer,     &bMonomerTrimer,
      &bMonomer124,       &bMonomer148,      &xAssocLog10K,          &xAssocLog10K1,     &xAssocLog10K2,
      &xAssocLoadingConc, &fBufferDensity,   &bParamsDialogAccepted, &bKeepFinalProfile, &bDiscreteSpecies};
  testkit::TestProgram program;
  testkit::TempFolder data;
  TXLAWindow* w = nullptr;
  // Set to false by a test that wants the parameter dialog cancelled.
  bool acceptParameters = true;
  int parameterDialogs = 0;
  std::vector<GeneratedState> states;
  std::vector<std::string> xpFiles;
  std::vector<float> xpDensities;
  std::vector<std::pair<std::string, std::string>> expectedPrompts;
};

// ---- Generate Single -------------------------------------------------------------------------------

TEST_F(Generate, SingleAsksTheRunSettingsWithTheirDefaultsAndGeneratesOneDataSet) {
  struct Case {
    const char* what;
    int acceleration;  // 0: No; 1: Yes and 250; 2: Yes, then Cancel
    float meniscus;    // before the command
    float expectedAcceleration, expectedMeniscus;
  };
  // An acceleration of -1 tells the engine that there is no acceleration phase, and a meniscus of
  // 0 counts as not set and is replaced by 6.2 cm.
  const Case cases[] = {
      {"no acceleration phase, no meniscus", 0, 0, -1, 6.2f},
      {"acceleration 250 rpm/s", 1, 6.1f, 250, 6.1f},
      {"acceleration prompt cancelled", 2, 6.1f, -1, 6.1f},
  };
  for (const Case& c : cases) {
    program.dialogs.clear();
    expectedPrompts.clear();
    entries.calls.clear();
    entries.requests.clear();
    states.clear();
    Meniscus = c.meniscus;
    // The fit vector holds its own copy of the model, so a changed global has to be copied over
    // before the command runs.
    CopyParamsToFitVector();
    program.dialogs.answerMessage(platform::IDYES);  // M and s
    Prompt("density of points dr (cm)", 0.001f, "0.001");
    Prompt("rotor speed (rpm)", 50000, "50000");
    program.dialogs.answerMessage(c.acceleration ? platform::IDYES : platform::IDNO);
    // The acceleration is asked only after a Yes; an answer queued after a No would be used up by
    // the next prompt.
    if (c.acceleration)
      Prompt("acceleration (rpm/sec)", 200,
             c.acceleration == 1 ? std::optional<std::string>("250") : std::nullopt);
    Prompt("time interval of scans (sec)", 300, "300");
    Prompt("number of simulated scans", 50, "50");
    Prompt("std of noise (OD)", 0.01f, "0.01");
    program.dialogs.answerFiles(data.str(), {"0000x.RA0"});
    w->SendCommand(CM_GENERATE_SINGLE);
    CheckPrompts();
    EXPECT_TRUE(program.dialogs.allAnswersUsed()) << c.what;
    EXPECT_EQ(parameterDialogs, 1) << c.what;
    // Back to zero for the next case, so that each run has to open the dialog exactly once.
    parameterDialogs = 0;
    EXPECT_EQ(bFitMAndS, 1);
    ASSERT_EQ(entries.requests.size(), 1u) << c.what;
    const SyntheticDataRequest& r = entries.requests[0];
    EXPECT_EQ(r.flag, 0);
    EXPECT_FLOAT_EQ(r.dr, 0.001f);
    EXPECT_FLOAT_EQ(r.rpm, 50000);
    // Cancel at this prompt means a run without acceleration phase, and the command goes on,
    // unlike Cancel at the scan interval, which ends it.
    EXPECT_FLOAT_EQ(r.acceleration, c.expectedAcceleration) << c.what;
    EXPECT_FLOAT_EQ(r.interval, 300);
    EXPECT_FLOAT_EQ(r.startTime, 0);
    EXPECT_EQ(r.nScans, 50);
    EXPECT_FLOAT_EQ(r.noise, 0.01f);
    EXPECT_EQ(fs::path(r.path), fs::path(data.file("0000x.RA0")));
    ASSERT_EQ(states.size(), 1u);
    // Read from the snapshot, because the flag is on only while the engine works and is off again
    // when the command returns.
    EXPECT_TRUE(states[0].computing);
    EXPECT_FALSE(states[0].series);
    EXPECT_FLOAT_EQ(states[0].meniscus, c.expectedMeniscus) << c.what;
    EXPECT_FLOAT_EQ(states[0].bottom, 7.2f);
    // Entries 13 and 14 of the fit vector carry the meniscus and the bottom and have to agree with
    // the globals, also where the meniscus was filled in by default.
    EXPECT_FLOAT_EQ(pFitParams[13], c.expectedMeniscus) << c.what;
    EXPECT_FLOAT_EQ(pFitParams[14], 7.2f);
    EXPECT_FALSE(bComputing);
    // The recorder notes the cursor at each call, so the wait cursor can be checked although the
    // arrow is back by the time the command ends.
    EXPECT_EQ(entries.calls[0].cursor, platform::Cursor::Wait);
    EXPECT_EQ(platform::CurrentCursor(), platform::Cursor::Arrow);
  }
  // The save dialog of the last run, on the loaders' description, which gets its settings back.
  const testkit::Asked* file = nullptr;
  for (const testkit::Asked& a : program.dialogs.asked())
    if (a.kind == testkit::Asked::Kind::File) file = &a;
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->file.save);
  EXPECT_EQ(file->file.title, "save generated data as");
  EXPECT_EQ(file->file.initialName, "0000x.RA0");
  EXPECT_TRUE(file->file.overwritePrompt);
  EXPECT_FALSE(file->file.multiSelect);
  EXPECT_EQ(file->file.defaultExt, "");
  EXPECT_GE(file->file.bufferChars, 4096u) << "a path of any length";
  // The save dialog borrows the description that the loaders use. If its save mode, single
  // selection or title stayed behind, the next Load New Files would open the wrong kind of dialog.
  EXPECT_TRUE(w->ofnOpen.multiSelect);
  EXPECT_FALSE(w->ofnOpen.save);
  EXPECT_EQ(w->ofnOpen.title, "select files");
  EXPECT_EQ(program.dialogs.asked()[0].text, "Fit with M and s instead D and s?");
}

TEST_F(Generate, SingleEndsWithoutDataOnACancelledPromptOrSaveDialog) {
  // Cancel at the scan interval: nothing more is asked.
  program.dialogs.answerMessage(platform::IDNO);
  Prompt("density of points dr (cm)", 0.001f, "0.002");
  Prompt("rotor speed (rpm)", 50000, "40000");
  program.dialogs.answerMessage(platform::IDNO);
  Prompt("time interval of scans (sec)", 300, std::nullopt);
  w->SendCommand(CM_GENERATE_SINGLE);
  CheckPrompts();
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  // The choice between D and s and M and s takes effect at once and is kept, although the command
  // is abandoned two prompts later.
  EXPECT_EQ(bFitMAndS, 0) << "D and s chosen";
  EXPECT_FALSE(w->IsMenuItemChecked(CM_FIT_M_AND_S));
  // The parameter dialog comes after the run settings, so a Cancel among these never reaches it.
  EXPECT_EQ(parameterDialogs, 0);
  // Cancel of the save dialog.
  program.dialogs.clear();
  program.dialogs.answerMessage(platform::IDYES);
  for (const char* text : {"0.001", "50000"}) program.dialogs.answerPrompt(std::string(text));
  program.dialogs.answerMessage(platform::IDNO);
  for (const char* text : {"300", "50", "0.01"}) program.dialogs.answerPrompt(std::string(text));
  program.dialogs.answerFileCancel();
  w->SendCommand(CM_GENERATE_SINGLE);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  // The Yes given at the start outlasts the cancelled save dialog, in the flag and in the menu
  // mark.
  EXPECT_TRUE(w->IsMenuItemChecked(CM_FIT_M_AND_S));
  EXPECT_TRUE(entries.requests.empty());
  EXPECT_TRUE(w->ofnOpen.multiSelect);
}

TEST_F(Generate, SingleForContinuousBoundaryAndHelpMode) {
  // A continuous model is described by M and s without asking.
  bContinuousModel = 1;
  // Starts at 0 so that the 1 found afterwards must have been set by the command.
  bFitMAndS = 0;
  for (const char* text : {"0.001", "50000"}) program.dialogs.answerPrompt(std::string(text));
  program.dialogs.answerMessage(platform::IDNO);
  for (const char* text : {"300", "50", "0.01"}) program.dialogs.answerPrompt(std::string(text));
  program.dialogs.answerFiles(data.str(), {"0000x.RA0"});
  w->SendCommand(CM_GENERATE_SINGLE);
  EXPECT_EQ(bFitMAndS, 1);
  EXPECT_EQ(program.dialogs.countContaining("Fit with M and s"), 0);
  // The recorder is not cleared in this test, so the count of 1 in the next two parts shows that
  // neither of them generated anything.
  EXPECT_EQ(entries.requests.size(), 1u);
  bContinuousModel = 0;
  // The boundary analyses have no simulation.
  bBoundaryAnalysis = 1;
  program.dialogs.clear();
  w->SendCommand(CM_GENERATE_SINGLE);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "GENERATE DATA");
  EXPECT_EQ(program.dialogs.asked()[0].text, "no simulation for van Holde-Weischet boundaries implemented");
  EXPECT_EQ(entries.requests.size(), 1u);
  bBoundaryAnalysis = 0;
  // Help mode: the help prompt instead.
  w->bHelpMode = 1;
  program.dialogs.clear();
  w->SendCommand(CM_GENERATE_SINGLE);
  // Help mode lasts for one command: the command clears the flag, shows the help prompt and does
  // nothing else.
  EXPECT_EQ(w->bHelpMode, 0);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "HELP");
  EXPECT_EQ(entries.requests.size(), 1u);
}

// Runs the command once for each association model, then compares the logarithms it stores with
// values worked out here from the typed molar constants.
TEST_F(Generate, SingleTurnsAssociationConstantsIntoTheModelsLogarithms) {
  // Extinction 100000 M^-1 cm^-1 is taken as eps = 120000 (1.2 cm of path); 1 uM loads eps * 1e-6.
  const double eps = 120000;
  struct Case {
    const char* model;
    std::uint8_t* flag;
    std::vector<std::pair<std::string, std::string>> constants;  // prompt, typed value
    std::vector<std::pair<int, double>> entries;                 // fit-vector entry, log10 value
    // The globals that have to hold the same logarithms as the fit vector, in the same order as
    // the entries above.
    std::vector<float*> holders;
  };
  // Molar constants become constants in signal units. For an n-mer the power of eps is n - 1: Ka13
  // = 500000 gives log10(3 * 500000 / 120000^2) = -3.98. The factor in front belongs to the model:
  // the first constant of 1-2-4 is expected without one, that of monomer-dimer with a 2.
  const Case cases[] = {
      {"monomer-dimer",
       &bMonomerDimer,
       {{"Ka12 [1/M]", "500000"}},
       {{3, std::log10(2 * 500000 / eps)}},
       {&xAssocLog10K}},
      {"monomer-trimer",
       &bMonomerTrimer,
       {{"Ka13 [1/M]", "500000"}},
       {{3, std::log10(3 * 500000 / (eps * eps))}},
       {&xAssocLog10K}},
      {"1-2-4",
       &bMonomer124,
       {{"Ka12 [1/M]", "500000"}, {"Ka14 [1/M]", "2e+12"}},
       {{3, std::log10(500000 / eps)}, {7, std::log10(4 * 2e12 / (eps * eps * eps))}},
       {&xAssocLog10K1, &xAssocLog10K2}},
      {"1-4-8",
       &bMonomer148,
       {{"Ka14 [1/M]", "3e+15"}, {"Ka18 [1/M]", "3e+15"}},
       {{3, std::log10(4 * 3e15 / std::pow(eps, 3))}, {7, std::log10(8 * 3e15 / std::pow(eps, 7))}},
       {&xAssocLog10K1, &xAssocLog10K2}},
  };
  // Pins the formula to a plain number, 10^6 / 120000 = 8.333 with the logarithm 0.9208, so that a
  // slip in the table itself would show.
  ASSERT_NEAR(std::log10(2 * 500000 / eps), 0.9208, 1e-4);
  for (const Case& c : cases) {
    *c.flag = 1;
    program.dialogs.clear();
    expectedPrompts.clear();
    program.dialogs.answerMessage(platform::IDYES);
    Prompt("density of points dr (cm)", 0.001f, "0.001");
    Prompt("rotor speed (rpm)", 50000, "50000");
    program.dialogs.answerMessage(platform::IDNO);
    Prompt("time interval of scans (sec)", 300, "300");
    Prompt("number of simulated scans", 50, "50");
    Prompt("std of noise (OD)", 0.01f, "0.01");
    Prompt("extinction coefficient [M^-1cm^-1]", 100000, "100000");
    Prompt("total molar concentration [uM]", 1, "1");
    // The first constant is offered with 500000. In the 1-4-8 case the second prompt then has to
    // offer 3e+15, the value just typed.
    float previous = 500000;
    for (const auto& [prompt, typed] : c.constants) {
      Prompt(prompt, previous, typed);  // the second constant proposes the first
      previous = TextToFloat(typed.c_str());
    }
    program.dialogs.answerFiles(data.str(), {"0000x.RA0"});
    w->SendCommand(CM_GENERATE_SINGLE);
    CheckPrompts();
    // A loading concentration of 1 uM gives a signal of 120000 * 1e-6 = 0.12.
    EXPECT_NEAR(pFitParams[11], eps * 1e-6, 1e-7) << c.model;
    EXPECT_FLOAT_EQ(xAssocLoadingConc, pFitParams[11]) << c.model;
    for (std::size_t k = 0; k < c.entries.size(); ++k) {
      EXPECT_NEAR(pFitParams[c.entries[k].first], c.entries[k].second, 1e-5) << c.model << " entry " << k;
      EXPECT_FLOAT_EQ(*c.holders[k], pFitParams[c.entries[k].first]) << c.model;
    }
    *c.flag = 0;
  }
  // Cancel of a constant ends the command.
  bMonomerDimer = 1;
  program.dialogs.clear();
  program.dialogs.answerMessage(platform::IDYES);
  for (const char* text : {"0.001", "50000"}) program.dialogs.answerPrompt(std::string(text));
  program.dialogs.answerMessage(platform::IDNO);
  for (const char* text : {"300", "50", "0.01", "100000", "1"})
    program.dialogs.answerPrompt(std::string(text));
  program.dialogs.answerPrompt(std::nullopt);
  // The requests of the four models are still in the recorder, so the check is that their number
  // does not grow.
  const std::size_t before = entries.requests.size();
  w->SendCommand(CM_GENERATE_SINGLE);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  EXPECT_EQ(entries.requests.size(), before);
  bMonomerDimer = 0;
}

// ---- Generate Series --------------------------------------------------------------------------------

class Series : public Generate {
 protected:
  // A series is made only for the discrete model: it is chosen here, whatever model the tests
  // before left set (the fixture puts the flags back afterwards).
  void SetUp() override {
    // The base fixture runs first, because it starts the program; the model flags are chosen on
    // top of that.
    Generate::SetUp();
    bDiscreteSpecies = 1;
    bContinuousModel = bBoundaryAnalysis = 0;
  }
  // Two values in every list (dr 0.001/0.002, 40000/50000 rpm, noise 0.01/0.005, menisci 6.1/6.2,
  // traces 1 %/5 %), no acceleration, scans every 300 s.
  void ScriptSeries(const std::string& folder, const std::string& scans, const std::string& offset,
                    int valuesPerList = 2) {
    // A series asks for its folder before all the prompts, whereas Generate Single shows its save
    // dialog last.
    program.dialogs.answerFiles(folder, {"0000x.RA0"});
    const std::string n = std::to_string(valuesPerList);
    // Each list is asked in two steps, first its length, offered as 2, then its values one by one
    // with the number in the prompt. The value lists below hold two entries, so valuesPerList must
    // not be larger than 2.
    auto list = [&](const char* count, const char* each, float defaultValue,
                    std::vector<std::string> values) {
      Prompt(count, 2, n);
      for (int i = 1; i <= valuesPerList; ++i) {
        char prompt[80];
        std::snprintf(prompt, sizeof prompt, each, i);
        Prompt(prompt, defaultValue, values[i - 1]);
      }
    };
    list("# radial increments?", "%d - density of points dr (cm)", 0.001f, {"0.001", "0.002"});
    list("# rotor speeds?", "%d - rotor speed (rpm)?", 50000, {"40000", "50000"});
    program.dialogs.answerMessage(platform::IDNO);
    Prompt("time interval of scans (sec)", 300, "300");
    Prompt("number of simulated scans (0 for auto)", 0, scans);
    list("# noise levels?", "%d - noise level?", 0.01f, {"0.01", "0.005"});
    list("# menisci?", "%d - meniscus (cm)?", 6.2f, {"6.1", "6.2"});
    // The doubled percent sign passes through snprintf, so the prompt that is compared shows a
    // single one.
    list("# trace concentrations?", "%d - 2nd species concentration (%%)?", 1, {"1", "5"});
    Prompt("directory # offset", 0, offset);
  }
  // Sorts by number and not by text, as otherwise "10" would come before "2". Files are passed
  // over, but a folder whose name does not start with a number would make std::stoi throw.
  std::vector<std::string> Folders(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.is_directory()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return std::stoi(a) < std::stoi(b); });
    return names;
  }
};

// Both ends are included: Numbers(6, 37) gives 32 names.
std::vector<std::string> Numbers(int from, int to) {
  std::vector<std::string> n;
  for (int k = from; k <= to; ++k) n.push_back(std::to_string(k));
  return n;
}

TEST_F(Series, TwoValuesPerListMakeThirtyTwoNumberedDataSets) {
  fBufferDensity = 1.02f;
  std::vector<platform::Primitive> log;
  // The window keeps a pointer to the vector, so this has to stay alive for as long as anything is
  // drawn.
  w->SetDrawLog(&log);
  ScriptSeries(data.str(), "20", "0");
  w->SendCommand(CM_GENERATE_SERIES);
  CheckPrompts();
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  EXPECT_EQ(parameterDialogs, 1);
  EXPECT_EQ(Folders(data.str()), Numbers(1, 32));
  // Five lists of two values give 2^5 = 32 combinations.
  ASSERT_EQ(entries.requests.size(), 32u);
  // The nesting, outermost first: dr, rotor speed, noise, meniscus, trace.
  struct Expected {
    int k;
    float dr, rpm, noise, meniscus, trace;
  };
  // The first value of a list counts 0 and the second 1, so that k = 1 + 16 dr + 8 speed + 4 noise
  // + 2 meniscus + trace. The sets 2, 3, 5, 9 and 17 thus each change one setting against set 1,
  // and set 32 changes all five.
  const Expected expected[] = {
      {1, 0.001f, 40000, 0.01f, 6.1f, 0.01f},  {2, 0.001f, 40000, 0.01f, 6.1f, 0.05f},
      {3, 0.001f, 40000, 0.01f, 6.2f, 0.01f},  {5, 0.001f, 40000, 0.005f, 6.1f, 0.01f},
      {9, 0.001f, 50000, 0.01f, 6.1f, 0.01f},  {17, 0.002f, 40000, 0.01f, 6.1f, 0.01f},
      {32, 0.002f, 50000, 0.005f, 6.2f, 0.05f}};
  for (const Expected& e : expected) {
    const SyntheticDataRequest& r = entries.requests[e.k - 1];
    const std::string folder = data.str() + std::to_string(e.k) + "/";
    EXPECT_FLOAT_EQ(r.dr, e.dr) << e.k;
    EXPECT_FLOAT_EQ(r.rpm, e.rpm) << e.k;
    EXPECT_FLOAT_EQ(r.noise, e.noise) << e.k;
    EXPECT_FLOAT_EQ(r.acceleration, -1);
    EXPECT_FLOAT_EQ(r.startTime, 0);
    EXPECT_FLOAT_EQ(r.interval, 300);
    EXPECT_EQ(r.nScans, 20);
    EXPECT_EQ(fs::path(r.path), fs::path(folder + "0000x.RA0")) << e.k;
    const GeneratedState& s = states[e.k - 1];
    EXPECT_FLOAT_EQ(s.meniscus, e.meniscus) << e.k;
    // The left fit limit moves with the meniscus and stays 0.01 cm to its right, e.g. at 6.11 for
    // 6.1.
    EXPECT_FLOAT_EQ(s.left, e.meniscus + 0.01f) << e.k;
    EXPECT_FLOAT_EQ(s.bottom, 7.2f);
    // The trace is typed in percent and reaches pConc[2] as a fraction: 1 becomes 0.01.
    EXPECT_FLOAT_EQ(s.trace, e.trace) << e.k;
    EXPECT_TRUE(s.series && s.computing) << e.k;
    char info[200];
    std::snprintf(info, sizeof info, "%f (percent ctrace)\n%f (dr)\n%f (omega)\n%f (noise)\n%f (meniscus)\n",
                  e.trace * 100.0, double(e.dr), double(e.rpm), double(e.noise), double(e.meniscus));
    EXPECT_EQ(testkit::ReadFile(folder + "info_" + std::to_string(e.k) + ".txt"), info) << e.k;
    EXPECT_EQ(xpFiles[e.k - 1], folder + "xp" + std::to_string(e.k) + ".xp");
  }
  // The marker files of the first set, each holding "1".
  const std::vector<std::string> markers = {"dr=0.0010_cm.info",
                                            "info_1.txt",
                                            "meniscus=6.100.info",
                                            "noise=0.010.info",
                                            "omega=40000_rpm.info",
                                            "tracepercent=1.000.info",
                                            "xp1.xp"};
  EXPECT_EQ(testkit::FolderEntries(data.str() + "1"), markers);
  for (const std::string& m : markers)
    if (m.size() > 5 && m.substr(m.size() - 5) == ".info") {
      EXPECT_EQ(testkit::ReadFile(data.str() + "1/" + m), "1");
    }
  // Written out in full, so that the layout is also checked against fixed text and not only
  // against the format string used in the loop.
  EXPECT_EQ(testkit::ReadFile(data.str() + "32/info_32.txt"),
            "5.000000 (percent ctrace)\n0.002000 (dr)\n50000.000000 (omega)\n0.005000 (noise)\n6.200000 "
            "(meniscus)\n");
  // The experiment files state water's density; the solvent's own comes back afterwards.
  ASSERT_EQ(xpDensities.size(), 32u);
  // The two density checks together show how narrow the exchange is: water's value holds while the
  // experiment file is written, the solvent's 1.02 while the data are simulated.
  for (float d : xpDensities) EXPECT_FLOAT_EQ(d, 0.99823f);
  for (const GeneratedState& s : states) EXPECT_FLOAT_EQ(s.density, 1.02f);
  EXPECT_FLOAT_EQ(fBufferDensity, 1.02f);
  EXPECT_FALSE(bGeneratingSeries || bComputing);
  // Each folder's path is shown at (10, 50) as its set is made.
  std::vector<std::string> shown;
  for (const platform::Primitive& p : log)
    if (p.kind == platform::Primitive::Kind::Text && p.origin == platform::Primitive::Origin::Direct) {
      EXPECT_EQ(p.points.at(0), QPointF(10, 50)) << p.text;
      shown.push_back(p.text);
    }
  ASSERT_EQ(shown.size(), 32u);
  EXPECT_EQ(shown[0], data.str() + "1/");
  EXPECT_EQ(shown[31], data.str() + "32/");
  const QImage img = w->RenderClient();
  int dark = 0;
  for (int y = 50; y < 70; ++y)
    for (int x = 10; x < 400; ++x) dark += img.pixelColor(x, y).lightness() < 128;
  EXPECT_GT(dark, 50) << "the last folder's path is readable on the window";
  testkit::SaveImage(img, "generate_series_folder.png");
}

TEST_F(Series, TheOffsetShiftsTheFolderNumbersAndPathsMayBeLong) {
  // A folder deeper than the classic 260-character path limit, with blanks in its names.
  const std::string deep = data.str() + std::string(120, 'a') + " series/" + std::string(120, 'b') + " set/";
  // The added folders alone take 253 characters, so with "6/0000x.RA0" the path passes 260
  // wherever the temporary folder lies.
  fs::create_directories(deep);
  ScriptSeries(deep, "20", "5");
  w->SendCommand(CM_GENERATE_SERIES);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  // Set 1 goes into folder 1 + 5 = 6 and set 32 into folder 37.
  EXPECT_EQ(Folders(deep), Numbers(6, 37));
  ASSERT_EQ(entries.requests.size(), 32u);
  EXPECT_EQ(fs::path(entries.requests[0].path), fs::path(deep + "6/0000x.RA0"));
  EXPECT_GT(entries.requests[0].path.size(), 260u);
  // The experiment file carries the folder's number, here 37, while the info file in the same
  // folder carries the number of the set.
  EXPECT_EQ(xpFiles[31], deep + "37/xp37.xp");
  EXPECT_TRUE(fs::exists(deep + "6/info_1.txt")) << "the info file counts the data sets from 1";
}

TEST_F(Series, AFolderThatCannotBeMadeIsReportedOnceAndTheSeriesGoesOn) {
  // A plain file of that name blocks the folder, which makes the creation fail without any change
  // of access rights.
  testkit::WriteFile(data.file("3"), "a file where folder 3 would go");
  ScriptSeries(data.str(), "20", "0");
  w->SendCommand(CM_GENERATE_SERIES);
  EXPECT_EQ(program.dialogs.countContaining("could not create new directory"), 1);
  for (const testkit::Asked& a : program.dialogs.asked())
    if (a.text == "could not create new directory") {
      EXPECT_EQ(a.caption, "");
    }
  // Set 3 (meniscus 6.2, trace 1 %) fails; set 4, the other trace of that meniscus, is skipped.
  std::vector<std::string> expected = {"1", "2"};
  for (int k = 5; k <= 32; ++k) expected.push_back(std::to_string(k));
  EXPECT_EQ(Folders(data.str()), expected);
  // Two of the 32 sets are lost although the message appears once.
  EXPECT_EQ(entries.requests.size(), 30u);
  // The third request is set 5: the lost numbers are left as a gap and the later sets keep the
  // folders they would have had.
  EXPECT_EQ(fs::path(entries.requests[2].path), fs::path(data.file("5/0000x.RA0")));
}

TEST_F(Series, TheAutomaticScanCountNeedsAMeasurableBoundaryElseItIsRefusedFirst) {
  // The boundary of species 1 crosses from the meniscus to the right limit in
  // t = ln(right / meniscus) / (omega^2 s); the set has t / interval scans.
  const double omega = 50000 * 2 * 3.141592653589793 / 60;
  // At 50000 rpm omega is about 5236 rad/s. With ln(7.0 / 6.1) = 0.1376 and s = 5e-13 s this gives
  // about 10040 s, or 33.47 intervals of 300 s.
  const double seconds = std::log(7.0 / 6.1) / (omega * omega * 5e-13);
  ASSERT_NEAR(seconds / 300, 33.47, 0.01);
  struct Case {
    const char* what;
    float right, s1;
    int scans;  // 0: refused
  };
  // Only whole scans count, so 33.47 becomes 33. In the other three cases the formula gives no
  // positive, finite time.
  const Case cases[] = {{"right limit 7.0, s 5 S", 7.0f, 5, static_cast<int>(std::floor(seconds / 300))},
                        {"no right limit", 0, 5, 0},
                        {"s of species 1 is 0", 7.0f, 0, 0},
                        {"negative s of species 1", 7.0f, -2, 0}};
  for (const Case& c : cases) {
    // Each case has a folder of its own, so that the numbered folder made by the first cannot hide
    // in the checks of the refused ones.
    const std::string folder = data.str() + c.what + "/";
    fs::create_directories(folder);
    program.dialogs.clear();
    expectedPrompts.clear();
    entries.requests.clear();
    FitRightLim = c.right;
    pS[1] = c.s1;
    CopyParamsToFitVector();
    // One value in every list, no acceleration, 300 s, 0 scans (automatic), no offset.
    program.dialogs.answerFiles(folder, {"0000x.RA0"});
    for (const char* text : {"1", "0.001", "1", "50000"}) program.dialogs.answerPrompt(std::string(text));
    program.dialogs.answerMessage(platform::IDNO);
    // In order: interval, 0 for the automatic count, then one noise level, one meniscus and one
    // trace, each with its count before it, and the offset.
    for (const char* text : {"300", "0", "1", "0.01", "1", "6.1", "1", "1", "0"})
      program.dialogs.answerPrompt(std::string(text));
    w->SendCommand(CM_GENERATE_SERIES);
    EXPECT_TRUE(program.dialogs.allAnswersUsed()) << c.what;
    if (c.scans > 0) {
      ASSERT_EQ(entries.requests.size(), 1u) << c.what;
      EXPECT_EQ(entries.requests[0].nScans, c.scans) << c.what;
    } else {
      // The refusal comes only after the last prompt has been answered, yet before anything is
      // written to disk.
      EXPECT_TRUE(entries.requests.empty()) << c.what;
      EXPECT_TRUE(Folders(folder).empty()) << c.what << ": refused before any folder is made";
      EXPECT_EQ(program.dialogs.countContaining("the number of scans cannot be found automatically"), 1)
          << c.what;
    }
  }
  FitRightLim = 0;
}

TEST_F(Series, OnlyForDiscreteModelsAfterTheParameterDialogsOkAndUntilAStop) {
  // Continuous models and boundary analyses end silently, before the parameter dialog.
  for (std::uint8_t* flag : {&bContinuousModel, &bBoundaryAnalysis}) {
    *flag = 1;
    // One flag at a time is set and cleared again, so each is shown to be enough to stop the
    // command.
    w->SendCommand(CM_GENERATE_SERIES);
    *flag = 0;
  }
  bDiscreteSpecies = 0;
  w->SendCommand(CM_GENERATE_SERIES);
  bDiscreteSpecies = 1;
  EXPECT_TRUE(program.dialogs.asked().empty());
  EXPECT_EQ(parameterDialogs, 0);
  // The parameter dialog cancelled: nothing asked after it.
  acceptParameters = false;
  // Starts as accepted, so that a command reading the flag without waiting for this dialog's
  // answer would go on and be caught.
  bParamsDialogAccepted = 1;
  w->SendCommand(CM_GENERATE_SERIES);
  EXPECT_EQ(parameterDialogs, 1);
  EXPECT_TRUE(program.dialogs.asked().empty());
  // A cancelled prompt ends the series before any data set.
  acceptParameters = true;
  program.dialogs.answerFiles(data.str(), {"0000x.RA0"});
  program.dialogs.answerPrompt(std::string("2"))
      .answerPrompt(std::string("0.001"))
      .answerPrompt(std::nullopt);
  w->SendCommand(CM_GENERATE_SERIES);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  // One file dialog and three prompts: the number of increments, the first increment and the one
  // that was cancelled.
  EXPECT_EQ(program.dialogs.asked().size(), 4u) << "no prompt after the first Cancel";
  EXPECT_TRUE(entries.requests.empty());
  EXPECT_TRUE(Folders(data.str()).empty());
  // A key during a data set (the stop request) ends the series after that set.
  entries.action = [](const std::string& name) {
    // Stands in for a key pressed while the engine works. This action replaces the one from SetUp,
    // so no snapshots are taken from here on.
    if (name == "GenerateSyntheticData") bStopRequest = 1;
  };
  program.dialogs.clear();
  ScriptSeries(data.str(), "20", "0");
  w->SendCommand(CM_GENERATE_SERIES);
  // The request is looked at between data sets: the set under way is finished and its folder kept,
  // but no second one is begun.
  EXPECT_EQ(entries.requests.size(), 1u);
  EXPECT_EQ(Folders(data.str()), Numbers(1, 1));
  EXPECT_FALSE(bGeneratingSeries || bComputing);
  // The flag is a global and would stop the next long operation if it stayed set.
  bStopRequest = 0;
}

// ---- 223, 216, 533 -------------------------------------------------------------------------------------

TEST_F(Generate, KeepFinalProfileTogglesWithItsMark) {
  bKeepFinalProfile = 0;
  w->SendCommand(CM_TOGGLE_EQUILIBRIUM_PROFILE);
  EXPECT_EQ(bKeepFinalProfile, 1);
  w->SendCommand(CM_TOGGLE_EQUILIBRIUM_PROFILE);
  EXPECT_EQ(bKeepFinalProfile, 0);
  EXPECT_FALSE(w->IsMenuItemChecked(CM_TOGGLE_EQUILIBRIUM_PROFILE));
}

TEST_F(Generate, NotesOpenInTheConfiguredEditorAsOneArgument) {
  // The editor setting outlasts the program, so it is kept here and put back at the end of the
  // test.
  const platform::TextEditorSetting previous = platform::TextEditor();
  platform::SetTextEditor({"texteditor", {"--new-window"}});
  const std::string notes = data.str() + "run 3; \"quoted\" & more/notes.RA1";
  // The blanks, quotes, semicolon and ampersand in the path would be taken apart by a shell. It
  // must reach the editor as one argument, with the configured option before it.
  std::snprintf(szNotesFile, kPathChars, "%s", notes.c_str());
  w->SendCommand(CM_EDIT_NOTES);
  ASSERT_EQ(program.launcher.launches.size(), 1u);
  EXPECT_EQ(program.launcher.launches[0].program, "texteditor");
  EXPECT_EQ(program.launcher.launches[0].args, (std::vector<std::string>{"--new-window", notes}));
  EXPECT_TRUE(program.dialogs.asked().empty());
  // A missing editor is named in a message.
  program.launcher.programsExist = false;
  w->SendCommand(CM_EDIT_NOTES);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "ERROR");
  // A search with rfind from position 0 succeeds only at the very beginning, so this tests how the
  // text starts and leaves the rest open.
  EXPECT_EQ(program.dialogs.asked()[0].text.rfind("could not open " + notes + " in a text editor", 0), 0u);
  // Help mode: only the help prompt.
  program.dialogs.clear();
  w->bHelpMode = 1;
  w->SendCommand(CM_EDIT_NOTES);
  // The failed attempt was recorded as the second launch; help mode must not add a third.
  EXPECT_EQ(program.launcher.launches.size(), 2u);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "HELP");
  szNotesFile[0] = '\0';
  platform::SetTextEditor(previous);
}

TEST_F(Generate, ABoundaryModelIsMadeFromTheChosenGsTable) {
  // Without scans: nothing.
  w->SendCommand(CM_GS_TO_DIRECT_BOUNDARY_MODEL);
  EXPECT_TRUE(program.dialogs.asked().empty());
  panetest::PaneScans two;
  two.scans = 2;
  two.left = 6.02f;
  panetest::InstallPaneScans(two);
  // Three lines of six columns, the shape that the recorder has to report back below.
  testkit::WriteFile(data.file("gs.txt"), "1.5 0.2 0.01 0 0 0\n2.5 0.4 0.02 0 0 0\n3.5 0.1 0.01 0 0 0\n");
  // Cancel: no model.
  program.dialogs.answerFileCancel();
  w->SendCommand(CM_GS_TO_DIRECT_BOUNDARY_MODEL);
  EXPECT_TRUE(entries.calls.empty());
  // The instructions come first and the file dialog second; Cancel in the latter ends the command
  // before the model is called.
  ASSERT_EQ(program.dialogs.asked().size(), 2u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "Make direct boundary model from g(s*)");
  EXPECT_EQ(program.dialogs.asked()[0].text,
            "1) calculate g(s*) by dcdt (uncorrected s)\n2) write graph data to disk as ASCII (with error "
            "estimates)");
  EXPECT_EQ(program.dialogs.asked()[1].file.title, "select g*(s) ASCII file from dcdt analysis");
  EXPECT_FALSE(program.dialogs.asked()[1].file.multiSelect);
  EXPECT_TRUE(w->ofnOpen.multiSelect);
  // OK: the table's six columns and three lines reach the model; the fit is shown.
  bFitAvailable = 0;
  // Data Range adds one zoom level, so the level before the command tells afterwards whether it
  // ran.
  const int zoom = DataZoom().nZoomLevel;
  program.dialogs.answerFiles(data.str(), {"gs.txt"});
  w->SendCommand(CM_GS_TO_DIRECT_BOUNDARY_MODEL);
  EXPECT_EQ(entries.names(), (std::vector<std::string>{"MakeBoundaryModelFromGsStar", "ShowFitInfo"}));
  EXPECT_EQ(entries.tableColumns, 6);
  EXPECT_EQ(entries.tableLines, 3);
  EXPECT_EQ(entries.firstRow, (std::vector<float>{1.5f, 0.2f}));
  EXPECT_EQ(bFitAvailable, 1);
  EXPECT_EQ(DataZoom().nZoomLevel, zoom + 1) << "Data Range ran";
  EXPECT_TRUE(w->ofnOpen.multiSelect);
  // A table the model refuses: no fit is announced and the view stays.
  entries.calls.clear();
  // Makes the recorder report a refusal. The flag is cleared as well, since the run before left it
  // at 1 and the check would otherwise read that old value.
  entries.boundaryModelStatus = 1;
  bFitAvailable = 0;
  program.dialogs.answerFiles(data.str(), {"gs.txt"});
  w->SendCommand(CM_GS_TO_DIRECT_BOUNDARY_MODEL);
  EXPECT_EQ(entries.names(), (std::vector<std::string>{"MakeBoundaryModelFromGsStar"}));
  EXPECT_EQ(bFitAvailable, 0);
  EXPECT_EQ(DataZoom().nZoomLevel, zoom + 1);
  // A file that cannot be read as a table: its message, and nothing modelled.
  testkit::WriteFile(data.file("bad.txt"), "1.5 0.2 0.01 0 0 0\nthree 0.4 0.02 0 0 0\n");
  // The calls and dialogs of the earlier runs are cleared, so the empty list and the last message
  // belong to this unreadable table alone.
  entries.calls.clear();
  program.dialogs.clear();
  program.dialogs.answerFiles(data.str(), {"bad.txt"});
  w->SendCommand(CM_GS_TO_DIRECT_BOUNDARY_MODEL);
  EXPECT_TRUE(entries.calls.empty());
  // back() on an empty list would be undefined, so the test stops here if no message was shown.
  ASSERT_FALSE(program.dialogs.messageTexts().empty());
  const std::string text = program.dialogs.messageTexts().back();
  EXPECT_EQ(text.rfind("\n\aAttention: could not read from ", 0), 0u) << text;
  // Seven is the length of "bad.txt": the message has to end with the file's name, whatever folder
  // stands before it.
  EXPECT_EQ(text.substr(text.size() - 7), "bad.txt") << text;
  EXPECT_EQ(bFitAvailable, 0);
}

}  // namespace
