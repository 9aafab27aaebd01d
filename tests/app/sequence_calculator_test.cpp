// The sequence calculator as the user gives it: the sequence typed into the text window, the
// notes on ambiguous and unknown codes, the questions, and the report.  Short sequences whose
// composition is plain by eye; hen egg-white lysozyme against its published mass and extinction and
// its vbar computed here from the residue volumes of Cohn and Edsall; dn/dc against the optics of
// the interference signal.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/prompts.h"
#include "resources/command_ids.h"
#include "tests/app/calculator_fixture.h"

namespace {

using calctest::Answers;
using calctest::NumberAfter;
using Kind = testkit::Asked::Kind;

constexpr const char* kCaption = "CALCULATE VBAR, EXT280 AND DNDC FROM SEQUENCE";
constexpr const char* kHint =
    "delete this text, write (or paste) single letter aa sequence, and close this window";

// Hen egg-white lysozyme, the mature chain of 129 residues (UniProt P00698, residues 19-147): six
// tryptophans, three tyrosines, eight cysteines.
constexpr const char* kLysozyme =
    "KVFGRCELAAAMKRHGLDNYRGYSLGNWVCAAKFESNFNTQATNRNTDGSTDYGILQINSRWWCNDGRTPGSRNLCNIPCSALLSSDITASVNCAKKIVSDGNG"
    "MNA"
    "WVAWRNRCKGTDVQAWIRGCRL";

class SequenceCalculator : public calctest::CalculatorTest {
 protected:
  // The window left with text, then the prompts answered in turn.
  std::vector<testkit::Asked> Run(const std::string& text, const Answers& answers) {
    program.dialogs.answerTextWindow(text);
    return CalculatorTest::Run(CM_CALC_VBAR_FROM_SEQUENCE, answers);
  }
  // The conditions asked last: 20 C, the buffer's 1.334, 580 nm.
  static Answers Conditions(std::vector<std::optional<std::string>> before = {}) {
    for (const char* a : {"20", "1.334", "580"}) before.push_back(a);
    return before;
  }
  static std::string LastText(const std::vector<testkit::Asked>& asked) {
    return asked.empty() ? "" : asked.back().text;
  }
};

// The text window: the command's caption, the hint, 9999 characters taken back.
TEST_F(SequenceCalculator, OpensTheTextWindowWithTheHint) {
  EXPECT_TRUE(w->IsMenuItemEnabled(CM_CALC_VBAR_FROM_SEQUENCE));
  const auto asked = Run("WY", Conditions());
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked[0].kind, Kind::TextWindow);
  EXPECT_EQ(asked[0].caption, kCaption);
  EXPECT_EQ(asked[0].textWindow.initial, kHint);
  EXPECT_EQ(asked[0].textWindow.maxChars, 9999u);
  const auto prompts = Prompts(asked);
  ASSERT_EQ(prompts.size(), 3u);
  const std::pair<const char*, float> expected[] = {{"enter temperature (C)", 20},
                                                    {"enter refractive index of buffer at 25 C", 1.334f},
                                                    {"enter wavelength (nm)", 580}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(prompts[i].caption, kCaption);
    EXPECT_EQ(prompts[i].prompt.prompt, expected[i].first);
    EXPECT_EQ(prompts[i].prompt.initial, FormatPromptDefault(expected[i].second));
  }
}

