// The particle calculators (shapes, frictional ratios, friction force, the compact sphere, M from
// s, s(20,w)) and the critical variance ratio as the user gives them: prompts and defaults, the
// result texts, their numbers against textbook hydrodynamics computed here (Stokes radius of a
// sphere, Stokes-Einstein, the Svedberg equation, Perrin's ellipsoids, the F distribution), and
// what the user sees where the relations give no number.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "distrib/globals.h"
#include "platform/core/prompts.h"
#include "resources/command_ids.h"
#include "tests/app/calculator_fixture.h"
#include "tests/app/help_mode_check.h"

namespace {

using calctest::Answers;
using calctest::NumberAfter;
using Kind = testkit::Asked::Kind;

// Independent constants (CODATA 2018, cgs): the program's own are rounded differently, so the
// comparisons below allow 1e-4 for them.
constexpr double kNA = 6.02214076e23;  // 1/mol
constexpr double kKB = 1.380649e-16;   // erg/K
constexpr double kR = 8.314462618e7;   // erg/(mol K)
constexpr double kPi = 3.141592653589793;

// A compact sphere of molar mass M (g/mol) and partial specific volume v (ml/g) in a solvent of
// density rho (g/ml) and viscosity eta (poise) at T (K), in cgs units: its radius (cm), its
// Stokes-Einstein D (cm^2/s) and its s by the Svedberg equation (S).
struct Sphere {
  double r0, d, s;
};
Sphere TextbookSphere(double mass, double v, double rho, double eta, double kelvin) {
  Sphere sp;
  sp.r0 = std::cbrt(3 * v * mass / (4 * kPi * kNA));
  sp.d = kKB * kelvin / (6 * kPi * eta * sp.r0);
  sp.s = mass * (1 - v * rho) * sp.d / (kR * kelvin) * 1e13;
  return sp;
}
// The molar mass of the compact sphere that sediments with s (S): s = M (1 - v rho) / (NA 6 pi
// eta r0(M)) solved for M.
double TextbookSphereMass(double s, double v, double rho, double eta) {
  const double k = std::cbrt(3 * v / (4 * kPi * kNA));  // r0 = k M^(1/3)
  return std::pow(s * 1e-13 * kNA * 6 * kPi * eta * k / (1 - v * rho), 1.5);
}

// Perrin's frictional ratios of ellipsoids of revolution with axial ratio p > 1.
double PerrinProlate(double p) {
  const double q = std::sqrt(p * p - 1);
  return q / (std::cbrt(p) * std::log(p + q));
}
double PerrinOblate(double p) {
  const double q = std::sqrt(p * p - 1);
  return q / (std::pow(p, 2.0 / 3) * std::atan(q));
}

constexpr const char* kSphereCaption = "CALCUALTE SEDCOEFFICIENT OF SPHERE";
constexpr const char* kWater20 = "0.99823";
constexpr const char* kWaterPoise = "0.01002";

class HydrodynamicCalculators : public calctest::CalculatorTest {
 protected:
  // The single result box of a command that shows one (its caption checked).
  std::string Result(int id, const Answers& answers, const char* caption) {
    const auto boxes = Boxes(Run(id, answers));
    EXPECT_EQ(boxes.size(), 1u) << id;
    if (boxes.empty()) return {};
    EXPECT_EQ(boxes.back().caption, caption) << id;
    return boxes.back().text;
  }
};

// ---- prompts ------------------------------------------------------------------------------------

// Every calculator's prompts in order with their captions and shown values (no data loaded);
// Cancel at the last prompt ends the command without a result or a change.
TEST_F(HydrodynamicCalculators, PromptsAskInOrderWithTheirDefaultsAndCancelShowsNothing) {
  VBAR = 0.71f, VBAR20 = 0.72f, fBufferDensity = 1.01f, RELVISCOSITY = 1.5f, VBARRHO = VBAR * fBufferDensity;
  HYDRATION = 0.25f, xFrictionalRatio = 1.3f;
  struct Prompt {
    const char* text;
    float shown;
  };
  struct Case {
    int id;
    const char* caption;
    std::vector<Prompt> prompts;
  } cases[] = {
      {CM_CALC_SHAPES_FROM_FRICTIONAL_RATIO,
       "CALCULATE SHAPE FROM AXIAL RATIOS",
       {{"enter frictional ratio", 1.3f},
        {"enter partial specific volume (ml/g)", 0.71f},
        {"enter hydration (g/g)", 0.25f}}},
      {CM_CALC_FRICTIONAL_AND_AXIAL_RATIOS,
       "CALCULATE FRICTIONAL AND AXIAL RATIOS",
       {{"enter molar mass [Da]", 100000},
        {"enter sedimentation coefficient [S]", 7},
        {"enter partial specific volume [ml/g]", 0.73f},
        {"enter hydration [g/g]", 0.3f},
        {"enter temperature [C]", 20},
        {"enter buffer density [g/ml]", 1.0067f},
        {"enter absolute viscosity (Poise)", 0.01002f}}},
      {CM_CALC_FRICTION_FORCE,
       "CALCULATE HYDRODYNAMIC FRICTIONAL FORCE",
       {{"enter s-value [S]", 5},
        {"enter radius position [cm]", 7},
        {"enter frictional ratio", 1.3f},
        {"enter rotor speed [rpm]", 50000},
        {"enter molar mass [Da]", 100000},
        {"enter part.-spec. volume [ml/g]", 0.71f},
        {"enter solution relative viscosity", 1.5f}}},
      {CM_CALC_S_OF_M_SPHERE,
       "CALCULATE SEDCOEFFICIENT OF SPHERE",
       {{"enter molar mass [Da]", 100000},
        {"enter partial specific volume [ml/g]", 0.71f},
        {"enter temperature [C]", 20},
        {"enter buffer density [g/ml]", 1.01f},
        {"enter absolute viscosity (Poise)", 0.01002f * 1.5f}}},
      {CM_CALC_S_OF_RH_SPHERE,
       "CALCULATE SEDCOEFFICIENT OF SPHERE",
       {{"enter particle radius [nm]", 10},
        {"enter partial specific volume [ml/g]", 0.71f},
        {"enter temperature [C]", 20},
        {"enter buffer density [g/ml]", 1.01f},
        {"enter absolute viscosity (Poise)", 0.01002f * 1.5f}}},
      {CM_CALC_RH_OF_S_SPHERE,
       "CALCULATE RADIUS OF SPHERE",
       {{"enter s-value [S]", 100},
        {"enter partial specific volume [ml/g]", 0.71f},
        {"enter temperature [C]", 20},
        {"enter buffer density [g/ml]", 1.01f},
        {"enter absolute viscosity (Poise)", 0.01002f * 1.5f}}},
      {CM_CALC_M_OF_S,
       "CALCULATE M FROM S",
       {{"enter s-value [S]", 7}, {"enter hydrated frictional ratio", 1.3f}}},
      {CM_CALC_S20W,
       "CALCULATE s(xp) TO s(20,w)",
       {{"enter experimental s-value", 5},
        {"partial specific volume at (xp) [ml/g]", 0.71f},
        {"enter partial specific volume at (20,w) [ml/g]", 0.72f},
        {"enter buffer density [g/ml]", 1.01f},
        {"enter absolute viscosity (Poise)", 0.01002f * 1.5f}}},
      {CM_CALC_F_STATISTICS,
       "CALCULATE SOSQ RATIO",
       {{"enter desired confidence level", 0.683f},
        {"enter first degree of freedom", 1000},
        {"enter second degree of freedom", 1000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_TRUE(w->IsMenuItemEnabled(c.id));
    Answers answers;
    for (const Prompt& p : c.prompts) answers.push_back(FormatPromptDefault(p.shown));
    answers.back() = std::nullopt;
    const auto asked = Run(c.id, answers);
    ASSERT_EQ(asked.size(), c.prompts.size()) << "prompts only, no result";
    for (std::size_t i = 0; i < asked.size(); ++i) {
      EXPECT_EQ(asked[i].kind, Kind::Prompt);
      EXPECT_EQ(asked[i].caption, c.caption);
      EXPECT_EQ(asked[i].prompt.prompt, c.prompts[i].text);
      EXPECT_EQ(asked[i].prompt.initial, FormatPromptDefault(c.prompts[i].shown)) << c.prompts[i].text;
    }
  }
  EXPECT_EQ(VBAR20, 0.72f) << "Cancel changes nothing";
  EXPECT_EQ(VBAR, 0.71f);
}

// The experiment's temperature and rotor speed are the defaults: the last scan's temperature (in
// storage order), the first scan's speed; light-scattering data give their own temperature and
// leave the speed at 50000 rpm.
TEST_F(HydrodynamicCalculators, DefaultsFollowTheLoadedData) {
  panetest::PaneScans setup;
  setup.temperatures = {4, 5, 6};
  setup.rpms = {42000, 43000, 44000};
  Load(setup);
  auto shown = [&](int id, int promptIndex) {
    Answers answers(static_cast<std::size_t>(promptIndex) + 1, std::string("1"));
    answers.back() = std::nullopt;
    return Prompts(Run(id, answers)).back().prompt.initial;
  };
  EXPECT_EQ(shown(CM_CALC_S_OF_M_SPHERE, 2), FormatPromptDefault(6));
  EXPECT_EQ(shown(CM_CALC_FRICTIONAL_AND_AXIAL_RATIOS, 4), FormatPromptDefault(6));
  EXPECT_EQ(shown(CM_CALC_FRICTION_FORCE, 3), FormatPromptDefault(42000));
  bDLSData = 1;
  xTemperatureK = 283.15f;
  EXPECT_EQ(shown(CM_CALC_S_OF_RH_SPHERE, 2), FormatPromptDefault(10));
  EXPECT_EQ(shown(CM_CALC_FRICTION_FORCE, 3), FormatPromptDefault(50000));
  bDLSData = 0;
}

TEST_F(HydrodynamicCalculators, HelpModeShowsOnlyTheHelpPrompt) {
  helptest::ExpectOnlyTheHelpPrompt(
      program, *w,
      {CM_CALC_FRICTIONAL_AND_AXIAL_RATIOS, CM_CALC_S_OF_M_SPHERE, CM_CALC_M_OF_S, CM_CALC_F_STATISTICS});
}

// ---- shapes ---------------------------------------------------------------------------------------

// f/f0 1.2 with vbar 0.73 and hydration 0.3: the axial ratios of the report, which Perrin's
// relations take back to the frictional ratio left after hydration (f/f0 / q^(1/3), q the swelling
// (v + h rho_w) / v) within 0.2 % (the ratios are printed to 0.01).  f/f0 1.0 is less than the
// hydrated sphere's own: no ellipsoid, both 0.
TEST_F(HydrodynamicCalculators, ShapesFromTheFrictionalRatioMatchPerrinsEllipsoids) {
  const std::string text = Result(CM_CALC_SHAPES_FROM_FRICTIONAL_RATIO, {"1.2", "0.73", "0.3"},
                                  "CALCULATE SHAPE FROM AXIAL RATIOS");
  EXPECT_EQ(
      text,
      "for f/fo =1.200, v-bar =0.730 ml/g, hydration =0.30 g/g:\n a/b(oblate)=2.45\n a/b(prolate)=2.38");
  const double left = 1.2 / std::cbrt((0.73 + 0.3 * 0.99823) / 0.73);
  EXPECT_NEAR(PerrinOblate(NumberAfter(text, "a/b(oblate)=")), left, 0.002 * left);
  EXPECT_NEAR(PerrinProlate(NumberAfter(text, "a/b(prolate)=")), left, 0.002 * left);

  EXPECT_EQ(
      Result(CM_CALC_SHAPES_FROM_FRICTIONAL_RATIO, {"1.0", "0.73", "0.3"},
             "CALCULATE SHAPE FROM AXIAL RATIOS"),
      "for f/fo =1.000, v-bar =0.730 ml/g, hydration =0.30 g/g:\n a/b(oblate)=0.00\n a/b(prolate)=0.00");
}

// ---- the compact sphere ---------------------------------------------------------------------------

// 100 kDa, vbar 0.73 in water at 20 C: r0, D and s of the report against the textbook sphere
// (0.1 %, the printed digits); the radius and the s of that sphere give back its mass and s
// (830, 831), and s with f/f0 = 1 gives back its mass (606).
TEST_F(HydrodynamicCalculators, CompactSphereAgreesWithStokesAndSvedberg) {
  const Sphere truth = TextbookSphere(100000, 0.73, 0.99823, 0.01002, 293.15);
  const std::string sOfM =
      Result(CM_CALC_S_OF_M_SPHERE, {"100000", "0.73", "20", kWater20, kWaterPoise}, kSphereCaption);
  EXPECT_EQ(sOfM.rfind("a compact, smooth sphere of M=100000 Da, v=0.730 ml/g, in density=0.9982 g/ml, rel. "
                       "viscosity=1.0000 \nhas the following properties:\n s=",
                       0),
            0u)
      << sOfM;
  EXPECT_NE(sOfM.find("\n r0 = 3.07 nm\n D= 6.980e-07 cm^2/sec\n(this is without hydration)"),
            std::string::npos)
      << sOfM;
  const double s = NumberAfter(sOfM, " s=");
  EXPECT_NEAR(s, 7.769, 0.001);
  EXPECT_NEAR(s, truth.s, 1e-3 * truth.s);
  EXPECT_NEAR(NumberAfter(sOfM, "D= "), truth.d, 1e-3 * truth.d);
  EXPECT_NEAR(NumberAfter(sOfM, "r0 = "), truth.r0 * 1e7, 0.005);

  const std::string sOfR =
      Result(CM_CALC_S_OF_RH_SPHERE, {"3.07", "0.73", "20", kWater20, kWaterPoise}, kSphereCaption);
  EXPECT_EQ(sOfR.rfind("a sphere of R = 3.07 nm, at v=0.730 ml/g has a mass of M=", 0), 0u) << sOfR;
  EXPECT_NEAR(NumberAfter(sOfR, "s="), s, 1e-3 * s);
  EXPECT_NEAR(NumberAfter(sOfR, "M="), 100000, 100) << "3.07 nm is r0 to 0.01 %";
  EXPECT_NEAR(NumberAfter(sOfR, "D= "), truth.d, 1e-3 * truth.d);

  const std::string typedS = std::to_string(s);
  const std::string rOfS = Result(CM_CALC_RH_OF_S_SPHERE, {typedS, "0.73", "20", kWater20, kWaterPoise},
                                  "CALCUALTE RADIUS OF SPHERE");
  EXPECT_NEAR(NumberAfter(rOfS, "M="), 100000, 100) << rOfS;
  EXPECT_NEAR(NumberAfter(rOfS, "a radius of "), 3.1, 1e-9);
  EXPECT_NEAR(NumberAfter(rOfS, "D= "), truth.d, 1e-3 * truth.d);

  UseWater();
  const std::string mOfS = Result(CM_CALC_M_OF_S, {typedS, "1"}, "CALCULATE M FROM S");
  EXPECT_EQ(
      mOfS.rfind("for s=7.769 S, f/f0(hydrated) = 1.000 \n(with v=0.730 ml/g, density=0.9982 g/ml, rel. "
                 "viscosity=1.0000)\n M=",
                 0),
      0u)
      << mOfS;
  EXPECT_NEAR(NumberAfter(mOfS, " M="), 100000, 100);
}

// A sedimenting and a floating sphere (vbar 1.2 in a buffer of 1 g/ml): the mass is the
// textbook sphere's with that s, within 0.1 %.
TEST_F(HydrodynamicCalculators, RadiusFromSOfSedimentingAndFloatingSpheres) {
  struct Case {
    const char* s;
    const char* vbar;
  } cases[] = {{"20", "0.73"}, {"-5", "1.2"}, {"3", "0.6"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    const std::string text =
        Result(CM_CALC_RH_OF_S_SPHERE, {c.s, c.vbar, "20", "1", kWaterPoise}, "CALCUALTE RADIUS OF SPHERE");
    const double mass = TextbookSphereMass(std::atof(c.s), std::atof(c.vbar), 1, 0.01002);
    EXPECT_NEAR(NumberAfter(text, "M="), mass, 1e-3 * mass) << text;
  }
}

// 270 on the compact sphere of 100 kDa (s of the textbook sphere): f/f0 1, rh = r0, D of
// Stokes-Einstein; at half that s the friction doubles: f/f0 2, rh twice r0 and half the D.
TEST_F(HydrodynamicCalculators, FrictionalRatioFromMAndSOfSpheresAndTwiceTheirFriction) {
  const Sphere truth = TextbookSphere(100000, 0.73, 0.99823, 0.01002, 293.15);
  for (double factor : {1.0, 2.0}) {
    SCOPED_TRACE(factor);
    const std::string text =
        Result(CM_CALC_FRICTIONAL_AND_AXIAL_RATIOS,
               {"100000", std::to_string(truth.s / factor), "0.73", "0.3", "20", kWater20, kWaterPoise},
               "CALCUALTE FRICTIONAL AND AXIAL RATIOS");
    EXPECT_EQ(text.rfind("for M=100000 Da, s=", 0), 0u) << text;
    EXPECT_NEAR(NumberAfter(text, "f/f0 = "), factor, 0.005 + 1e-9);
    EXPECT_NEAR(NumberAfter(text, "r0 = "), truth.r0 * 1e7, 0.005 + 1e-9);
    EXPECT_NEAR(NumberAfter(text, "rh = "), factor * truth.r0 * 1e7, 0.005 + 1e-9);
    EXPECT_NEAR(NumberAfter(text, "D= "), truth.d / factor, 1e-3 * truth.d / factor);
  }
}

// 5 S at 7 cm and 50000 rpm moves at s omega^2 r = 9.595e-7 m/s; the force is that velocity times
// the friction coefficient f/f0 6 pi eta r0 of the 100 kDa particle (0.1 %).
TEST_F(HydrodynamicCalculators, FrictionForceIsVelocityTimesFrictionCoefficient) {
  const std::string text = Result(CM_CALC_FRICTION_FORCE, {"5", "7", "1.2", "50000", "100000", "0.73", "1"},
                                  "CALCULATE HYDRODYNAMIC FRICTIONAL FORCE");
  EXPECT_EQ(
      text.rfind("for mass =100000.00 Da, v-bar =0.730 ml/g, f/fo =1.200, s = 5.00 S, relative viscosity = "
                 "1.000\nat 50000 rpm and 7.00 cm --> F = ",
                 0),
      0u)
      << text;
  EXPECT_NE(text.find("v = 9.595e-07 m/s"), std::string::npos) << text;
  const double omega = 50000 * 2 * kPi / 60;
  const double velocity = 5e-13 * omega * omega * 0.07;                                               // m/s
  const double friction = 1.2 * 6 * kPi * 0.001002 * std::cbrt(3 * 0.73e-6 * 1e5 / (4 * kPi * kNA));  // N s/m
  EXPECT_NEAR(NumberAfter(text, "F = "), velocity * friction, 1e-3 * velocity * friction);
  EXPECT_NEAR(NumberAfter(text, "f = "), friction, 1e-3 * friction);
  EXPECT_NEAR(NumberAfter(text, "Rs = "), 3.070, 0.001);
}

// ---- where the relations give no number ---------------------------------------------------------

// A partial specific volume of 0: the relation that refuses it shows its box once, then the result
// with every value 0, D included.
TEST_F(HydrodynamicCalculators, ZeroVbarShowsTheRelationsBoxThenZeros) {
  constexpr const char* kRadius = "(mass == 0)||(vbar== 0) in function CalculateRadius";
  struct Case {
    int id;
    Answers answers;
    const char* relationBox;
    std::vector<const char*> zeros;
  } cases[] = {
      {CM_CALC_S_OF_M_SPHERE,
       {"100000", "0", "20", kWater20, kWaterPoise},
       kRadius,
       {" s=0.0000 S", "r0 = 0.00 nm", "D= 0.000e+00 cm^2/sec"}},
      {CM_CALC_FRICTIONAL_AND_AXIAL_RATIOS,
       {"100000", "7", "0", "0.3", "20", kWater20, kWaterPoise},
       kRadius,
       {"r0 = 0.00 nm, rh = 0.00 nm", "D= 0.000e+00 cm^2/sec", "f/f0 = 0.00", "a/b(oblate)=0.00",
        "a/b(prolate)=0.00"}},
      {CM_CALC_S_OF_RH_SPHERE,
       {"10", "0", "20", kWater20, kWaterPoise},
       kRadius,
       {"M=0 Da", "s=0.0000 S", "D= 0.000e+00 cm^2/sec"}},
      {CM_CALC_RH_OF_S_SPHERE,
       {"7", "0", "20", kWater20, kWaterPoise},
       "vbar <= 0 in function CalculateMassFromSedcoeffSphere",
       {"M=0 Da, a radius of 0.0 nm, and D= 0.000e+00"}},
      {CM_CALC_RH_OF_S_SPHERE,
       {"0", "0.73", "20", kWater20, kWaterPoise},
       kRadius,
       {"M=0 Da, a radius of 0.0 nm, and D= 0.000e+00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const auto boxes = Boxes(Run(c.id, c.answers));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].text, c.relationBox);
    for (const char* zero : c.zeros) EXPECT_NE(boxes[1].text.find(zero), std::string::npos) << boxes[1].text;
  }
}

// An s of the other sign than the buoyancy 1 - v rho (or a buoyancy of 0): one box with the result
// caption and no result; the relations are not asked.
TEST_F(HydrodynamicCalculators, SOfTheWrongSignForItsBuoyancyIsRefused) {
  UseWater();
  struct Case {
    int id;
    Answers answers;
    const char* caption;
    const char* text;
  } cases[] = {
      {CM_CALC_M_OF_S,
       {"-5", "1.2"},
       "CALCULATE M FROM S",
       "s = -5.000 S and 1 - v*rho = 0.2713: no particle has this s"},
      {CM_CALC_RH_OF_S_SPHERE,
       {"-5", "0.73", "20", "1.0067", kWaterPoise},
       "CALCUALTE RADIUS OF SPHERE",
       "s = -5.000 S and 1 - v*rho = 0.2651: no particle has this s"},
      {CM_CALC_RH_OF_S_SPHERE,
       {"5", "1.2", "20", "1", kWaterPoise},
       "CALCUALTE RADIUS OF SPHERE",
       "s = 5.000 S and 1 - v*rho = -0.2000: no particle has this s"},
      {CM_CALC_FRICTIONAL_AND_AXIAL_RATIOS,
       {"100000", "-5", "0.73", "0.3", "20", "1.0067", kWaterPoise},
       "CALCUALTE FRICTIONAL AND AXIAL RATIOS",
       "s = -5.000 S and 1 - v*rho = 0.2651: no particle has this s"},
      {CM_CALC_FRICTIONAL_AND_AXIAL_RATIOS,
       {"100000", "7", "0.5", "0.3", "20", "2", kWaterPoise},
       "CALCUALTE FRICTIONAL AND AXIAL RATIOS",
       "s = 7.000 S and 1 - v*rho = 0.0000: no particle has this s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto boxes = Boxes(Run(c.id, c.answers));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, c.caption);
    EXPECT_EQ(boxes[0].text, c.text);
  }
}

// Any other value that the arithmetic leaves undefined: "no result" under the result caption.
TEST_F(HydrodynamicCalculators, UndefinedValuesGiveNoResult) {
  struct Case {
    int id;
    Answers answers;
    const char* caption;
  } cases[] = {
      {CM_CALC_M_OF_S, {"7", "-1"}, "CALCULATE M FROM S"},
      {CM_CALC_SHAPES_FROM_FRICTIONAL_RATIO, {"1.2", "0", "0"}, "CALCULATE SHAPE FROM AXIAL RATIOS"},
      {CM_CALC_FRICTIONAL_AND_AXIAL_RATIOS,
       {"100000", "0", "0.73", "0.3", "20", kWater20, kWaterPoise},
       "CALCUALTE FRICTIONAL AND AXIAL RATIOS"},
      {CM_CALC_S20W, {"5", "0.5", "0.73", "2", kWaterPoise}, "CALCUALTE s(xp) TO s(20,w)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const auto boxes = Boxes(
        Run(c.id, c.answers, c.id == CM_CALC_S20W ? std::vector<int>{platform::IDNO} : std::vector<int>{}));
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, c.caption);
    EXPECT_EQ(boxes[0].text, "no result: not defined for these inputs");
  }
}

// ---- s(20,w) --------------------------------------------------------------------------------------

// In water at 20 C with v(xp) = v(20,w) s is unchanged.  Another v(20,w) converts by the buoyancy
// and viscosity ratio (computed here); the entered v(20,w) stays in VBAR20 when no further value
// is converted, and Yes asks only the next s (shown: the last one).
TEST_F(HydrodynamicCalculators, S20wConvertsAndKeepsTheEnteredVbar20) {
  auto asked = Run(CM_CALC_S20W, {"5", "0.73", "0.73", kWater20, kWaterPoise}, {platform::IDNO});
  auto boxes = Boxes(asked);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "CALCUALTE s(xp) TO s(20,w)");
  EXPECT_EQ(boxes[0].text,
            "v(xp)=0.730 ml/g, v(20,w) = 0.730 ml/g, density=0.9982 g/ml, viscosity=0.0100 Poise:\n "
            "s(xp) of 5.000 S converts to s(20,w) = 5.000 ");
  EXPECT_EQ(boxes[1].caption, "");
  EXPECT_EQ(boxes[1].text, "transform another s-value under same conditions?");
  EXPECT_EQ(boxes[1].message.buttons, platform::Buttons::YesNo);

  for (const char* a : {"4", "0.75", "0.71", "1.02", "0.0125"}) program.dialogs.answerPrompt(a);
  program.dialogs.answerMessage(platform::IDYES).answerPrompt("8").answerMessage(platform::IDNO);
  asked = RunScripted(CM_CALC_S20W);
  EXPECT_EQ(VBAR20, 0.71f);
  EXPECT_EQ(VBAR, 0.73f) << "v(xp) is not kept";
  const auto prompts = Prompts(asked);
  ASSERT_EQ(prompts.size(), 6u);
  EXPECT_EQ(prompts[5].prompt.prompt, "enter experimental s-value");
  EXPECT_EQ(prompts[5].prompt.initial, FormatPromptDefault(4));
  boxes = Boxes(asked);
  ASSERT_EQ(boxes.size(), 4u);
  const double factor = (1 - 0.71 * 0.99823) * 0.0125 / ((1 - 0.75 * 1.02) * 0.01002);
  EXPECT_NEAR(NumberAfter(boxes[0].text, "s(20,w) = "), 4 * factor, 0.0015);
  EXPECT_NEAR(NumberAfter(boxes[2].text, "s(20,w) = "), 8 * factor, 0.0015);
  EXPECT_NE(boxes[2].text.find("s(xp) of 8.000 S"), std::string::npos);
}

// ---- F statistics ---------------------------------------------------------------------------------

// The critical F of the inverse F distribution: for nu1 = 2 in closed form, 1 - p = (1 + 2F/nu2)^(-nu2/2);
// otherwise Paulson's normal approximation (error well below 1e-3 for large degrees of freedom).
double CriticalFForTwo(double p, double nu2) { return nu2 / 2 * (std::pow(1 - p, -2 / nu2) - 1); }
double CriticalFPaulson(double p, double nu1, double nu2) {
  double lo = -10, hi = 10;  // the normal quantile of p by bisection of erfc
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2;
    (0.5 * std::erfc(-mid / std::sqrt(2.0)) < p ? lo : hi) = mid;
  }
  const double z = lo, a = 2 / (9 * nu1), b = 2 / (9 * nu2);
  double fLo = 1e-6, fHi = 1e6;
  for (int i = 0; i < 200; ++i) {
    const double f = std::sqrt(fLo * fHi), c = std::cbrt(f);
    ((((1 - b) * c - (1 - a)) / std::sqrt(b * c * c + a)) < z ? fLo : fHi) = f;
  }
  return fLo;
}

// Critical variance ratios against tables of the F distribution and the closed form for two
// degrees of freedom; those above 2 are found with no bracket box.  ratio = F n2 / n1.
TEST_F(HydrodynamicCalculators, VarianceRatioMatchesTheFDistribution) {
  xRmsd = 0.01f;
  struct Case {
    const char* level;
    const char* n1;
    const char* n2;
    double f;    // critical F
    double tol;  // of the table or approximation
  } cases[] = {
      {"0.95", "5", "5", 5.0503, 5e-4},    // F tables
      {"0.99", "5", "5", 10.967, 1e-3},    // F tables
      {"0.95", "10", "20", 2.3479, 5e-4},  // F tables
      {"0.95", "1", "1", 161.45, 0.01},    // F tables
      {"0.683", "2", "3", CriticalFForTwo(0.683, 3), 1e-5},
      {"0.99", "2", "1000", CriticalFForTwo(0.99, 1000), 1e-5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.level) + " " + c.n1 + " " + c.n2);
    const auto boxes = Boxes(Run(CM_CALC_F_STATISTICS, {c.level, c.n1, c.n2}));
    ASSERT_EQ(boxes.size(), 2u) << "the two results, no bracket box";
    EXPECT_EQ(boxes[0].caption, "CALCUALTE SOSQ RATIO");
    EXPECT_EQ(boxes[1].caption, "CALCULATE SOSQ RATIO");
    const double n1 = std::atof(c.n1), n2 = std::atof(c.n2), ratio = c.f * n2 / n1;
    const double shown = NumberAfter(boxes[0].text, ") is ");
    EXPECT_NEAR(shown, ratio, c.tol * n2 / n1);
    EXPECT_NEAR(NumberAfter(boxes[0].text, "factor of "), std::sqrt(shown), 1e-6);
    EXPECT_NEAR(NumberAfter(boxes[1].text, "critical value is "), 0.01 * std::sqrt(shown), 1e-6);
    EXPECT_EQ(boxes[1].text.rfind("for current rmsd (0.010000): critical value is ", 0), 0u) << boxes[1].text;
  }
  const std::string text = Boxes(Run(CM_CALC_F_STATISTICS, {"0.95", "5", "5"}))[0].text;
  EXPECT_EQ(
      text.rfind(
          "variance (or sosq) ratio (chisq1/chisq2) at a 95.0% confidence level (n1=5, n2=5) is 5.0503", 0),
      0u)
      << text;
  EXPECT_NE(text.find("\ncritical relative rmsd increase is a factor of 2.2472"), std::string::npos) << text;
}

// Without scans both degrees of freedom are 1000 and, being equal, the ratio is the critical F;
// with scans they are the points inside the fit limits.  Degrees below 1 and a level outside
// (0, 1) give their box and no result.
TEST_F(HydrodynamicCalculators, VarianceRatioDegreesOfFreedomAndRefusals) {
  const auto asked = Run(CM_CALC_F_STATISTICS, {"0.683", "1000", "1000"});
  const auto boxes = Boxes(asked);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].text.find("at a 68.3% confidence level (n1=1000, n2=1000) is "), std::string::npos);
  EXPECT_NEAR(NumberAfter(boxes[0].text, ") is "), CriticalFPaulson(0.683, 1000, 1000), 2e-4);

  panetest::PaneScans setup;
  Load(setup);
  int points = 0;
  for (int i = 1; i <= nScans; ++i) points += pnFitLastPoint[i] - pnFitFirstPoint[i] + 1;
  ASSERT_GT(points, 600);
  const auto prompts = Prompts(Run(CM_CALC_F_STATISTICS, {"0.683", std::nullopt}));
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[1].prompt.initial, FormatPromptDefault(static_cast<float>(points)));

  for (const char* n : {"0.5", "0", "-3"}) {
    const auto refused = Boxes(Run(CM_CALC_F_STATISTICS, {"0.9", "10", n}));
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].text, "degrees of freedom must be at least 1");
  }
  const auto outside = Boxes(Run(CM_CALC_F_STATISTICS, {"1.5", "10", "10"}));
  ASSERT_EQ(outside.size(), 1u);
  EXPECT_EQ(outside[0].text, "Root must be bracketed in statzbrent");
}

}  // namespace
