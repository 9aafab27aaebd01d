// The calculators of boundaries and the cell as the user gives them: the pressure in the column,
// the radial dilution of a non-diffusing species, the diffusional and heterogeneous spreads of a
// boundary, and the weight-average s of the loaded scans by second moments.  The numbers are
// checked against the physics computed here (hydrostatics in a centrifugal field, the
// radial-dilution law integrated numerically, the Svedberg equation, synthetic boundaries of a
// known s); the second moments also by the fits they leave, the clipboard table and the repaint.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/prompts.h"
#include "platform/core/sound_cues.h"
#include "resources/command_ids.h"
#include "tests/app/calculator_fixture.h"
#include "tests/plot/table_text.h"

namespace {

using calctest::Answers;
using calctest::NumberAfter;

constexpr double kPi = 3.141592653589793;
double Omega(double rpm) { return rpm * 2 * kPi / 60; }

constexpr const char* kDilution = "CALCULATE RADIAL DILUTION";
constexpr const char* kMoment = "CALCULATE SW BY SECOND MOMENT";
constexpr const char* kBroadening = "BOUNDARY BROADENING ANALYSIS";
constexpr const char* kMomentHint =
    "subtract all systematic noise from raw data first\n(this will involve integrating the area under the "
    "raw "
    "data)\ncheck that plateaus are established (within 0.1cm of right fit limit)";

// The plateau of a non-diffusing species relative to loading, averaged over 0..t, by integrating
// the radial-dilution law c(t') = c0 exp(-2 s omega^2 t') numerically (Simpson, 2000 intervals):
// w2t the omega^2 t at the end, sS the s in S.
double AveragedPlateau(double sS, double w2t) {
  const int n = 2000;
  double sum = 0;
  for (int i = 0; i <= n; ++i) {
    const double weight = i == 0 || i == n ? 1 : (i % 2 ? 4 : 2);
    sum += weight * std::exp(-2 * sS * 1e-13 * w2t * i / n);
  }
  return sum / (3.0 * n);
}

class CellCalculators : public calctest::CalculatorTest {
 protected:
  // The scans are installed here without a loader, which would forget an earlier fit: no fit is
  // available at the start, whatever the tests before left.
  void SetUp() override {
    CalculatorTest::SetUp();
    bFitAvailable = 0;
  }
  void TearDown() override {
    bSoundOn = 0;
    CalculatorTest::TearDown();
  }
  // Three scans (meniscus 6.0, bottom 7.2, limits 6.05..7.15) whose omega^2 t are given.
  void LoadWithW2t(const std::vector<double>& w2t) {
    panetest::PaneScans setup;
    setup.scans = static_cast<int>(w2t.size());
    Load(setup);
    for (int i = 1; i <= nScans; ++i) pScanHeaders[i].dW2t = w2t[static_cast<std::size_t>(i - 1)];
  }
};

// ---- without data, without fit limits -----------------------------------------------------------

// Without scans the commands that read them do nothing; without a right fit limit those that
// integrate refuse with the info sound.
TEST_F(CellCalculators, CommandsOnTheScansNeedScansAndFitLimits) {
  for (int id : {CM_CALC_RADIAL_DILUTION, CM_CALC_PRESSURE, CM_CALC_SW_SECOND_MOMENT,
                 CM_CALC_SW_DIFFERENTIAL_SECOND_MOMENT}) {
    EXPECT_TRUE(w->IsMenuItemEnabled(id)) << id;
    EXPECT_TRUE(Run(id).empty()) << id;
  }
  testkit::WriteFile(program.file("sounds/info.wav"), "RIFF");
  bSoundOn = 1;
  CountSoundFiles();
  LoadWithW2t({1e10, 2e10});
  FitRightLim = 0;
  for (int id : {CM_CALC_RADIAL_DILUTION, CM_CALC_SW_SECOND_MOMENT, CM_CALC_SW_DIFFERENTIAL_SECOND_MOMENT}) {
    SCOPED_TRACE(id);
    program.sounds.played.clear();
    const auto asked = Run(id);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "ERROR");
    EXPECT_EQ(asked[0].text, "Set Fitting Limits First");
    ASSERT_EQ(program.sounds.played.size(), 1u);
    EXPECT_EQ(program.sounds.played[0].path, program.file("sounds/info.wav"));
  }
  EXPECT_EQ(bFitAvailable, 0);
}

