// "Set v*rho" (218) as the user gives it with two absorbance scans loaded: one table of the models
// and solvent states it starts from, with what it asks and what it leaves (vbar, density, their
// product, the fit-vector entries in which a continuous model keeps them, the vbar fit of an
// inhomogeneous solvent).  While its boxes are open the window paints nothing; it paints once they
// are closed.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "lammsystems/globals.h"
#include "platform/core/sound_cues.h"
#include "tests/app/model_commands_fixture.h"

namespace {

using modeltest::ModelCommandsTest;

// Forwards every question to the scripted host and, while it is open, asks the window for a paint:
// the paint must draw nothing then.
class PaintWatchingHost final : public platform::DialogHost {
 public:
  PaintWatchingHost(platform::DialogHost& script, TXLAWindow& w) : script_(script), w_(w) {
    previous_ = platform::setDialogHost(this);
  }
  ~PaintWatchingHost() override { platform::setDialogHost(previous_); }
  int messageBox(const platform::MessageRequest& r) override {
    Watch();
    return script_.messageBox(r);
  }
  std::optional<std::string> prompt(const platform::PromptRequest& r) override {
    Watch();
    return script_.prompt(r);
  }
  platform::FileDialogResult fileDialog(const platform::FileDialogRequest& r) override {
    Watch();
    return script_.fileDialog(r);
  }
  platform::PrintDialogResult printDialog(const platform::PrintDialogRequest& r) override {
    return script_.printDialog(r);
  }
  int paramDialog(platform::ParamDialog& d) override { return script_.paramDialog(d); }
  void beep() override { script_.beep(); }

  int questions = 0;
  int paintsWhileOpen = 0;  // paints that drew something while a question was open

