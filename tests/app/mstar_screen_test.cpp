// The M* screen in the started program, as the user works with it: equilibrium scans loaded with
// 515, the screen entered with 896, its buttons clicked with scripted prompts, its markers and
// right-button bands, Esc, the hinge point, the copy commands and the c(M) smoothing run; the
// rendered window at 1400 x 1000 with one and with three scans; the real outer channel of
// ../shared/realdata.
//
// The synthetic scans are the ideal profile c(r) = c0 a (b^2 - m^2) e^{a (r^2 - m^2)} /
// (e^{a (b^2 - m^2)} - 1), a = M (1 - vbar rho) omega^2 / 2RT, written here independently of the
// program: M* = Mw,app = M everywhere, and the signal averaged over the sector is c0.

#include "app/mstar_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/globals.h"
#include "distrib/globals.h"
#include "equilibrium/globals.h"
#include "equilibrium/mstar_transform.h"
#include "fit/globals.h"
#include "numerics/globals.h"
#include "platform/core/preference_files.h"
#include "plot/analysis_plots.h"
#include "plot/client_pixels.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "plot/legible_colors.h"
#include "plot/screen_button.h"
#include "plot/side_plots.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "tests/synthetic/synthetic_scans.h"
#include "tests/testkit/main_window.h"

namespace {

namespace fs = std::filesystem;
using Kind = platform::Primitive::Kind;
using Origin = platform::Primitive::Origin;

constexpr double kR = 8.31451e7;

// Equilibrium scans of species masses (g/mol, equal loading c0) at the given speeds, radii every
// 0.001 cm from m to b.
std::vector<synthetic::Scan> Profiles(const std::vector<double>& speeds, const std::vector<double>& masses,
                                      double c0 = 0.5, double m = 6.9, double b = 7.2, double last = 7.2) {
  std::vector<synthetic::Scan> scans;
  int k = 0;
  for (double rpm : speeds) {
    synthetic::Scan scan;
    scan.header.cType = 'R';
    scan.header.nCell = 1;
    scan.header.fRpm = static_cast<float>(rpm);
    scan.header.fTemperature = 20;
    scan.header.dTime = scan.header.dRecordedTime = 60000.0 * ++k;
    scan.header.dW2t = std::pow(rpm * 2 * PI / 60, 2) * scan.header.dTime;
    scan.header.fWavelength = 280;
    scan.header.nCount = 1;
    const int n = static_cast<int>(std::lround((last - m) / 0.001)) + 1;
    const double w = rpm * 2 * PI / 60, span = b * b - m * m;
    for (int j = 0; j < n; ++j) {
      const float r = static_cast<float>(m + 0.001 * j);
      double c = 0;
      for (double M : masses) {
        const double a = M * 0.27 * w * w / (2 * kR * 293.15);
        c += c0 * a * span * std::exp(a * (double(r) * r - m * m)) / std::expm1(a * span);
      }
      scan.r.push_back(r);
      scan.y.push_back(static_cast<float>(c));
    }
    scans.push_back(scan);
  }
  return scans;
}

std::string Label(int k) {
  return k >= 1 && k < static_cast<int>(MStarPlots().pMStarButtons.size()) && MStarPlots().pMStarButtons[k]
             ? MStarPlots().pMStarButtons[k]->pszOffText
             : std::string("<none>");
}

class MStarScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    w = &program.Start();
    w->SetClientSize(1400, 1000);
    saved.keep(bContinuousModel, VBAR, fBufferDensity, VBARRHO, bInfoWizardMessages, blocalFitRINoise,
               blocalFitTimeIndepNoise, xBaseline, bCMSmoothing, bMStarEnteredBefore, nSGHalfWidth, nSGOrder,
               nMwappBoxHalfWidth, nMeniscusExtrapOrder, nBottomExtrapOrder, bMwappFromDcDr,
               bMwappVersusSignal, bMeniscusSignalFixed, bRegTikhonov, bRegMaxEnt, bRegShowBoth,
               xRegConfidenceLevel, blocalVaryBottom, bFitBaseline, blocalAutoVaryBaseline, MCDsmin, MCDsmax);
    VBAR = 0.73f, fBufferDensity = 1.0f, VBARRHO = 0.73f;
    bInfoWizardMessages = 0;
    blocalFitRINoise = blocalFitTimeIndepNoise = 0;
    xBaseline = 0;
    bCMSmoothing = bMStarEnteredBefore = 0;
    bContinuousModel = 0;  // no c(M) model yet: entering never asks about c(M) smoothing
  }
  void TearDown() override {
    w->SetDrawLog(nullptr);
    if (bMStarScreen || bMStarData) LeaveMStarMulti(*w);
    program.Stop();
    FreeSidePlot();
  }
  void Load(const std::vector<synthetic::Scan>& scans) {
    const std::vector<std::string> paths = synthetic::WriteScanFiles(scans, data.path().string());
    std::vector<std::string> names;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "%05d.RA2", static_cast<int>(i) + 1);
      fs::rename(paths[i], data.path() / name);
      names.push_back(name);
    }
    LoadNames(names);
  }
  void LoadNames(const std::vector<std::string>& names) {
    program.dialogs.answerFiles(data.path().string(), names);
    w->SendCommand(CM_LOAD_EQUILIBRIUM_DATA);
    ASSERT_EQ(nScans, static_cast<int>(names.size()));
    program.dialogs.clear();
  }
  static void Cell(float m, float b, float left, float right) {
    Meniscus = m, Bottom = b, FitLeftLim = left, FitRightLim = right;
    ApplyLeftFitLimit();
    ApplyRightFitLimit();
  }
  // The acceptance's synthetic set (50 kDa at 10 000 rpm unless told) and the screen entered.
  void Enter(const std::vector<double>& speeds = {10000}, const std::vector<double>& masses = {50000},
             double last = 7.2) {
    Load(Profiles(speeds, masses, 0.5, 6.9, 7.2, last));
    Cell(6.9f, 7.2f, 6.91f, 7.19f);
    w->SendCommand(CM_M_STAR_TRANSFORM);
    ASSERT_EQ(bMStarScreen, 1);
    ASSERT_EQ(MStar().nMSSets, nScans);
    w->RenderClient();
  }
  // A left click on the middle of button k, as the user makes it.
  void ClickButton(int k) {
    ASSERT_NE(Label(k), "<none>") << k;
    const CScreenButton* b = MStarPlots().pMStarButtons[k];
    const QPoint at((b->nLeft + b->nRight) / 2, (b->nTop + b->nBottom) / 2);  // a 1400 x 1000 client
    testkit::Click(*w, at);
  }
  std::vector<std::string> Messages() const { return program.dialogs.messageTexts(); }
  bool Asked(const std::string& text) const {
    for (const testkit::Asked& a : program.dialogs.asked())
      if (a.text.find(text) != std::string::npos || a.prompt.prompt.find(text) != std::string::npos)
        return true;
    return false;
  }

  testkit::GlobalsRestorer saved;
  testkit::TempFolder data;
  testkit::TestProgram program;
  TXLAWindow* w = nullptr;
};