// ---- pressure -------------------------------------------------------------------------------------

// The hydrostatic pressure rho omega^2 (r^2 - m^2) / 2 at the bottom and in the middle of the
// column, for the buffer density and the first scan's speed.
TEST_F(CellCalculators, PressureIsTheCentrifugalHydrostaticHead) {
  LoadWithW2t({1e10, 2e10, 3e10});
  const auto boxes = Boxes(Run(CM_CALC_PRESSURE));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, kDilution);
  EXPECT_EQ(
      boxes[0].text,
      "pressure at the bottom is 217.131 bar\npressure in the middle of the solution column is 103.631 bar");

  struct Case {
    float density, rpm, meniscus, bottom;
  } cases[] = {{1.2f, 40000, 5.9f, 7.3f}, {1.0f, 3000, 6.5f, 7.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rpm);
    fBufferDensity = c.density;
    pScanHeaders[1].fRpm = c.rpm;
    Meniscus = c.meniscus, Bottom = c.bottom;
    const std::string text = Boxes(Run(CM_CALC_PRESSURE))[0].text;
    auto pascal = [&](double r) {  // SI: kg/m^3, rad/s, m
      const double m = c.meniscus / 100.0, rr = r / 100.0;
      return c.density * 1000.0 * Omega(c.rpm) * Omega(c.rpm) * (rr * rr - m * m) / 2;
    };
    EXPECT_NEAR(NumberAfter(text, "bottom is "), pascal(c.bottom) / 1e5, 0.0015);
    EXPECT_NEAR(NumberAfter(text, "column is "), pascal((c.meniscus + c.bottom) / 2.0) / 1e5, 0.0015);
  }
}

// ---- radial dilution ------------------------------------------------------------------------------

// 5 S with the last scan at omega^2 t = 1e11: the boundary at m exp(s omega^2 t), the plateau
// diluted to (m / r_b)^2, and the plateau averaged over the run and over all scans by the
// dilution law integrated here.  A floating species (-5 S) starts at the bottom and concentrates;
// s = 0 leaves everything at the meniscus and 100 %.
TEST_F(CellCalculators, RadialDilutionFollowsTheDilutionLaw) {
  const std::vector<double> w2t = {0.2e11, 0.6e11, 1.0e11};
  LoadWithW2t(w2t);
  auto text = [&](const char* s) {
    const auto boxes = Boxes(Run(CM_CALC_RADIAL_DILUTION, {s}));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.back().caption, kDilution);
    return boxes.back().text;
  };
  auto allScans = [&](double s) {
    double sum = 0;
    for (double x : w2t) sum += AveragedPlateau(s, x);
    return 100 * sum / 3;
  };

  const std::string sedimenting = text("5");
  EXPECT_EQ(sedimenting.rfind(
                "a non-diffusing particle with s = 5.000 S\nwith the meniscus at 6.000 cm would have a "
                "boundary position of 6.308cm in the last scan\nradial dilution reduces the plateau "
                "concentration at the time of the last scan to 90.484% of the loading "
                "concentration\nthe average plateau concentration during sedimenation from t=0 to "
                "t(last scan) is 95.163% of the loading concentration\n(this is the effective "
                "concentration required for modeling the boundary position at the time of the last "
                "scan)\nin the average for all scans, the effective plateau concentration during "
                "sedimentation is ",
                0),
            0u)
      << sedimenting;
  const double rb = 6.0 * std::exp(5e-13 * 1e11);
  EXPECT_NEAR(NumberAfter(sedimenting, "last scan to "), 100 * std::pow(6.0 / rb, 2), 0.0005);
  EXPECT_NEAR(NumberAfter(sedimenting, "to t(last scan) is "), 100 * AveragedPlateau(5, 1e11), 0.0005);
  EXPECT_NEAR(NumberAfter(sedimenting, "during sedimentation is "), allScans(5), 0.0005);

  const std::string floating = text("-5");
  EXPECT_EQ(floating.rfind(
                "a non-diffusing particle with s = -5.000 S \nwith the bottom at 7.200 cm would have a "
                "boundary position of 6.849cm in the last scan\nradial dilution increases the plateau "
                "concentration at the time of the last scan to 110.517% of the loading "
                "concentration\nthe average plateau concentration during sedimenation from t=0 to t(last "
                "scan) is 105.171% of the loading concentration\n",
                0),
            0u)
      << floating;
  EXPECT_NEAR(NumberAfter(floating, "during sedimentation is "), allScans(-5), 0.0005);

  const std::string still = text("0");
  EXPECT_NE(still.find("boundary position of 6.000cm"), std::string::npos) << still;
  EXPECT_NE(still.find("to 100.000% of the loading"), std::string::npos) << still;
  EXPECT_NE(still.find("is 100.000% of the loading"), std::string::npos) << still;
  EXPECT_NE(still.find("sedimentation is 100.000% of the loading"), std::string::npos) << still;

  const auto prompts = Prompts(Run(CM_CALC_RADIAL_DILUTION, {std::nullopt}));
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].caption, kDilution);
  EXPECT_EQ(prompts[0].prompt.prompt, "enter s-value [Da]");
  EXPECT_EQ(prompts[0].prompt.initial, FormatPromptDefault(5));
}