// Short sequences: what is counted, the notes in their order, the disulfide question only with
// two cysteines or more, and the report's first lines.
TEST_F(SequenceCalculator, SequencesTable) {
  struct Case {
    const char* name;
    std::string text;
    Answers answers;
    std::vector<std::string> notes;  // boxes before the report, in order
    const char* reportStart;
  } cases[] = {
      {"tryptophan and tyrosine",
       "WY",
       Conditions(),
       {},
       "2 amino acids read:\nmass = 367.4 Da\nmolar extinction coefficient: 6990 OD280/Mcm\nvbar (20.0C, "},
      {"lower case, blanks, digits",
       "w y\n12",
       Conditions(),
       {},
       "2 amino acids read:\nmass = 367.4 Da\nmolar extinction coefficient: 6990 OD280/Mcm\n"},
      {"B: half N, half D",
       "B",
       Conditions(),
       {"found B in sequence = either N or D: averaging values from both"},
       "1 amino acids read:\nmass = 132.6 Da\nmolar extinction coefficient: 0 OD280/Mcm\n"},
      {"J and Z",
       "JZ",
       Conditions(),
       {"found J in sequence = either I or L: averaging values from both",
        "found Z in sequence = either E, Q, or G: averaging values from all"},
       // 18 + 113.16 + (129.116 + 128.131 + 57.052) / 3
       "2 amino acids read:\nmass = 235.9 Da\n"},
      {"nothing after a terminating zero",
       std::string("WY\0CC", 5),
       Conditions(),
       {},
       "2 amino acids read:\nmass = 367.4 Da\nmolar extinction coefficient: 6990 OD280/Mcm\n"},
      {"one cysteine",
       "C",
       Conditions(),
       {},
       "1 amino acids read:\nmass = 121.1 Da\nmolar extinction coefficient: 0 OD280/Mcm\n"},
      {"two cysteines, half bonded",
       "CC",
       Conditions({"50"}),
       {},
       "2 amino acids read:\nmass = 222.3 Da\nmolar extinction coefficient: 120 OD280/Mcm\n"},
      {"longer than the window hands back",
       std::string(9999, 'A') + std::string(2001, 'W'),
       Conditions(),
       {},
       "9999 amino acids read:\nmass = 710736.9 Da\nmolar extinction coefficient: 0 OD280/Mcm\n"},
      {"the hint left unchanged",
       kHint,
       Conditions({"50"}),
       {"found X in sequence: unknown will be ignored", "found O in sequence: will be ignored",
        "found U in sequence: unknown will be ignored", "found O in sequence: will be ignored",
        "found O in sequence: will be ignored"},
       "61 amino acids read:\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto asked = Run(c.text, c.answers);
    const auto boxes = Boxes(asked);
    ASSERT_EQ(boxes.size(), c.notes.size() + 1);
    for (std::size_t i = 0; i < c.notes.size(); ++i) {
      EXPECT_EQ(boxes[i].caption, kCaption);
      EXPECT_EQ(boxes[i].text, c.notes[i]);
    }
    EXPECT_EQ(boxes.back().caption, kCaption);
    EXPECT_EQ(boxes.back().text.rfind(c.reportStart, 0), 0u) << boxes.back().text;
    const auto prompts = Prompts(asked);
    const bool disulfide = c.answers.size() == 4;
    ASSERT_EQ(prompts.size(), c.answers.size());
    if (disulfide) {
      EXPECT_EQ(prompts[0].prompt.prompt, "percent cysteines in disulfide bond");
      EXPECT_EQ(prompts[0].prompt.initial, FormatPromptDefault(50));
    }
  }
}

// Nothing to count, or a wavelength that is not positive: one box, and the command ends.  Cancel
// at any question ends it without a report.
TEST_F(SequenceCalculator, RefusalsAndCancel) {
  auto asked = Run("123 -- ..\n", {});
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].caption, kCaption);
  EXPECT_EQ(asked[1].text, "no amino acids found in the sequence");

  asked = Run("xou", {});
  EXPECT_EQ(Boxes(asked).size(), 4u);
  EXPECT_EQ(LastText(asked), "no amino acids found in the sequence");

  for (const char* lambda : {"0", "-580"}) {
    asked = Run("WY", {"20", "1.334", lambda});
    EXPECT_EQ(Boxes(asked).size(), 1u);
    EXPECT_EQ(LastText(asked), "wavelength must be positive");
  }

  const Answers cancels[] = {{std::nullopt}, {"50", std::nullopt}, {"50", "20", "1.334", std::nullopt}};
  for (const Answers& answers : cancels) {
    asked = Run("CCW", answers);
    EXPECT_TRUE(Boxes(asked).empty());
    EXPECT_EQ(Prompts(asked).size(), answers.size());
  }
}