 private:
  void Watch() {
    ++questions;
    std::vector<platform::Primitive> drawn;
    w_.SetDrawLog(&drawn);
    w_.Invalidate();
    w_.RenderClient();
    w_.SetDrawLog(nullptr);
    if (!drawn.empty()) ++paintsWhileOpen;
  }
  platform::DialogHost& script_;
  TXLAWindow& w_;
  platform::DialogHost* previous_ = nullptr;
};

// Entries of the fit vector after the command: the value, or the value the entry had before.
constexpr double kKept = -12345;

struct SolventCase {
  const char* name;
  std::function<void(ModelCommandsTest&)> before;   // model and solvent state, answers of the model command
  std::vector<std::optional<std::string>> answers;  // prompts (nullopt: Cancel); "Yes"/"No": questions
  std::vector<std::string> asked;                   // texts of the questions, in order
  float vbar, vbar20, density;
  std::map<int, double> entries;  // fit-vector entries afterwards (kKept: unchanged)
  int floatVbar = 0;
  std::function<void(ModelCommandsTest&)> after = nullptr;
};

const char* const kVbar = "partial spec. volume = ";
const char* const kVbar20 = "partial spec. volume at 20C = ";
const char* const kDensity = "buffer density = ";
const char* const kFitVbar = "fit for partial specific volume of macromolecule?";
const char* const kGradientRefusal =
    "buffer conditions cannot be changed - if this is necessary switch off inhomogeneous solvent";

void Select(ModelCommandsTest& t, int id) { t.w->SendCommand(id); }

const SolventCase kCases[] = {
    {"DiscreteSpeciesKeepTheVector",
     nullptr,
     {"0.75", "0.74", "1.02"},
     {kVbar, kVbar20, kDensity},
     0.75f,
     0.74f,
     1.02f,
     {{3, kKept}, {7, kKept}, {11, kKept}}},
    {"CsTakesVbarAndDensityIntoEntries3And7",
     [](ModelCommandsTest& t) { Select(t, CM_CONTINUOUS_CS); },
     {"0.75", "0.74", "1.02"},
     {kVbar, kVbar20, kDensity},
     0.75f,
     0.74f,
     1.02f,
     {{3, 0.75}, {7, 1.02}}},
    // Entry 3 of the floating-vbar model is its fixed f/f0; its vbar lives in entry 11.
    {"FloatingVbarModelKeepsEntry3AndTakesVbarIntoEntry11",
     [](ModelCommandsTest& t) { Select(t, CM_CONTINUOUS_CS_FIX_FF0_FLOATING_VBAR); },
     {"0.75", "0.74", "1.02"},
     {kVbar, kVbar20, kDensity},
     0.75f,
     0.74f,
     1.02f,
     {{3, kKept}, {11, 0.75}, {7, 1.02}}},
    // The worm-like chain keeps its vbar in entry 3 like plain c(s).
    {"WormlikeChainTakesVbarIntoEntry3",
     [](ModelCommandsTest& t) { Select(t, CM_CONTINUOUS_CS_WORMLIKE_CHAIN); },
     {"0.75", "0.74", "1.02"},
     {kVbar, kVbar20, kDensity},
     0.75f,
     0.74f,
     1.02f,
     {{3, 0.75}, {7, 1.02}, {11, kKept}}},
    {"LsgsExtrapolationKeepsBothEntries",
     [](ModelCommandsTest& t) {
       t.program.dialogs.answerMessage(platform::IDNO);
       Select(t, CM_LSGS_EXTRAPOLATION);
     },
     {"0.75", "0.74", "1.02"},
     {kVbar, kVbar20, kDensity},
     0.75f,
     0.74f,
     1.02f,
     {{3, kKept}, {7, kKept}}},
    // A solvent gradient that is set up fixes the buffer: the density is not asked.
    {"SolventGradientRefusesTheDensity",
     [](ModelCommandsTest& t) {
       Select(t, CM_CONTINUOUS_CS);
       bSolventGradientActive = 1;
     },
     {"0.75", "0.74"},
     {kVbar, kVbar20, kGradientRefusal},
     0.75f,
     0.74f,
     1.0f,
     {{3, 0.75}, {7, kKept}}},
    {"InhomogeneousSolventAsksWhetherVbarIsFitted",
     [](ModelCommandsTest& t) { bInhomogeneousSolvent = 1; },
     {"0.75", "0.74", "1.02", "Yes"},
     {kVbar, kVbar20, kDensity, kFitVbar},
     0.75f,
     0.74f,
     1.02f,
     {},
     1},
    {"InhomogeneousSolventWithVbarNotFitted",
     [](ModelCommandsTest& t) {
       bInhomogeneousSolvent = 1;
       bFloatVbar = 1;
     },
     {"0.75", "0.74", "1.02", "No"},
     {kVbar, kVbar20, kDensity, kFitVbar},
     0.75f,
     0.74f,
     1.02f,
     {},
     0},
    // A co-solute that sediments: the vbar of the sequence and the apparent vbar.
    {"ApparentVbarOfASedimentingCosolute",
     [](ModelCommandsTest& t) {
       bInhomogeneousSolvent = 1;
       bApparentVbar = bSimulateCosolute = 1;
     },
     {"0.75", "0.78", "1.02", "No"},
     {"note: vbar at standard conditions and apparent vbar will be different \n(due to different chemical "
      "composition of solvent, causing hydration or preferential solvation)",
      "vbar (sequence) = ", "apparent vbar = ", kDensity, kFitVbar},
     0.75f,
     0.73f,
     1.02f,
     {},
     0,
     [](ModelCommandsTest&) { EXPECT_FLOAT_EQ(xApparentVbar, 0.78f); }},
    // Cancelled prompts keep their values; without the inhomogeneous solvent vbar is not fitted.
    {"CancelledPromptsKeepTheSolvent",
     [](ModelCommandsTest&) { bFloatVbar = 1; },
     {std::nullopt, std::nullopt, std::nullopt},
     {kVbar, kVbar20, kDensity},
     0.73f,
     0.73f,
     1.0f,
     {},
     0},
};

void PrintTo(const SolventCase& c, std::ostream* os) { *os << c.name; }

class SolventCommand : public ModelCommandsTest, public ::testing::WithParamInterface<SolventCase> {
 protected:
  void SetUp() override {
    ModelCommandsTest::SetUp();
    keep.keep(bSolventGradientActive, bInhomogeneousSolvent, bApparentVbar, bSimulateCosolute, bFloatVbar,
              xApparentVbar);
    VBAR = VBAR20 = 0.73f;
    fBufferDensity = 1.0f;
    VBARRHO = VBAR * fBufferDensity;
  }
};

TEST_P(SolventCommand, AsksAndLeavesTheSolvent) {
  const SolventCase& c = GetParam();
  w->SetClientSize(1400, 1000);
  if (c.before) c.before(*this);
  std::map<int, float> entriesBefore;
  for (int k = 1; k <= 34; ++k) entriesBefore[k] = pFitParams[k];
  // The error sound of the refusal.
  testkit::WriteFile(program.file("sounds/error.wav"), "RIFF");
  bSoundOn = 1;
  CountSoundFiles();
  program.sounds.played.clear();
  program.dialogs.clear();
  for (const std::optional<std::string>& a : c.answers) {
    if (a && (*a == "Yes" || *a == "No"))
      program.dialogs.answerMessage(*a == "Yes" ? platform::IDYES : platform::IDNO);
    else
      program.dialogs.answerPrompt(a);
  }
  {
    PaintWatchingHost watch(program.dialogs, *w);
    ASSERT_TRUE(w->SendCommand(CM_SET_VBAR_RHO));
    EXPECT_EQ(watch.questions, static_cast<int>(c.asked.size()));
    EXPECT_EQ(watch.paintsWhileOpen, 0);
  }
  const std::vector<testkit::Asked>& asked = program.dialogs.asked();
  ASSERT_EQ(asked.size(), c.asked.size());
  bool refused = false;
  for (std::size_t k = 0; k < asked.size(); ++k) {
    const testkit::Asked& a = asked[k];
    EXPECT_EQ(a.kind == testkit::Asked::Kind::Prompt ? a.prompt.prompt : a.text, c.asked[k]) << k;
    if (a.text == kGradientRefusal) {
      refused = true;
      EXPECT_EQ(a.caption, "Error");
    }
  }
  bool errorSound = false;
  for (const auto& played : program.sounds.played)
    errorSound |= played.path == program.file("sounds/error.wav");
  EXPECT_EQ(refused, errorSound);
  EXPECT_FLOAT_EQ(VBAR, c.vbar);
  EXPECT_FLOAT_EQ(VBAR20, c.vbar20);
  EXPECT_FLOAT_EQ(fBufferDensity, c.density);
  EXPECT_FLOAT_EQ(VBARRHO, c.vbar * c.density);
  for (const auto& [k, value] : c.entries)
    EXPECT_FLOAT_EQ(pFitParams[k], value == kKept ? entriesBefore[k] : static_cast<float>(value)) << k;
  EXPECT_EQ(bFloatVbar, c.floatVbar);
  if (c.after) c.after(*this);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  // The paint that waited follows once the boxes are closed.
  EXPECT_EQ(w->bPromptOpen, 0);
  EXPECT_TRUE(w->IsInvalid());
}

INSTANTIATE_TEST_SUITE_P(States, SolventCommand, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SolventCase>& info) { return info.param.name; });

// The vbar and density given stay with a continuous model: unpacking the vector (as the parameter
// dialog and every Run do) gives them back, for plain c(s) and the worm-like chain alike.
TEST_F(ModelCommandsTest, VbarAndDensityOfAContinuousModelSurviveTheNextUnpacking) {
  for (int id : {CM_CONTINUOUS_CS, CM_CONTINUOUS_CS_WORMLIKE_CHAIN, CM_CONTINUOUS_CS_FIX_FF0_FLOATING_VBAR}) {
    SCOPED_TRACE(id);
    w->SendCommand(id);
    const float ff0 = xFrictionalRatio;
    program.dialogs.answerPrompt("0.71").answerPrompt("0.72").answerPrompt("1.05");
    w->SendCommand(CM_SET_VBAR_RHO);
    CopyFitVectorToParams();
    EXPECT_FLOAT_EQ(VBAR, 0.71f);
    EXPECT_FLOAT_EQ(fBufferDensity, 1.05f);
    EXPECT_FLOAT_EQ(VBARRHO, 0.71f * 1.05f);
    EXPECT_FLOAT_EQ(xFrictionalRatio, ff0);
  }
}

}  // namespace