// ---- boundary broadening --------------------------------------------------------------------------

// With the cell's meniscus 6.2 and bottom 7.2 set, neither is asked; at 50000 rpm with the other
// defaults D is the Svedberg D of 100 S and 1000 kDa, and the spreads are those of a boundary
// halfway down the column (sqrt(2 D t) and ln(r_mid/m) (ds/s) r_mid).
TEST_F(CellCalculators, BoundaryBroadeningUsesTheCellAndTheSvedbergD) {
  Meniscus = 6.2f, Bottom = 7.2f;
  const Answers defaults = {"50000", "1000", "0.73", "1", "20", "100", "0.01"};
  const auto asked = Run(CM_CALC_BOUNDARY_BROADENING, defaults);
  const auto prompts = Prompts(asked);
  const std::vector<std::pair<const char*, float>> expected = {
      {"enter rotor speed (rpm)", 50000},
      {"enter molar mass [kDa]", 1000},
      {"enter partial specific volume [ml/g]", 0.73f},
      {"enter buffer density [g/ml]", 1},
      {"enter temperature [C]", 20},
      {"enter s-value [S]", 100},
      {"enter ratio delta-s/s", 0.01f}};
  ASSERT_EQ(prompts.size(), expected.size());
  for (std::size_t i = 0; i < prompts.size(); ++i) {
    EXPECT_EQ(prompts[i].caption, kBroadening);
    EXPECT_EQ(prompts[i].prompt.prompt, expected[i].first);
    EXPECT_EQ(prompts[i].prompt.initial, FormatPromptDefault(expected[i].second));
  }
  const auto boxes = Boxes(asked);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, kBroadening);
  const std::string& text = boxes[0].text;
  EXPECT_EQ(
      text.rfind(
          "for M=1000 kDa, s = 100.00 S (D = 9.03e-07 F), heterogeneity delta-s/s=0.010\n(at v=0.730 "
          "ml/g, density=1.0000 g/ml, w = 50000 rpm)\nspread from heterogeneity in s = 0.0052cm\nspread "
          "from diffusion = 0.0226 cm\n ratio (diff-broadening)/(heterogeneous s-value broadending) = ",
          0),
      0u)
      << text;
  const double d = 100e-13 * 8.314462618e7 * 293.15 / ((1 - 0.73) * 1e6);  // Svedberg, cgs
  const double middle = 6.7, t = std::log(middle / 6.2) / (Omega(50000) * Omega(50000) * 100e-13);
  const double ratio = std::sqrt(2 * d * t) / (std::log(middle / 6.2) * 0.01 * middle);
  EXPECT_NEAR(NumberAfter(text, "broadending) = "), ratio, 1e-4 * ratio);
  EXPECT_EQ(Meniscus, 6.2f);
  EXPECT_EQ(Bottom, 7.2f);
}