// Lysozyme with its cysteines reduced: the mass of its sequence, 14313.1 Da (average residue
// masses; the table's masses differ by a few 0.01 Da), and the extinction 6 x 5500 + 3 x 1490 =
// 37470 /(M cm) (Pace et al. 1995, reduced cysteines).  vbar at 25 C by Cohn and Edsall's residue
// volumes (the weight average computed here; the program's mass includes the terminal water,
// 18 Da of 14313, hence 0.0015), and at 20 C with their standard coefficient.  At 655 nm the
// fringes per mg/ml are dn/dc c l / lambda for 1 mg/ml, 12 mm and 655 nm; the fringe coefficient
// is that per mole and cm.  dn/dc lies where proteins' do (0.18 to 0.20 ml/g).
TEST_F(SequenceCalculator, LysozymeAgreesWithItsPublishedValues) {
  // Cohn and Edsall (1943), partial specific volumes of the residues, ml/g; average residue masses.
  const std::map<char, std::pair<double, double>> residues = {
      {'A', {71.0788, 0.74}},  {'R', {156.1875, 0.70}}, {'N', {114.1038, 0.62}}, {'D', {115.0886, 0.60}},
      {'C', {103.1388, 0.63}}, {'Q', {128.1307, 0.67}}, {'E', {129.1155, 0.66}}, {'G', {57.0519, 0.64}},
      {'H', {137.1411, 0.67}}, {'I', {113.1594, 0.90}}, {'L', {113.1594, 0.90}}, {'K', {128.1741, 0.82}},
      {'M', {131.1926, 0.75}}, {'F', {147.1766, 0.77}}, {'P', {97.1167, 0.76}},  {'S', {87.0782, 0.63}},
      {'T', {101.1051, 0.70}}, {'W', {186.2132, 0.74}}, {'Y', {163.1760, 0.71}}, {'V', {99.1326, 0.86}}};
  double mass = 0, volume = 0;
  for (const char* p = kLysozyme; *p; ++p) {
    mass += residues.at(*p).first;
    volume += residues.at(*p).first * residues.at(*p).second;
  }
  const double vbar25 = volume / mass;

  const std::string text = LastText(Run(kLysozyme, {"0", "25", "1.334", "655"}));
  EXPECT_EQ(text.rfind("129 amino acids read:\n", 0), 0u) << text;
  EXPECT_NEAR(NumberAfter(text, "mass = "), 14313.1, 0.3);
  EXPECT_EQ(NumberAfter(text, "molar extinction coefficient: "), 37470);
  EXPECT_NEAR(NumberAfter(text, "standard temp coefficient) = "), vbar25, 0.0015) << text;
  const double dndc25 = NumberAfter(text, "dndc (25C, 590 nm) = ");
  EXPECT_GT(dndc25, 0.18);
  EXPECT_LT(dndc25, 0.20);
  const double dndc655 = NumberAfter(text, "estimated dndc (25.0C, 655.0 nm) = ");
  const double fringes = NumberAfter(text, "laser, 25.0C) = ");
  EXPECT_NEAR(fringes, dndc655 * 0.001 * 1.2 / 655e-7, 0.002);
  EXPECT_NEAR(NumberAfter(text, "fringe/[M cm]) = "), fringes * NumberAfter(text, "mass = ") / 1.2,
              0.001 * fringes * 14313 / 1.2);

  const std::string at20 = LastText(Run(kLysozyme, {"100", "20", "1.334", "580"}));
  EXPECT_NEAR(NumberAfter(at20, "standard temp coefficient) = "), vbar25 - 5 * 0.000425, 0.0015);
  EXPECT_NEAR(NumberAfter(at20, "Perkins consensus, per residue temp coefficient) = "), vbar25, 0.01);
  // Warmer solutions refract less: the estimate at 20 C lies above that at 25 C for one wavelength.
  EXPECT_GT(NumberAfter(at20, "estimated dndc (20.0C, 580.0 nm) = "),
            NumberAfter(at20, "dndc (25C, 580.0 nm) = "));
}

}  // namespace