TEST_F(MStarScreen, NeedsEquilibriumData) {
  w->SendCommand(CM_M_STAR_TRANSFORM);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "ERROR");
  EXPECT_EQ(program.dialogs.asked()[0].text, "equilibrium data set must be loaded for MSTAR");
  EXPECT_EQ(bMStarScreen, 0);
}

// One scan and three scans: 4n + 9 button slots as tabled, their labels after the first
// recompute, and the rendered window.
TEST_F(MStarScreen, ButtonsAndLabelsForOneAndThreeScans) {
  for (int n : {1, 3}) {
    SCOPED_TRACE(n);
    std::vector<double> speeds(n, 10000);
    Enter(speeds);
    EXPECT_EQ(MStarPlots().nMStarButtons, 4 * n + 9);
    EXPECT_EQ(Label(5) == "<none>", n == 1) << "the RI button needs two sets";
    for (int k : {1, 2, 3, 4, 6, 7, 8, 4 * n + 9}) EXPECT_NE(Label(k), "<none>") << k;
    EXPECT_EQ(Label(1), "extrap.");
    EXPECT_EQ(Label(2), "SG smooth = 2.0 %(1)");
    EXPECT_EQ(Label(3), "SG smooth = 1.0 %(box)");
    EXPECT_EQ(Label(6), "c(M) off");
    EXPECT_EQ(Label(4 * n + 9), "go to Mwapp(r)");
    for (int i = 1; i <= n; ++i) {
      char text[80];
      std::snprintf(text, sizeof text, "Mwavg(%d) = 50.0 (kDa)", i);
      EXPECT_EQ(Label(8 + i), text);
      std::snprintf(text, sizeof text, "linear fit to lnc(r^2)(%d) --> 50.0 (kDa)", i);
      EXPECT_EQ(Label(8 + n + i), text);
      EXPECT_EQ(Label(8 + 2 * n + i), "Baseline = 0.0000");
      std::snprintf(text, sizeof text, "A0(%d) = %.4f", i, MStar().xMSMeniscusSignal[i]);
      EXPECT_EQ(Label(8 + 3 * n + i), text);
    }
    // The signal plot is the data plot while the screen is shown, with its own pane.
    EXPECT_EQ(pDataPlot, MStarPlots().pMStarSignalPlot);
    EXPECT_EQ(nDataPlotTop, MStarPlots().pMStarSignalPlot->nTop);
    EXPECT_EQ(nDataPlotBottom, MStarPlots().pMStarSignalPlot->nBottom);
    EXPECT_GT(nDataPlotBottom - nDataPlotTop, 300);
    const QImage image = w->RenderClient();
    ASSERT_EQ(image.size(), QSize(1400, 1000));
    testkit::SaveImage(image, "mstar_screen_" + std::to_string(n) + "scan_1400x1000.png");
    // M* of the first set is drawn in its colour at the middle of the fit range.
    const int j = (MStar().nMSFirstFit[1] + MStar().nMSLastFit[1]) / 2;
    const QPoint at(MStarPlots().pMStarPlot->MapX(MStar().pMSRadius[1][j]),
                    MStarPlots().pMStarPlot->MapY(MStarPlots().pMStarPlot->yMax));
    EXPECT_GT(at.x(), 0);
    testkit::PressKey(*w, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    ASSERT_EQ(bMStarScreen | bMStarData, 0);
  }
}

// The transformation entered again while its screen is shown builds its tables anew: the plots
// that viewed the old tables go before them, so that laying out the buttons scales no curve over
// freed rows (the sanitizer build sees such a read), and the new plots show the new tables.
TEST_F(MStarScreen, EnteredAgainWhileShownBuildsItsPlotsOnTheNewTables) {
  for (const std::vector<double>& speeds : {std::vector<double>{10000}, {10000, 14000, 20000}}) {
    const int n = static_cast<int>(speeds.size());
    w->SetClientSize(1000, 700);
    Enter(speeds);
    for (int again = 0; again < 2; ++again) {
      w->SendCommand(CM_M_STAR_TRANSFORM);
      ASSERT_EQ(bMStarScreen, 1);
      ASSERT_EQ(MStar().nMSSets, n);
      ASSERT_TRUE(MStarPlots().pMStarPlot && MStarPlots().pMStarLnCPlot && MStarPlots().pMStarMwappPlot &&
                  MStarPlots().pMStarSignalPlot);
      EXPECT_EQ(MStarPlots().nMStarButtons, 4 * n + 9);
      EXPECT_EQ(w->RenderClient().size(), QSize(1000, 700));
    }
    testkit::PressKey(*w, Qt::Key_Escape, Qt::NoModifier, "\x1b");
  }
  w->SetClientSize(1400, 1000);
}

TEST_F(MStarScreen, WithCMSmoothingTheExtrapolationButtonsAndLineLabelsAreAbsent) {
  bCMSmoothing = 1;
  Enter({10000, 14000});
  EXPECT_EQ(Label(1), "<none>");
  EXPECT_EQ(Label(4), "<none>");
  for (int i = 1; i <= 2; ++i) EXPECT_EQ(Label(8 + 2 + i), "<none>");
  EXPECT_EQ(Label(6), "c(M) off");
  EXPECT_TRUE(MStarPlots().pMStarButtons[6]->bOn) << "pressed while c(M) smoothing is on";
}

TEST_F(MStarScreen, SmoothingButtonsTakeTheirPromptsAndRefuseWhatTheWindowCannotCarry) {
  Enter();
  program.dialogs.answerPrompt("2.5").answerPrompt("2");
  ClickButton(2);
  EXPECT_EQ(Label(2), "SG smooth = 2.5 %(2)");
  EXPECT_EQ(nSGHalfWidth, 25);
  EXPECT_EQ(nSGOrder, 2);
  program.dialogs.answerPrompt("1.0");
  ClickButton(3);
  EXPECT_EQ(Label(3), "SG smooth = 1.0 %(box)");
  EXPECT_EQ(nMwappBoxHalfWidth, 10);
  // A window of one point on each side cannot carry order 3: refused, the old values kept.
  program.dialogs.clear();
  program.dialogs.answerPrompt("0.1").answerPrompt("3");
  ClickButton(2);
  EXPECT_EQ(nSGHalfWidth, 25);
  EXPECT_EQ(nSGOrder, 2);
  EXPECT_EQ(Label(2), "SG smooth = 2.5 %(2)");
  EXPECT_TRUE(Asked("values not changed"));
  EXPECT_FALSE(Asked("bad args in savgol"));
  EXPECT_NEAR(MStar().xMSMwavg[1], 50, 0.1) << "the screen still computes";
}

TEST_F(MStarScreen, ATypedMeniscusSignalStaysUntilTheExtrapolationIsRedone) {
  Enter({10000, 14000});
  const float computed1 = MStar().xMSMeniscusSignal[1], computed2 = MStar().xMSMeniscusSignal[2];
  program.dialogs.answerPrompt("0.2");
  ClickButton(8 + 3 * 2 + 1);
  EXPECT_EQ(Label(8 + 7), "A0(1) = 0.2000 (fix)");
  EXPECT_TRUE(MStarPlots().pMStarButtons[8 + 7]->bOn);
  MStarButtonClick(*w, 0);  // a recompute, as after a marker move
  EXPECT_EQ(Label(8 + 7), "A0(1) = 0.2000 (fix)");
  EXPECT_FLOAT_EQ(MStar().xMSMeniscusSignal[1], 0.2f);
  // "extrap." answered No: computed meniscus signals for all sets.
  program.dialogs.answerPrompt("2").answerMessage(platform::IDNO);
  ClickButton(1);
  EXPECT_EQ(bMeniscusSignalFixed, 0);
  EXPECT_FLOAT_EQ(MStar().xMSMeniscusSignal[1], computed1);
  EXPECT_FLOAT_EQ(MStar().xMSMeniscusSignal[2], computed2);
  char text[40];
  std::snprintf(text, sizeof text, "A0(1) = %.4f", computed1);
  EXPECT_EQ(Label(8 + 7), text);
  EXPECT_FALSE(MStarPlots().pMStarButtons[8 + 7]->bOn);
}

TEST_F(MStarScreen, TheRIButtonGivesEachSetItsOwnBaseline) {
  Enter({10000, 14000, 20000});
  ASSERT_NE(pRINoise, nullptr);
  pRINoise[1] = 0.01f, pRINoise[2] = 0.02f, pRINoise[3] = 0.03f;
  ClickButton(5);
  EXPECT_EQ(blocalFitRINoise, 1);
  EXPECT_TRUE(MStarPlots().pMStarButtons[5]->bOn);
  EXPECT_EQ(Label(8 + 6 + 1), "Baseline(1) = 0.0100");
  EXPECT_EQ(Label(8 + 6 + 3), "Baseline(3) = 0.0300");
  for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(MStar().pMSBaselineCurveY[i][50], pRINoise[i]);
}

// The right-button band: a narrow one changes nothing; an armed one sets the meniscus range,
// drawn either way.  A moved meniscus recomputes every set; Esc brings the data plot back.
TEST_F(MStarScreen, BandsMarkersAndEsc) {
  Enter({10000}, {25000, 100000});
  program.dialogs.answerPrompt("2").answerMessage(platform::IDYES);
  ClickButton(1);
  ASSERT_EQ(bMeniscusDragArmed, 1);
  EXPECT_EQ(Label(8 + 3 + 1), "drag right mouse");
  const float before[2] = {pMeniscusExtrapRange[0], pMeniscusExtrapRange[1]};
  const int x0 = ClientPixelX(MStarPlots().pMStarSignalPlot->MapX(6.93f), 1400), y = 200;
  testkit::Drag(*w, QPoint(x0, y), QPoint(x0 + 8, y + 20), 4, Qt::RightButton);
  EXPECT_EQ(pMeniscusExtrapRange[0], before[0]);
  EXPECT_EQ(pMeniscusExtrapRange[1], before[1]);
  EXPECT_EQ(bMeniscusDragArmed, 1);
  const int x1 = ClientPixelX(MStarPlots().pMStarSignalPlot->MapX(6.98f), 1400);
  testkit::Drag(*w, QPoint(x1, y), QPoint(x0, y + 20), 4, Qt::RightButton);  // right to left
  EXPECT_EQ(bMeniscusDragArmed, 0);
  EXPECT_NEAR(pMeniscusExtrapRange[0], 6.93f, 0.002f);
  EXPECT_NEAR(pMeniscusExtrapRange[1], 6.98f, 0.002f);
  EXPECT_EQ(Label(8 + 3 + 1).rfind("A0(1) = ", 0), 0u);
  EXPECT_NEAR(MStar().xMSMwavg[1], 62.5, 0.625);

  // The meniscus moved inward: the cell holds relatively more of the heavy species.
  const std::string mwavg = Label(9);
  Meniscus = 6.96f;
  MStarButtonClick(*w, 0);
  EXPECT_NE(Label(9), mwavg);
  EXPECT_GT(MStar().xMSMwavg[1], 63);

  CWINPlot* signal = MStarPlots().pMStarSignalPlot;
  testkit::PressKey(*w, Qt::Key_Escape, Qt::NoModifier, "\x1b");
  EXPECT_EQ(bMStarScreen | bMStarData, 0);
  EXPECT_NE(pDataPlot, signal);
  EXPECT_NE(pDataPlot, nullptr);
  program.dialogs.clear();
  program.dialogs.answerFileCancel();
  w->SendCommand(CM_LOAD_NEW_FILES);
  EXPECT_EQ(program.dialogs.asked().size(), 1u) << "200 opens its file dialog again";
}

// Choosing a model leaves the screen and discards its results, as Esc does: 200 and 226 work.
TEST_F(MStarScreen, AModelCommandLeavesTheScreenAndLetsLoadsWork) {
  Enter();
  w->SendCommand(CM_CONTINUOUS_CM);
  EXPECT_EQ(bMStarScreen, 0);
  EXPECT_EQ(bMStarData, 0);
  EXPECT_EQ(MStarPlots().pMStarSignalPlot, nullptr);
  program.dialogs.clear();
  program.dialogs.answerFileCancel();
  w->SendCommand(CM_ADD_MORE_FILES);
  EXPECT_EQ(program.dialogs.asked().size(), 1u);
  // Nothing to copy any more.
  const int changes = program.clipboard.changes;
  w->SendCommand(CM_COPY_LN_C_DATA);
  EXPECT_EQ(program.clipboard.changes, changes);
}

// Loading equilibrium data while the screen is shown leaves it first: the tables follow the new set.
TEST_F(MStarScreen, LoadingEquilibriumDataLeavesTheScreen) {
  Enter({10000, 14000, 20000});
  Load(Profiles({10000}, {50000}));
  EXPECT_EQ(bMStarScreen, 0);
  EXPECT_EQ(MStar().nMSSets, 0);
  Cell(6.9f, 7.2f, 6.91f, 7.19f);
  w->SendCommand(CM_M_STAR_TRANSFORM);
  EXPECT_EQ(MStarPlots().nMStarButtons, 13);
  w->RenderClient();
}

// The hinge point: c0 is the loading (the sector average), Mw,app there the species' mass.
TEST_F(MStarScreen, HingePointOfAnIdealSpecies) {
  Enter();
  // The loading signal against the trapezoid rule of w r over the data (baseline 0, RI off).
  const float c0 = EstimateLoadingSignal(1);
  EXPECT_NEAR(c0, 0.5, 0.005);
  program.dialogs.answerMessage(platform::IDNO).answerPromptDefault();
  ClickButton(7);
  std::string report;
  for (const testkit::Asked& a : program.dialogs.asked())
    if (a.text.rfind("Mwapp(rhinge=", 0) == 0) report = a.text;
  float r = 0, mw = 0;
  ASSERT_EQ(std::sscanf(report.c_str(), "Mwapp(rhinge=%f cm) = %f kDa", &r, &mw), 2) << report;
  EXPECT_NEAR(mw, 50, 0.5);
  EXPECT_GT(r, 6.95f);
  EXPECT_LT(r, 7.15f);
  // A total above every window's mean finds no hinge.
  program.dialogs.clear();
  program.dialogs.answerMessage(platform::IDYES).answerPrompt("5").answerPromptDefault();
  ClickButton(7);
  EXPECT_TRUE(Asked("Mwapp(rhinge=0.000 cm) = 0.000 kDa"));
}

TEST_F(MStarScreen, CopyCommands) {
  Enter();
  program.dialogs.clear();
  w->SendCommand(CM_COPY_LN_C_DATA);
  // One scan: no set asked; three tables, each confirmed.
  ASSERT_EQ(program.dialogs.asked().size(), 3u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "COPY LNC DATA");
  EXPECT_EQ(program.dialogs.asked()[0].text, "r^2 vs ln(c) is in clipboard - paste before continuing");
  EXPECT_EQ(program.dialogs.asked()[2].text,
            "r^2 vs linear fit of ln(c) is in clipboard - paste before continuing");
  // The last table: the line at first .. last-1, "x\tvalue\n" each.
  std::istringstream rows(program.clipboard.text());
  std::string line;
  int count = 0;
  double x = 0, y = 0;
  while (std::getline(rows, line)) {
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf\t%lf", &x, &y), 2) << line;
    ++count;
  }
  EXPECT_EQ(count, MStar().nMSLastFit[1] - MStar().nMSFirstFit[1]);
  EXPECT_NEAR(x,
              double(MStar().pMSRadius[1][MStar().nMSLastFit[1] - 1]) *
                  MStar().pMSRadius[1][MStar().nMSLastFit[1] - 1],
              1e-3);
  // 920 against the signal asks about the baseline first.
  program.dialogs.clear();
  program.dialogs.answerMessage(platform::IDNO);
  w->SendCommand(CM_COPY_MAVG_DATA);
  ASSERT_GE(program.dialogs.asked().size(), 2u);
  EXPECT_EQ(program.dialogs.asked()[0].text, "for c vs Mapp(c), subtract baseline?");
  EXPECT_EQ(program.dialogs.asked()[1].text, "c vs Mapp(c) is in clipboard - paste before continuing");
  // After Esc all three do nothing.
  testkit::PressKey(*w, Qt::Key_Escape, Qt::NoModifier, "\x1b");
  program.dialogs.clear();
  const int changes = program.clipboard.changes;
  for (int id : {CM_COPY_LN_C_DATA, CM_COPY_M_STAR_DATA, CM_COPY_MAVG_DATA}) w->SendCommand(id);
  EXPECT_EQ(program.clipboard.changes, changes);
  EXPECT_TRUE(program.dialogs.asked().empty());
}

TEST_F(MStarScreen, CopyWithSeveralScansAsksTheSet) {
  Enter({10000, 14000});
  program.dialogs.answerPrompt("3");  // no such set: nothing copied
  const int changes = program.clipboard.changes;
  w->SendCommand(CM_COPY_M_STAR_DATA);
  EXPECT_EQ(program.clipboard.changes, changes);
  program.dialogs.clear();
  program.dialogs.answerPrompt("2");
  w->SendCommand(CM_COPY_M_STAR_DATA);
  EXPECT_EQ(program.dialogs.asked()[0].prompt.prompt, "which data set?");
  EXPECT_EQ(program.dialogs.asked().back().text,
            "extrapolation of r vs M*(r) is in clipboard - paste before continuing");
}

// The c(M) smoothing run: preset options, the bottom floated with several scans, the screen back
// with c(M) smoothing on and the moments written at their places.
TEST_F(MStarScreen, CMSmoothingRun) {
  Enter({10000, 14000}, {50000}, 7.25);  // the floated bottom stays inside the data
  program.dialogs.clear();
  program.dialogs.answerPrompt("10").answerPrompt("200").answerMessage(platform::IDNO);
  std::vector<platform::Primitive> log;
  w->SetDrawLog(&log);
  ClickButton(6);
  w->SetDrawLog(nullptr);
  EXPECT_TRUE(Asked("min Mw (kDa)"));
  EXPECT_FLOAT_EQ(xRegConfidenceLevel, 1.01f);
  EXPECT_TRUE(w->IsMenuItemChecked(CM_REGULARIZATION_2ND_DERIVATIVE));
  EXPECT_FALSE(w->IsMenuItemChecked(CM_REGULARIZATION_MAX_ENT));
  EXPECT_FALSE(w->IsMenuItemChecked(CM_SHOW_BOTH_REGULARIZATIONS));
  EXPECT_EQ(blocalVaryBottom, 1);
  EXPECT_EQ(bContinuousModel, 1);
  ASSERT_EQ(bMStarScreen, 1);
  EXPECT_EQ(bCMSmoothing, 1);
  EXPECT_TRUE(MStarPlots().pMStarButtons[6]->bOn);
  const char* prefixes[] = {"rmsd = ", "total loading signal c(M) = ", "signal average Mw = ",
                            "std (sqrt(2nd central moment) = ", "Mz = "};
  for (int k = 0; k < 5; ++k) {
    bool found = false;
    for (const platform::Primitive& p : log)
      if (p.kind == Kind::Text && p.origin == Origin::Direct && p.points[0] == QPointF(275, 30 + 20 * k) &&
          p.text.rfind(prefixes[k], 0) == 0)
        found = true;
    EXPECT_TRUE(found) << prefixes[k];
  }
  // The distribution's average is the species' mass; its area the loading.
  auto value = [&](const std::string& prefix) {
    for (const platform::Primitive& p : log)
      if (p.kind == Kind::Text && p.text.rfind(prefix, 0) == 0)
        return std::stof(p.text.substr(prefix.size()));
    return 0.0f;
  };
  const float mean = value("signal average Mw = "), area = value("total loading signal c(M) = ");
  EXPECT_NEAR(mean, 50, 2.5);
  EXPECT_NEAR(area, 0.5, 0.05);
  testkit::SaveImage(w->RenderClient(), "mstar_screen_cm_smoothing_1400x1000.png");
}

// The real outer channel at three speeds as one set.
TEST_F(MStarScreen, RealOuterChannel) {
  const std::string real = testkit::RealDataDir();
  const fs::path folder = fs::path(real) / "abs-equilibrium-segb" / "derived-final-scans-split-by-channel";
  if (real.empty() || !fs::exists(folder)) GTEST_SKIP() << "no real data beside the repository";
  std::vector<std::string> names;
  int k = 0;
  for (const char* rpm : {"10000", "14000", "20000"}) {
    char name[32];
    std::snprintf(name, sizeof name, "%05d.RA2", ++k);
    fs::copy_file(folder / (std::string("DUM") + rpm + "_CH3.txt"), data.path() / name,
                  fs::copy_options::overwrite_existing);
    names.push_back(name);
  }
  LoadNames(names);
  Cell(6.890f, 7.130f, 6.900f, 7.120f);
  w->SendCommand(CM_M_STAR_TRANSFORM);
  ASSERT_EQ(bMStarScreen, 1);
  double mean = 0;
  for (int i = 1; i <= 3; ++i) mean += MStar().xMSLinearFitM[i] / 3;
  for (int i = 1; i <= 3; ++i) {
    float m = 0;
    ASSERT_EQ(std::sscanf(Label(8 + 3 + i).c_str(),
                          ("linear fit to lnc(r^2)(" + std::to_string(i) + ") --> %f").c_str(), &m),
              1)
        << Label(8 + 3 + i);
    EXPECT_GT(m, 27);
    EXPECT_LT(m, 37);
    EXPECT_NEAR(m, mean, 0.15 * mean);
    EXPECT_GT(MStar().xMSMwavg[i], 25);
    EXPECT_LT(MStar().xMSMwavg[i], 40);
    std::printf("set %d: linear fit %.1f kDa, Mwavg %.1f kDa\n", i, double(MStar().xMSLinearFitM[i]),
                double(MStar().xMSMwavg[i]));
  }
  // The Mw,app(c) pane: its y range is that of the points inside the fit limits, around the
  // sample's mass (the linear fits' mean, within 10 %), not the thousands of kDa of a few noisy
  // end points; and the curves are drawn there (their colour found at the points they map to, on
  // the image at 1400 x 1000).
  ASSERT_NE(MStarPlots().pMStarMwappPlot, nullptr);
  const CWINPlot& mwPlot = *MStarPlots().pMStarMwappPlot;
  EXPECT_LT(mwPlot.yMin, 0.9 * mean);
  EXPECT_GT(mwPlot.yMax, 1.1 * mean);
  EXPECT_LT(mwPlot.yMax - mwPlot.yMin, 400);
  const QImage image = w->RenderClient();
  ASSERT_EQ(image.size(), QSize(1400, 1000));
  testkit::SaveImage(image, "mstar_screen_real_outer_channel_1400x1000.png");
  int inside = 0, drawn = 0;
  for (int i = 1; i <= 3; ++i) {
    // The points of the curve: those inside the fit limits, less a quarter of them at each end.
    const int margin = (MStar().nMSLastFit[i] - MStar().nMSFirstFit[i]) / 4;
    for (int j = MStar().nMSFirstFit[i] + margin + 1; j <= MStar().nMSLastFit[i] - margin - 1; ++j) {
      const float x = bMwappVersusSignal ? MStar().pMSSignal[i][j] : MStar().pMSRadius[i][j],
                  y = (bMwappFromDcDr ? MStar().pMwappDcDr : MStar().pMwappLnC)[i][j];
      if (!(y > mwPlot.yMin && y < mwPlot.yMax && x > mwPlot.xMin && x < mwPlot.xMax)) continue;
      ++inside;
      const int px = static_cast<int>(mwPlot.MapX(x) * 1400.0 / 1399.0), py = mwPlot.MapY(y);
      bool found = false;
      for (int dx = -2; dx <= 2 && !found; ++dx)
        for (int dy = -2; dy <= 2 && !found; ++dy)
          found = image.valid(px + dx, py + dy) &&
                  (image.pixel(px + dx, py + dy) | 0xff000000u) == qRgb(0, 100, 0);
      drawn += found;
    }
  }
  EXPECT_GT(inside, 40);
  EXPECT_GT(drawn, 0.8 * inside) << drawn << " of " << inside;
}

// The real outer channel at the markers the loader puts, at the window's first size: the fit
// range holds a dozen points or so per set, and the Mw,app(c) pane draws them (the curve's ink
// inside its frame, on the image); its y title lies on none of its tick labels and no button.
TEST_F(MStarScreen, RealOuterChannelAtTheLoadersMarkersDrawsMwapp) {
  const std::string real = testkit::RealDataDir();
  const fs::path folder = fs::path(real) / "abs-equilibrium-segb" / "derived-final-scans-split-by-channel";
  if (real.empty() || !fs::exists(folder)) GTEST_SKIP() << "no real data beside the repository";
  const QSize size(1000, 720);
  w->SetClientSize(size.width(), size.height());
  std::vector<std::string> names;
  int k = 0;
  for (const char* rpm : {"10000", "14000", "20000"}) {
    char name[32];
    std::snprintf(name, sizeof name, "%05d.RA2", ++k);
    fs::copy_file(folder / (std::string("DUM") + rpm + "_CH3.txt"), data.path() / name,
                  fs::copy_options::overwrite_existing);
    names.push_back(name);
  }
  // No markers yet, as in a program just started: the loader places them.
  saved.keep(Meniscus, Bottom, FitLeftLim, FitRightLim);
  Meniscus = Bottom = FitLeftLim = FitRightLim = 0;
  LoadNames(names);
  w->SendCommand(CM_M_STAR_TRANSFORM);
  ASSERT_EQ(bMStarScreen, 1);
  std::printf("fit limits %.3f .. %.3f\n", double(FitLeftLim), double(FitRightLim));
  const QImage image = w->RenderClient();
  testkit::SaveArtifact(image, "mstar_screen_real_loader_markers_1000x720.png");
  ASSERT_NE(MStarPlots().pMStarMwappPlot, nullptr);
  CWINPlot& plot = *MStarPlots().pMStarMwappPlot;
  const QRgb ink = platform::ColorFromRef(CurveInk(plot.GetCurveColor(0))).rgb();
  const double sx = size.width() / static_cast<double>(platform::kCanvasWidth),
               sy = size.height() / static_cast<double>(platform::kCanvasHeight);
  int inked = 0;
  for (int y = static_cast<int>(plot.nTop * sy) + 2; y < static_cast<int>(plot.nBottom * sy) - 1; ++y)
    for (int x = static_cast<int>(plot.nLeft * sx) + 2; x < static_cast<int>(plot.nRight * sx) - 1; ++x)
      inked += (image.pixel(x, y) | 0xff000000u) == (ink | 0xff000000u);
  EXPECT_GT(inked, 30) << "pixels of the Mw,app curve's ink in its pane";

  std::vector<platform::Primitive> log;
  plot.pDrawLog = &log;
  plot.MakeMetaFile();
  plot.pDrawLog = nullptr;
  std::vector<QRectF> title, labels;
  for (const platform::Primitive& p : log) {
    if (p.kind != Kind::Text) continue;
    if (p.font.escapement != 0)
      title.push_back(p.bounds);
    else if (p.text != plot.szXLabel)
      labels.push_back(p.bounds);
  }
  ASSERT_FALSE(title.empty());
  for (const QRectF& t : title) {
    for (const QRectF& l : labels) EXPECT_FALSE(t.intersects(l)) << "y title on a tick label";
    for (int b = 1; b <= MStarPlots().nMStarButtons; ++b)
      if (MStarPlots().pMStarButtons[b] && !MStarPlots().pMStarButtons[b]->bHidden) {
        const CScreenButton& button = *MStarPlots().pMStarButtons[b];
        const QRectF box(
            QPointF(std::min(button.nLeft, button.nRight), std::min(button.nTop, button.nBottom)),
            QPointF(std::max(button.nLeft, button.nRight), std::max(button.nTop, button.nBottom)));
        EXPECT_FALSE(t.intersects(box)) << "y title on " << button.pszOffText;
      }
  }
}

// ---- The screen's layout ----------------------------------------------------------------------
// Boxes on the canvas (1399 x 1000 logical units, y down), which the window stretches onto its
// client area: what is apart there is apart on the screen.

QRectF BoxOf(const CScreenButton& b) {
  return QRectF(QPointF(std::min(b.nLeft, b.nRight), std::min(b.nTop, b.nBottom)),
                QPointF(std::max(b.nLeft, b.nRight), std::max(b.nTop, b.nBottom)));
}

// What a plot covers: its frame and every text it draws (tick labels, titles), from its own
// recording.
QRectF PlotBox(CWINPlot& plot) {
  std::vector<platform::Primitive> log;
  plot.pDrawLog = &log;
  plot.MakeMetaFile();
  plot.pDrawLog = nullptr;
  QRectF box(QPointF(plot.nLeft, plot.nTop), QPointF(plot.nRight, plot.nBottom));
  for (const platform::Primitive& p : log)
    if (p.kind == Kind::Text) box = box.united(p.bounds);
  return box;
}

// The box of a button's label as the button draws it, unnarrowed (null without a label).
QRectF LabelBox(CScreenButton& b) {
  platform::Metafile picture;
  std::vector<platform::Primitive> log;
  {
    platform::MetafileRecorder recorder(picture, platform::kCanvasWidth, platform::kCanvasHeight, &log);
    b.Draw(recorder.dc());
  }
  for (const platform::Primitive& p : log)
    if (p.kind == Kind::Text) return p.bounds;
  return QRectF();
}

QPoint ClientPoint(const QRectF& box, QSize size) {
  return QPoint(static_cast<int>(box.center().x() * size.width() / 1400.0),
                static_cast<int>(box.center().y() * size.height() / 1000.0));
}

// 44 scans, as a long equilibrium run gives, at the two common window sizes: every button shown
// lies on the canvas and on no plot (frame, tick labels and titles), its label fits its face, and
// the page buttons and PageDown / PageUp bring the buttons of every set into view, where a click
// reaches them.
TEST_F(MStarScreen, FortyFourScansEveryButtonReadableReachableAndOffThePlots) {
  constexpr int n = 44;
  for (const QSize size : {QSize(1000, 720), QSize(1280, 800)}) {
    SCOPED_TRACE(size.width());
    w->SetClientSize(size.width(), size.height());
    std::vector<double> speeds;
    for (int i = 0; i < n; ++i) speeds.push_back(10000 + 200 * i);
    Enter(speeds);
    ASSERT_EQ(MStarPlots().nMStarButtons, 4 * n + 9);
    QImage image = w->RenderClient();
    ASSERT_EQ(image.size(), size);
    const std::string tag = std::to_string(size.width()) + "x" + std::to_string(size.height());
    testkit::SaveImage(image, "mstar_screen_44scans_" + tag + ".png");
    std::vector<QRectF> plots;
    for (CWINPlot* plot : {MStarPlots().pMStarSignalPlot, MStarPlots().pMStarPlot, MStarPlots().pMStarLnCPlot,
                           MStarPlots().pMStarMwappPlot}) {
      ASSERT_NE(plot, nullptr);
      plots.push_back(PlotBox(*plot));
    }
    const QRectF canvas(0, 0, platform::kCanvasWidth, platform::kCanvasHeight);
    ASSERT_GT(MStarSetsPerPage(), 0);
    ASSERT_LT(MStarSetsPerPage(), n) << "44 sets do not all fit: paged";
    ASSERT_EQ(MStarPagingButtons().size(), 3u);

    std::vector<int> seen(n + 1, 0);
    const int pages = (n + MStarSetsPerPage() - 1) / MStarSetsPerPage();
    for (int page = 0; page < pages; ++page) {
      SCOPED_TRACE(page);
      ASSERT_EQ(MStarPage(), page);
      std::vector<CScreenButton*> shown;
      for (int k = 1; k <= MStarPlots().nMStarButtons; ++k)
        if (MStarPlots().pMStarButtons[k] && !MStarPlots().pMStarButtons[k]->bHidden)
          shown.push_back(MStarPlots().pMStarButtons[k]);
      for (const CScreenButton* b : MStarPagingButtons()) shown.push_back(const_cast<CScreenButton*>(b));
      for (CScreenButton* b : shown) {
        const QRectF box = BoxOf(*b);
        EXPECT_TRUE(canvas.contains(box)) << b->pszOffText;
        for (const QRectF& plot : plots) EXPECT_FALSE(box.intersects(plot)) << b->pszOffText << " on a plot";
        for (const std::uint8_t on : {0, 1}) {
          b->bOn = on;
          const QRectF label = LabelBox(*b);
          const char* text = on ? b->pszOnText : b->pszOffText;
          EXPECT_LE(label.height(), box.height()) << text;
          EXPECT_GE(label.left(), box.left() - 0.5) << text;
          EXPECT_LE(label.right(), box.right() + 0.5) << text;
        }
        b->bOn = 0;
        b->Render();
      }
      // No two buttons shown overlap.
      for (std::size_t a = 0; a < shown.size(); ++a)
        for (std::size_t c = a + 1; c < shown.size(); ++c)
          EXPECT_FALSE(BoxOf(*shown[a]).intersects(BoxOf(*shown[c])))
              << shown[a]->pszOffText << " / " << shown[c]->pszOffText;
      // The sets whose four buttons are all in view.
      for (int i = 1; i <= n; ++i) {
        int inView = 0;
        for (int group = 0; group < 4; ++group)
          inView += !MStarPlots().pMStarButtons[8 + group * n + i]->bHidden;
        EXPECT_TRUE(inView == 0 || inView == 4) << i;
        seen[i] += inView == 4;
      }
      // Every other page by key, the others by the "next" button.
      if (page % 2 == 0) {
        testkit::PressKey(*w, Qt::Key_PageDown);
      } else {
        const CScreenButton* next = MStarPagingButtons().back();
        ASSERT_STREQ(next->pszOffText, "next sets");
        testkit::Click(*w, ClientPoint(BoxOf(*next), size));
      }
      if (page == pages - 1) {
        EXPECT_EQ(MStarPage(), page) << "the last page stays";
      }
      image = w->RenderClient();
    }
    for (int i = 1; i <= n; ++i) EXPECT_EQ(seen[i], 1) << "set " << i;
    testkit::SaveImage(image, "mstar_screen_44scans_last_page_" + tag + ".png");
    // A click on the A0 button of the last set, on the last page, asks its value.
    const CScreenButton& a0 = *MStarPlots().pMStarButtons[8 + 3 * n + n];
    ASSERT_FALSE(a0.bHidden);
    program.dialogs.answerPrompt(std::nullopt);
    testkit::Click(*w, ClientPoint(BoxOf(a0), size));
    EXPECT_TRUE(Asked("new A0(44):"));
    program.dialogs.clear();
    // Back to the first page with PageUp.
    for (int page = 0; page < pages; ++page) testkit::PressKey(*w, Qt::Key_PageUp);
    EXPECT_EQ(MStarPage(), 0);
    EXPECT_FALSE(MStarPlots().pMStarButtons[8 + 1]->bHidden);

    // The realtime mode's lines lie on no button and no plot.
    {
      testkit::GlobalsRestorer realtime;
      realtime.keep(bRealtimeUpdate, szRealtimeStatus, szRealtimeTimes);
      bRealtimeUpdate = 1;
      szRealtimeStatus = "IN REALTIME UPDATE MODE. PRESS ANY KEY TO INTERRUPT.";
      szRealtimeTimes = "last scan 12:00:00, next 12:05:00";
      std::vector<platform::Primitive> log;
      w->SetDrawLog(&log);
      image = w->RenderClient();
      w->SetDrawLog(nullptr);
      testkit::SaveImage(image, "mstar_screen_44scans_realtime_" + tag + ".png");
      std::vector<QRectF> taken;
      for (int k = 1; k <= MStarPlots().nMStarButtons; ++k)
        if (MStarPlots().pMStarButtons[k] && !MStarPlots().pMStarButtons[k]->bHidden)
          taken.push_back(BoxOf(*MStarPlots().pMStarButtons[k]));
      for (const CScreenButton* b : MStarPagingButtons()) taken.push_back(BoxOf(*b));
      for (CWINPlot* plot : {MStarPlots().pMStarSignalPlot, MStarPlots().pMStarPlot,
                             MStarPlots().pMStarLnCPlot, MStarPlots().pMStarMwappPlot})
        taken.push_back(PlotBox(*plot));
      int lines = 0;
      for (const platform::Primitive& p : log) {
        if (p.kind != Kind::Text || (p.text != szRealtimeStatus && p.text != szRealtimeTimes)) continue;
        ++lines;
        EXPECT_LT(p.bounds.bottom(), 1000.5) << p.text;
        for (const QRectF& box : taken)
          EXPECT_FALSE(p.bounds.intersects(box)) << p.text << " at " << p.bounds.y() << " on " << box.y();
      }
      EXPECT_EQ(lines, 2);
    }
    testkit::PressKey(*w, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    ASSERT_EQ(bMStarScreen | bMStarData, 0);
  }
}

// A fit range of two points holds no curve of Mw,app: its pane says so, inside its frame.
TEST_F(MStarScreen, AFitRangeTooShortForMwappIsSaidInItsPane) {
  w->SetClientSize(1000, 720);
  Load(Profiles({10000}, {50000}));
  Cell(6.9f, 7.2f, 7.0f, 7.0015f);
  w->SendCommand(CM_M_STAR_TRANSFORM);
  ASSERT_EQ(bMStarScreen, 1);
  std::vector<platform::Primitive> log;
  w->SetDrawLog(&log);
  const QImage image = w->RenderClient();
  w->SetDrawLog(nullptr);
  testkit::SaveImage(image, "mstar_screen_mwapp_too_few_points_1000x720.png");
  const CWINPlot& plot = *MStarPlots().pMStarMwappPlot;
  const QRectF frame(QPointF(plot.nLeft, plot.nTop), QPointF(plot.nRight, plot.nBottom));
  int notes = 0;
  for (const platform::Primitive& p : log)
    if (p.kind == Kind::Text && p.text.find("too few points") != std::string::npos) {
      ++notes;
      EXPECT_TRUE(frame.contains(p.bounds)) << p.bounds.x() << "," << p.bounds.y();
    }
  EXPECT_EQ(notes, 1);

  // A range wide enough draws its curve and no note.
  Cell(6.9f, 7.2f, 6.91f, 7.19f);
  PaintMStarMulti(*w);
  log.clear();
  w->SetDrawLog(&log);
  w->RenderClient();
  w->SetDrawLog(nullptr);
  for (const platform::Primitive& p : log) EXPECT_EQ(p.text.find("too few points"), std::string::npos);
}

}  // namespace