// Without the cell's meniscus or bottom they are asked first (and not kept); with scans the speed
// shown is the first scan's.  A buoyancy of 0 has no boundary; s = 0 gives no result.
TEST_F(CellCalculators, BoundaryBroadeningAsksForTheCellAndRefusesWhatHasNoBoundary) {
  Meniscus = 0, Bottom = 0;
  auto prompts = Prompts(Run(CM_CALC_BOUNDARY_BROADENING, {"6.0", "7.0", std::nullopt}));
  ASSERT_EQ(prompts.size(), 3u);
  EXPECT_EQ(prompts[0].prompt.prompt, "enter meniscus (cm)");
  EXPECT_EQ(prompts[0].prompt.initial, FormatPromptDefault(6.2f));
  EXPECT_EQ(prompts[1].prompt.prompt, "enter bottom (cm)");
  EXPECT_EQ(prompts[1].prompt.initial, FormatPromptDefault(7.2f));
  EXPECT_EQ(Meniscus, 0.0f);
  EXPECT_EQ(Bottom, 0.0f);

  Meniscus = 6.1f;
  prompts = Prompts(Run(CM_CALC_BOUNDARY_BROADENING, {"7.0", std::nullopt}));
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0].prompt.prompt, "enter bottom (cm)");

  panetest::PaneScans setup;
  setup.rpms = {42000, 43000, 44000};
  Load(setup);
  prompts = Prompts(Run(CM_CALC_BOUNDARY_BROADENING, {std::nullopt}));
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].prompt.initial, FormatPromptDefault(42000));

  auto boxes = Boxes(Run(CM_CALC_BOUNDARY_BROADENING, {"50000", "1000", "0.5", "2", "20", "100", "0.01"}));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "s = 100.000 S and 1 - v*rho = 0.0000: no particle has this s");
  EXPECT_EQ(boxes[0].caption, kBroadening);
  boxes = Boxes(Run(CM_CALC_BOUNDARY_BROADENING, {"50000", "1000", "0.73", "1", "20", "0", "0.01"}));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "no result: not defined for these inputs");
}

// ---- second moments -------------------------------------------------------------------------------

constexpr double kS = 5;          // S
constexpr double kLoading = 0.8;  // signal of the loading concentration
constexpr float kMeniscus = 6.0f, kRight = 7.0f;

