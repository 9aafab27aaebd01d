// Run (213) of c(s) regularized by maximum entropy, begun as a user begins it: Alt+R, or a click
// on "Run" in the menu bar.  The input's later events (the key's and the Alt key's releases, the
// button's release, the pointer drifting over the client area) arrive while the Run computes, as
// the system delivers them: none of them is a request to stop.  Every Run of the set ends with
// the chi-square ratio of the F test at the confidence level, with no box.
//
// The set: two species (4 S and 8 S, f/f0 1.2) on 40 scans, meniscus 6.0 cm, bottom 7.2 cm, the
// fit limits 6.05 .. 7.144 cm, the meniscus typed and, with f/f0, ticked for fitting.  The signal
// is large against the entropy's scale (50 units a species, noise 0.5), so that the search starts
// at an almost unregularized distribution (P near 0.5) and must climb the whole way to P.
//
// Truth: the F statistics of the stated degrees of freedom (numerics/statistics.h, checked
// against tables in its own tests); tolerance 0.005 in P, the search's own stopping rule.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "distrib/distribution_arrays.h"
#include "distrib/globals.h"
#include "distrib/tikhonov.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/solver_arrays.h"
#include "numerics/statistics.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set.h"
#include "tests/app/recording_entries.h"
#include "tests/synthetic/synthetic_scans.h"
#include "tests/testkit/main_window.h"

namespace {

// Queues events as the system does: delivered at the next round of event processing, the first
// of them starting the Run, the rest reaching the window at the Run's polls.
void Queue(QObject* target, QEvent* event) { QCoreApplication::postEvent(target, event); }

void AltR(TXLAWindow& w) {
  QWidget* client = w.centralWidget();
  Queue(client, new QKeyEvent(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier));
  Queue(client, new QKeyEvent(QEvent::KeyPress, Qt::Key_R, Qt::AltModifier, "r"));
  Queue(client, new QKeyEvent(QEvent::KeyRelease, Qt::Key_R, Qt::AltModifier, "r"));
  Queue(client, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier));
  const QPointF over(400, 300);
  Queue(client, new QMouseEvent(QEvent::MouseMove, over, client->mapToGlobal(over), Qt::NoButton,
                                Qt::NoButton, Qt::NoModifier));
  testkit::ProcessEvents();
}

void ClickRun(TXLAWindow& w) {
  QMenuBar* bar = w.menuBar();
  QAction* run = nullptr;
  for (QAction* a : bar->actions())
    if (a->text() == "&Run") run = a;
  ASSERT_NE(run, nullptr);
  const QPointF at(bar->actionGeometry(run).center());
  Queue(bar, new QMouseEvent(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton,
                             Qt::LeftButton, Qt::NoModifier));
  Queue(bar, new QMouseEvent(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton,
                             Qt::NoButton, Qt::NoModifier));
  QWidget* client = w.centralWidget();
  const QPointF over(400, 300);
  Queue(client, new QMouseEvent(QEvent::MouseMove, over, client->mapToGlobal(over), Qt::NoButton,
                                Qt::NoButton, Qt::NoModifier));
  testkit::ProcessEvents();
}

TEST(RunMaximumEntropy, EveryRunBegunByAKeyOrAClickReachesTheConfidenceLevelWithoutABox) {
  runtest::ModelSnapshot model;
  runtest::Restore saved{&bInfoWizardMessages, &blocalFitTimeIndepNoise,
                         &blocalFitRINoise,    &blocalAutoVaryBaseline,
                         &bRegShowBoth,        &bRegMaxEnt};
  synthetic::Settings st = synthetic::TwoSpeciesFf0Settings(40, 200, 300, 41);
  for (synthetic::Species& species : st.species) species.loading = 50;
  st.sigma = 0.5;
  const std::vector<synthetic::Scan> scans = synthetic::MakeScans(st);
  ASSERT_EQ(scans.size(), 40u);
  testkit::TempFolder data;
  std::vector<std::string> names;
  for (const std::string& p : synthetic::WriteScanFiles(scans, data.path().string()))
    names.push_back(std::filesystem::path(p).filename().string());
  ASSERT_EQ(names.size(), 40u);

  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  w.SetClientSize(1280, 760);
  w.show();
  testkit::ProcessEvents();
  program.dialogs.answerFiles(data.path().string(), names).answerPrompt("1");  // every scan
  w.SendCommand(CM_LOAD_NEW_FILES);
  ASSERT_EQ(nScans, 40);
  w.SendCommand(CM_CONTINUOUS_CS);
  ASSERT_EQ(bMCDinS, 1);
  // The entries as the parameter dialog leaves them: meniscus 6.0 typed, fit limits 6.05 and
  // 7.144, grid 0-15 S of 100 points, P 0.68, f/f0 1.2, TI and RI noise, meniscus and f/f0 ticked.
  bInfoWizardMessages = 0;  // the help wizard's own boxes are not this test's
  bRegShowBoth = 0;
  bRegMaxEnt = 1;
  blocalFitTimeIndepNoise = blocalFitRINoise = 1;
  blocalAutoVaryBaseline = 0;
  Meniscus = 6.0f;
  Bottom = 7.2f;
  FitLeftLim = 6.05f;
  ApplyLeftFitLimit();
  FitRightLim = 7.144f;
  ApplyRightFitLimit();
  pFitParams[13] = Meniscus;
  pFitParams[14] = Bottom;
  pFitParams[1] = 0;
  pFitParams[5] = 15;
  pFitParams[9] = 100;
  pFitParams[2] = 0.68f;
  pFitParams[11] = 1.2f;
  pbFitParams[11] = pbFitParams[13] = 1;
  CopyFitVectorToParams();

  const struct {
    const char* name;
    std::function<void(TXLAWindow&)> begin;
  } starts[] = {{"Alt+R", AltR}, {"a click on Run", ClickRun}, {"Alt+R again", AltR}};
  for (const auto& start : starts) {
    SCOPED_TRACE(start.name);
    program.dialogs.clear();
    nMaxEntAlphaTrials = 0;
    bFitAvailable = 0;
    start.begin(w);
    ASSERT_GT(nMaxEntAlphaTrials, 0) << "no Run";
    EXPECT_FALSE(w.bRunActive);
    EXPECT_EQ(bFitAvailable, 1);
    EXPECT_TRUE(program.dialogs.asked().empty())
        << program.dialogs.asked().front().caption << ": " << program.dialogs.asked().front().text;
    EXPECT_EQ(bUserInterrupted, 0);
    EXPECT_EQ(bStopRequest.load(), 0);
    // The ratio reached meets the F test at P within the search's tolerance.
    const double nu = ContiDegreesOfFreedom();
    ASSERT_GT(nu, 10000);
    const double ratio = xContiSSR / xChi2Unregularized;
    EXPECT_NEAR(1 - FProbability(ratio, nu, nu), 0.68, 0.005) << "ratio " << ratio;
    EXPECT_NEAR(ratio, xMaxEntTargetRatio, 0.1 * (xMaxEntTargetRatio - 1));
  }

  FreeContiModelArrays();
  FreeScanSet();
  FreeFileList();
  program.Stop();
  FreeLammArrays();
  Meniscus = Bottom = FitLeftLim = FitRightLim = 0;
  bContinuousModel = bMCDinS = 0;
}

}  // namespace