class SecondMoments : public calctest::CalculatorTest {
 protected:
  // n scans of a non-diffusing species of 5 S at 50000 rpm, 1000 s apart: zero up to the boundary
  // m exp(s omega^2 t), the radially diluted plateau beyond it (every plateau within the fit
  // limits), radii 5.9..7.2 cm every 2 um.
  void LoadBoundaries(int n) {
    panetest::PaneScans setup;
    setup.scans = n;
    setup.r0 = 5.9f, setup.r1 = 7.2f, setup.dr = 0.0002f;
    setup.meniscus = kMeniscus, setup.bottom = 7.2f, setup.left = 6.05f, setup.right = kRight;
    setup.signal = [](int k, float r) { return static_cast<float>(r > Boundary(k) ? Plateau(k) : 0.0); };
    Load(setup);
    for (int i = 1; i <= nScans; ++i)
      pScanHeaders[i].dW2t = Omega(50000) * Omega(50000) * pScanHeaders[i].dTime;
    ClearFits();
  }
  static double W2t(int k) { return Omega(50000) * Omega(50000) * 1000.0 * k; }
  static double Boundary(int k) { return kMeniscus * std::exp(kS * 1e-13 * W2t(k)); }
  static double Plateau(int k) { return kLoading * std::pow(kMeniscus / Boundary(k), 2); }
  static void ClearFits() {
    for (int i = 1; i <= nScans; ++i)
      for (int j = 1; j <= pnScanPoints[i]; ++j) ppScanFit[i][j] = -1;
    bFitAvailable = 0;
  }
  // Each scan's fit is the step of its plateau at its boundary (one grid step of slack).
  void ExpectStepsAtTheBoundaries() {
    for (int k = 1; k <= nScans; ++k) {
      SCOPED_TRACE(k);
      int wrong = 0;
      for (int j = 1; j <= pnScanPoints[k]; ++j) {
        const double r = ppScanRadius[k][j], fit = ppScanFit[k][j];
        if (r < Boundary(k) - 0.0004) wrong += fit != 0;
        if (r > Boundary(k) + 0.0004) wrong += std::fabs(fit - Plateau(k)) > 0.005 * Plateau(k);
      }
      EXPECT_EQ(wrong, 0);
    }
  }
  // The clipboard table: time and s per row.
  std::vector<std::pair<double, double>> Table() {
    std::vector<std::pair<double, double>> rows;
    for (const std::string& row : tabletext::Rows(program.clipboard.text())) {
      const auto cells = tabletext::Cells(row);
      EXPECT_EQ(cells.size(), 2u) << row;
      if (cells.size() == 2) rows.push_back({std::atof(cells[0].c_str()), std::atof(cells[1].c_str())});
    }
    return rows;
  }
};

// Ten scans: both moments give sw and the loading concentration within 0.5 %, the mean of the
// effective (integrated) or plateau (differential) concentrations, every scan's step as its fit,
// a table of n (integrated) or n - 1 (differential) rows on the clipboard, and a repaint.
TEST_F(SecondMoments, TenNonDiffusingBoundariesGiveTheirS) {
  struct Case {
    int id;
    int rows;
    const char* start;
    const char* concentration;
  } cases[] = {{CM_CALC_SW_SECOND_MOMENT, 10, "sw was averaged over scans, each integrated from 0 to t\n",
                "average effective concentration is "},
               {CM_CALC_SW_DIFFERENTIAL_SECOND_MOMENT, 9,
                "sw was averaged over scans, each determined by differential second moment\n",
                "average plateau concentration is "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    LoadBoundaries(10);
    w->RenderClient();
    std::vector<platform::FrameWindow::PaintCall> paints;
    w->SetPaintLog(&paints);
    const auto boxes = Boxes(Run(c.id));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, kMoment);
    EXPECT_EQ(boxes[0].text, kMomentHint);
    EXPECT_EQ(boxes[1].caption, kMoment);
    const std::string& text = boxes[1].text;
    EXPECT_NE(text.find(c.start), std::string::npos) << text;
    EXPECT_NE(text.find("\n(table sw vs time is stored in clipboard)"), std::string::npos) << text;
    EXPECT_NEAR(NumberAfter(text, "sw = "), kS, 0.005 * kS) << text;
    EXPECT_NEAR(NumberAfter(text, "loading concentration is "), kLoading, 0.005 * kLoading);
    double concentration = 0;
    for (int k = 1; k <= 10; ++k)
      concentration += c.id == CM_CALC_SW_SECOND_MOMENT ? kLoading * AveragedPlateau(kS, W2t(k)) : Plateau(k);
    EXPECT_NEAR(NumberAfter(text, c.concentration), concentration / 10, 0.005 * concentration / 10);

    const auto table = Table();
    ASSERT_EQ(static_cast<int>(table.size()), c.rows);
    for (int k = 1; k <= c.rows; ++k) {
      EXPECT_EQ(table[static_cast<std::size_t>(k - 1)].first, 1000.0 * k);
      EXPECT_NEAR(table[static_cast<std::size_t>(k - 1)].second, kS, 0.01 * kS) << k;
    }
    ExpectStepsAtTheBoundaries();
    EXPECT_EQ(bFitAvailable, 1);
    w->RenderClient();
    ASSERT_EQ(paints.size(), 1u) << "a repaint was requested";
    EXPECT_TRUE(paints[0].erase);
    w->SetPaintLog(nullptr);
  }
}

// The data pane shows the steps as the fits: one fitted curve per scan over the scans (the window
// at 1400 x 1000 saved for a person to look at).
TEST_F(SecondMoments, TheStepsArePaintedAsTheFits) {
  LoadBoundaries(10);
  Run(CM_CALC_SW_SECOND_MOMENT);
  std::vector<platform::Primitive> log;
  w->SetDrawLog(&log);
  w->RenderClient();
  w->SetDrawLog(nullptr);
  EXPECT_EQ(panetest::CountPictures(log, "fitted curve"), 10);
  testkit::SaveImage(w->BackingImage().copy(), "second-moment-steps-1400x1000.png");
}

// The differential moment of two scans is the s of their one interval: one row.  One scan has no
// interval.
TEST_F(SecondMoments, DifferentialMomentOfTwoScansAndOfOne) {
  LoadBoundaries(2);
  auto boxes = Boxes(Run(CM_CALC_SW_DIFFERENTIAL_SECOND_MOMENT));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NEAR(NumberAfter(boxes[1].text, "sw = "), kS, 0.005 * kS);
  const auto table = Table();
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].first, 1000.0);

  LoadBoundaries(1);
  const int changes = program.clipboard.changes;
  boxes = Boxes(Run(CM_CALC_SW_DIFFERENTIAL_SECOND_MOMENT));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, kMoment);
  EXPECT_EQ(boxes[0].text, "the differential second moment needs at least two scans");
  EXPECT_EQ(program.clipboard.changes, changes);
  EXPECT_EQ(bFitAvailable, 0);
}

// A scan whose moment is not defined is named, and nothing changes: no fit, no clipboard, no
// repaint.
TEST_F(SecondMoments, ScansWithoutADefinedMomentAreNamedAndNothingChanges) {
  struct Case {
    const char* what;
    bool differential;
    std::function<void()> spoil;  // on scan 3
  } cases[] = {
      {"no plateau points", false, [] { pnFitLastPoint[3] = pnFitFirstPoint[3] + 10; }},
      {"plateau below 0", true,
       [] {
         for (int j = 1; j <= pnScanPoints[3]; ++j) ppScanSignal[3][j] = -ppScanSignal[3][j];
       }},
      {"depletion beyond the loading", false,
       [] {
         for (int j = 1; j <= pnScanPoints[3]; ++j)
           if (ppScanRadius[3][j] < 6.8f) ppScanSignal[3][j] = -20;
       }},
      {"the time of the scan before it", true, [] { pScanHeaders[3].dTime = pScanHeaders[2].dTime; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadBoundaries(5);
    c.spoil();
    w->RenderClient();
    std::vector<platform::FrameWindow::PaintCall> paints;
    w->SetPaintLog(&paints);
    const int changes = program.clipboard.changes;
    const auto boxes =
        Boxes(Run(c.differential ? CM_CALC_SW_DIFFERENTIAL_SECOND_MOMENT : CM_CALC_SW_SECOND_MOMENT));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].caption, kMoment);
    EXPECT_EQ(boxes[1].text,
              "scan scan3.RA1: second moment not defined (check the plateau and the fit limits)");
    EXPECT_EQ(program.clipboard.changes, changes);
    EXPECT_EQ(bFitAvailable, 0);
    int touched = 0;
    for (int i = 1; i <= nScans; ++i)
      for (int j = 1; j <= pnScanPoints[i]; ++j) touched += ppScanFit[i][j] != -1;
    EXPECT_EQ(touched, 0);
    w->RenderClient();
    EXPECT_TRUE(paints.empty());
    w->SetPaintLog(nullptr);
  }
}

}  // namespace
