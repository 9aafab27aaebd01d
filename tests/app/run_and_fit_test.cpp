// Run (213) and Fit (215): the one engine each model goes to, the busy flags around it on every
// path (a stop included), the refusal of a model whose engine is missing, the gradient check, the
// fit bounds that reach into the fit limits, and the Help Wizard's advice.
//
// The engines are recording entries (tests/app/recording_entries.h); the scans are two absorbance
// scans with meniscus 6.0, bottom 7.2 and fit limits 6.02 / 7.15 on radii that floats hold
// exactly (steps of 1/256 cm), so that slopes and radii in the messages are exact.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/commands/command_modules.h"
#include "app/globals.h"
#include "app/marker_lines.h"
#include "distrib/distribution_arrays.h"
#include "distrib/globals.h"
#include "equilibrium/globals.h"
#include "fit/fit_info.h"
#include "fit/globals.h"
#include "fit/rmsd.h"
#include "lammsystems/globals.h"
#include "platform/core/dialog_host.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "platform/core/sound_cues.h"
#include "platform/core/status_text.h"
#include "platform/qt/metafile.h"
#include "plot/analysis_plots.h"
#include "plot/client_pixels.h"
#include "plot/cwinplot.h"
#include "plot/data_panes.h"
#include "plot/distribution_plot.h"
#include "plot/globals.h"
#include "plot/progress_line.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "tests/app/recording_entries.h"
#include "tests/plot/pane_scans.h"
#include "tests/testkit/main_window.h"
#include "tests/testkit/scan_files.h"

namespace {

// The bounds' dashed lines as drawn (their grey darkened to show on white).
QColor BoundInk() { return platform::ColorFromRef(MarkerInk(crBoundMarker)); }

using runtest::Restore;
using Names = std::vector<std::string>;

constexpr float kStep = 1.0f / 256;  // cm: radii and their differences are exact in float

// The fixture's scans: two absorbance scans, flat at 0.5, fit identical to the data.
panetest::PaneScans TwoScans(float right = 7.15f, float lastRadius = 7.1875f) {
  panetest::PaneScans s;
  s.scans = 2;
  s.r0 = 5.9375f;
  s.r1 = lastRadius;
  s.dr = kStep;
  s.meniscus = 6.0f;
  s.bottom = 7.2f;
  s.left = 6.02f;
  s.right = right;
  s.signal = [](int, float) { return 0.5f; };
  return s;
}

class RunAndFit : public ::testing::Test {
 protected:
  // The sound cues of errors and finished fits, played once written and counted.
  void SoundsOn() {
    for (const char* name : {"error.wav", "fitdone.wav", "info.wav"})
      testkit::WriteFile(program.file(std::string("sounds/") + name), "RIFF");
    bSoundOn = 1;
    CountSoundFiles();
  }
  TXLAWindow& Start() {
    w = &program.Start();
    w->SetClientSize(1400, 1000);
    entries.busyFlags = [this] { return std::make_pair(w->bRunActive != 0, w->bFitActive != 0); };
    return *w;
  }
  void Load(const panetest::PaneScans& setup = TwoScans()) {
    panetest::InstallPaneScans(setup);
    w->Invalidate();
  }
  void TearDown() override {
    if (w) {
      w->SetPaintLog(nullptr);
      program.Stop();
    }
    panetest::ResetPanes();
    if (pbFitParams) pbFitParams[13] = pbFitParams[14] = 0;
  }
  std::vector<std::string> Messages() const { return program.dialogs.messageTexts(); }

  runtest::RecordingEntries entries;
  runtest::ModelSnapshot model;
  Restore saved{&bApproachToEqTest,
                &bContinuousModel,
                &bBoundaryAnalysis,
                &bLsGExtrapolation,
                &bDLSIRhTimeCourse,
                &bEquilibriumAnalysis,
                &bEquilibriumABAnalysis,
                &bGradientCheck,
                &xMaxGradient,
                &bInfoWizardMessages,
                &bCalibrationScreen,
                &bPriorFromDiscreteSpecies,
                &bDiscretePriorOneShot,
                &bInContiSimplex,
                &bShowFitInfoOnPaint,
                &MINMENISCUS,
                &MAXMENISCUS,
                &MINBOTTOM,
                &MAXBOTTOM,
                &blocalVaryMeniscus,
                &blocalVaryBottom,
                &bRealtimeUpdate,
                &bMonteCarloRunning,
                &SerialFitRun().bSerialFitRunning,
                &bMCDinS,
                &nMCDGridPoints,
                &pMCDGrid,
                &pMCDValues,
                &bCsPlusDiscrete,
                &bDLSData};
  testkit::TestProgram program;
  TXLAWindow* w = nullptr;
};

// ---- Dispatch ------------------------------------------------------------------------------------

TEST_F(RunAndFit, EachModelGoesToItsOneEngine) {
  struct Case {
    const char* model;
    std::vector<std::uint8_t*> flags;
    const char* run;
    Names fit;  // the entries Fit calls, in order
  };
  const Case cases[] = {
      {"discrete species", {}, "RunDiscreteSed", {"FitDiscreteModel", "ShowFitInfo"}},
      {"approach test",
       {&bApproachToEqTest},
       "TestEquilibriumApproach",
       {"TestEquilibriumApproach", "ShowFitInfo"}},
      {"approach test before continuous",
       {&bApproachToEqTest, &bContinuousModel},
       "TestEquilibriumApproach",
       {"TestEquilibriumApproach", "ShowFitInfo"}},
      {"c(s)", {&bContinuousModel}, "RunContiSed", {"ContiSimplexFit", "ShowFitInfo"}},
      {"I(Rh,t) time course",
       {&bContinuousModel, &bDLSIRhTimeCourse},
       "RunContiModel",
       {"ContiSimplexFit", "ShowFitInfo"}},
      {"continuous before equilibrium",
       {&bContinuousModel, &bEquilibriumAnalysis},
       "RunContiSed",
       {"ContiSimplexFit", "ShowFitInfo"}},
      {"equilibrium analysis",
       {&bEquilibriumAnalysis},
       "RunEquilibriumAnalysis",
       {"FitEquilibriumAnalysis", "ShowFitInfo"}},
      {"equilibrium preset",
       {&bEquilibriumABAnalysis},
       "RunEquilibriumAnalysis",
       {"FitEquilibriumAnalysis", "ShowFitInfo"}},
      {"van Holde-Weischet", {&bBoundaryAnalysis}, "RunVanHoldeWeischet", {"RunVanHoldeWeischet"}},
      {"ls-g* extrapolation",
       {&bBoundaryAnalysis, &bLsGExtrapolation},
       "RunLsgExtrapolation",
       {"RunLsgExtrapolation"}},
      {"boundary analysis of a continuous model",
       {&bContinuousModel, &bBoundaryAnalysis},
       "RunVanHoldeWeischet",
       {"RunVanHoldeWeischet"}},
  };
  Start();
  Load();
  bInfoWizardMessages = 0;
  for (const Case& c : cases) {
    for (std::uint8_t* flag : c.flags) *flag = 1;
    entries.calls.clear();
    w->SendCommand(CM_RUN);
    EXPECT_EQ(entries.names(), Names{c.run}) << c.model;
    entries.calls.clear();
    w->SendCommand(CM_FIT);
    EXPECT_EQ(entries.names(), c.fit) << c.model;
    for (std::uint8_t* flag : c.flags) *flag = 0;
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(RunAndFit, RunHandsOverBusyAndEndsIdleWithOneErasingRepaint) {
  Start();
  Load();
  w->RenderClient();
  bCalibrationScreen = 1;
  bChangedSinceRun = 1;
  bPriorFromDiscreteSpecies = bDiscretePriorOneShot = 1;
  bInContiSimplex = 1;
  std::vector<platform::FrameWindow::PaintCall> paints;
  w->SetPaintLog(&paints);
  w->SendCommand(CM_RUN);
  ASSERT_EQ(entries.calls.size(), 1u);
  const runtest::EntryCall& call = entries.calls[0];
  EXPECT_TRUE(call.runActive && call.computing && !call.fitActive);
  EXPECT_EQ(call.cursor, platform::Cursor::Wait);
  EXPECT_FALSE(w->bRunActive || bComputing || bChangedSinceRun || bCalibrationScreen);
  EXPECT_FALSE(bPriorFromDiscreteSpecies || bDiscretePriorOneShot) << "the one-run prior is switched off";
  EXPECT_FALSE(bInContiSimplex);
  EXPECT_EQ(platform::CurrentCursor(), platform::Cursor::Arrow);
  EXPECT_TRUE(bShowFitInfoOnPaint);
  EXPECT_TRUE(paints.empty());
  w->RenderClient();
  ASSERT_EQ(paints.size(), 1u);
  EXPECT_TRUE(paints[0].erase);
  EXPECT_FALSE(bShowFitInfoOnPaint) << "the paint wrote the fit information";
  EXPECT_EQ(entries.names(), (Names{"RunDiscreteSed", "ShowFitInfo"}));
}

TEST_F(RunAndFit, FitHandsOverBusyPlaysTheFitDoneSoundAndShowsTheResult) {
  Start();
  Load();
  SoundsOn();
  bChangedSinceRun = 1;
  w->SendCommand(CM_FIT);
  ASSERT_EQ(entries.names(), (Names{"FitDiscreteModel", "ShowFitInfo"}));
  const runtest::EntryCall& call = entries.calls[0];
  EXPECT_TRUE(call.fitActive && !call.runActive);
  EXPECT_FALSE(call.computing) << "the fit engines set bComputing themselves";
  EXPECT_EQ(call.cursor, platform::Cursor::Wait);
  EXPECT_FALSE(entries.calls[1].fitActive) << "the result is shown after the fit";
  EXPECT_FALSE(w->bFitActive || bChangedSinceRun);
  EXPECT_TRUE(bShowFitInfoOnPaint);
  EXPECT_EQ(platform::CurrentCursor(), platform::Cursor::Arrow);
  ASSERT_EQ(program.sounds.played.size(), 1u);
  EXPECT_EQ(program.sounds.played[0].path, program.file("sounds/fitdone.wav"));
}

// While Run or Fit works the window keeps its last picture: a repaint asked for meanwhile (the
// engines ask for one with erasing) is held, a progress text is drawn over the kept picture, and
// the held paint follows the end.  Checked on the rendered client area at two sizes: the pixels of
// the data pane below the progress text are those of the picture before the work.
TEST_F(RunAndFit, DuringTheWorkTheWindowKeepsItsLastPictureUnderTheProgress) {
  Start();
  Load();
  for (const QSize client : {QSize(1000, 720), QSize(1280, 800)}) {
    SCOPED_TRACE(client.width());
    w->SetClientSize(client.width(), client.height());
    QImage during;
    entries.action = [&](const std::string& name) {
      if (name != "FitDiscreteModel" && name != "RunDiscreteSed") return;
      w->Invalidate(true);
      platform::ShowStatusText(10, 30, "s1, step #2");
      during = w->RenderClient();
    };
    for (const int command : {CM_FIT, CM_RUN}) {
      // The picture before this work (the one before gave the report its band above the panes).
      const QImage before = w->RenderClient();
      std::vector<platform::FrameWindow::PaintCall> paints;
      w->SetPaintLog(&paints);
      w->SendCommand(command);
      ASSERT_FALSE(during.isNull());
      testkit::SaveImage(
          during, "during-work-" + std::to_string(command) + "-" + std::to_string(client.width()) + ".png");
      EXPECT_TRUE(paints.empty()) << "no paint while busy";
      const int top = ClientPixelY(nDataPlotTop, client.height()) + 41;
      const int bottom = ClientPixelY(nDataPlotBottom, client.height());
      int differing = 0, inked = 0;
      for (int y = top; y < bottom; ++y)
        for (int x = 0; x < client.width(); ++x) {
          differing += during.pixel(x, y) != before.pixel(x, y);
          inked += before.pixel(x, y) != qRgb(255, 255, 255);
        }
      EXPECT_EQ(differing, 0) << "the data pane changed under the progress";
      EXPECT_GT(inked, 100) << "the kept picture has the scans";
      EXPECT_NE(during, before) << "the progress is drawn";
      w->RenderClient();
      EXPECT_FALSE(paints.empty()) << "the held paint follows the end";
      w->SetPaintLog(nullptr);
      during = QImage();
    }
    entries.action = nullptr;
  }
}

// What a plot draws, as boxes in client pixels of the window: every line, marker and frame of its
// own recording, and the box of every text (tick labels and axis titles), the canvas played onto
// the window's canvas rectangle.  Fills (the white ground) are left out.
std::vector<QRectF> DrawnBoxes(CWINPlot* plot, const QRectF& canvas) {
  std::vector<QRectF> boxes;
  if (!plot) return boxes;
  std::vector<platform::Primitive> recorded;
  plot->pDrawLog = &recorded;
  plot->MakeMetaFile();
  plot->pDrawLog = nullptr;
  const double sx = canvas.width() / platform::kCanvasWidth, sy = canvas.height() / platform::kCanvasHeight;
  auto toClient = [&](const QRectF& r) {
    return QRectF(canvas.left() + r.left() * sx, canvas.top() + r.top() * sy, r.width() * sx,
                  r.height() * sy);
  };
  for (const platform::Primitive& p : recorded) {
    using Kind = platform::Primitive::Kind;
    if (p.kind == Kind::Text) {
      boxes.push_back(toClient(p.bounds));
    } else if (p.kind != Kind::FillRect && p.kind != Kind::Image && p.kind != Kind::Picture &&
               !p.points.empty()) {
      QRectF r(p.points[0], p.points[0]);
      for (const QPointF& q : p.points) r = r.united(QRectF(q, q));
      // A line of no width still covers its pixels.
      boxes.push_back(toClient(r).adjusted(-1, -1, 1, 1));
    }
  }
  return boxes;
}

// The fit report and the progress of a Fit stand in a band of their own above the panes, with the
// distribution pane shown, at two window sizes: before the Fit (the report shown again), during it
// (the report, a solver's line and a progress line over the kept picture) and after it (the report
// the paint writes), no text box and no progress line meets anything the data, residual and
// distribution panes draw (axis lines, ticks, tick labels, axis titles, data).  The report's rows
// lie inside the client area in their order, each in its own box.  The images are saved for a look.
TEST_F(RunAndFit, TheFitReportAndItsProgressCoverNothingOfThePanes) {
  Restore distribution{&pDistributionPlot};
  Start();
  Load();
  bContinuousModel = 1, bMCDinS = 1;
  ASSERT_TRUE(AllocDistributionArrays(5));
  const float values[] = {0.25f, 1.25f, 2, 0.75f, 0.25f};
  for (int i = 1; i <= 5; ++i) {
    pMCDGrid[i] = 2.0f * static_cast<float>(i);
    pMCDValues[i] = values[i - 1];
  }
  MakeDistributionPlot();
  RedrawDistributionPlot();
  ASSERT_NE(pDistributionPlot, nullptr);

  using Prims = std::vector<platform::Primitive>;
  const std::vector<int> reportRows = {10, 30, 50, 70, 90, 110, 130, 150, 170, 190, 230, 250, 270};
  for (const QSize client : {QSize(1000, 720), QSize(1280, 800)}) {
    SCOPED_TRACE(client.width());
    const std::string size = std::to_string(client.width()) + "x" + std::to_string(client.height());
    w->SetClientSize(client.width(), client.height());
    ASSERT_EQ(w->ClientSize(), client);
    std::vector<std::pair<std::string, Prims>> phases;
    QRect progress;
    // The recorded engines write what the real ones write: the report, a solver's line and a
    // progress line below them.
    entries.action = [&](const std::string& name) {
      if (name == "ShowFitInfo") ::ShowFitInfo();
      if (name != "ContiSimplexFit") return;
      ::ShowFitInfo();
      platform::ShowStatusText(10, 30, "solving Lamm equations...");
      CProgressLine line;
      const QPoint at = w->ProgressLinePlace(10, 65);
      line.Place(*w, at.x(), at.y());
      line.Update(0.5f, *w);
      progress = QRect(at.x() - 1, at.y() - 3, 103, 7);
      testkit::SaveImage(w->RenderClient(), "fit-report-during-" + size + ".png");
      line.Remove(*w);
    };
    Prims log;
    w->SetDrawLog(&log);
    w->SendCommand(CM_SHOW_LAST_FIT_INFO);
    testkit::SaveImage(w->RenderClient(), "fit-report-before-" + size + ".png");
    phases.emplace_back("before", std::move(log));
    log.clear();
    // During: what the engine drew; after: what the end of the Fit and the paint that follows drew.
    std::size_t duringEnd = 0;
    const auto engineAction = entries.action;
    entries.action = [&](const std::string& name) {
      engineAction(name);
      if (name == "ContiSimplexFit") duringEnd = log.size();
    };
    w->SendCommand(CM_FIT);
    const QImage after = w->RenderClient();
    testkit::SaveImage(after, "fit-report-after-" + size + ".png");
    w->SetDrawLog(nullptr);
    entries.action = nullptr;
    ASSERT_GT(duringEnd, 0u);
    phases.emplace_back("during", Prims(log.begin(), log.begin() + static_cast<long>(duringEnd)));
    phases.emplace_back("after", Prims(log.begin() + static_cast<long>(duringEnd), log.end()));

    const QRectF canvas = w->ClientRectF();
    ASSERT_GT(w->ReportBandHeight(), 0);
    EXPECT_EQ(canvas.top(), w->ReportBandHeight());
    std::vector<QRectF> panes;
    for (CWINPlot* plot : {pDataPlot, pResidualPlot, pDistributionPlot}) {
      const std::vector<QRectF> drawn = DrawnBoxes(plot, canvas);
      EXPECT_GT(drawn.size(), 10u);
      panes.insert(panes.end(), drawn.begin(), drawn.end());
    }
    for (const auto& [phase, drawn] : phases) {
      SCOPED_TRACE(phase);
      int texts = 0;
      for (const platform::Primitive& p : drawn) {
        if (p.kind != platform::Primitive::Kind::Text || p.origin != platform::Primitive::Origin::Direct)
          continue;
        ++texts;
        for (const QRectF& box : panes)
          ASSERT_FALSE(p.bounds.intersects(box))
              << "\"" << p.text << "\" at " << p.bounds.x() << "," << p.bounds.y() << " meets " << box.x()
              << "," << box.y() << " " << box.width() << " x " << box.height();
        if (phase == "during") {
          EXPECT_FALSE(p.bounds.intersects(progress)) << p.text;
        }
      }
      EXPECT_GE(texts, 10);
    }
    ASSERT_FALSE(progress.isEmpty());
    for (const QRectF& box : panes) EXPECT_FALSE(QRectF(progress).intersects(box));
    EXPECT_LE(progress.bottom(), canvas.top());

    // The report as the paint left it: every row that has a text inside the client area, in its
    // order (down a column, then on in the next one to the right), no two boxes overlapping.
    std::vector<QRectF> rows;
    for (int y : reportRows)
      if (const QRectF box = w->StatusTextBox(10, y); !box.isEmpty()) rows.push_back(box);
    EXPECT_GE(rows.size(), 10u);
    for (std::size_t k = 0; k < rows.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(client)).contains(rows[k]));
      if (k > 0) {
        EXPECT_TRUE((rows[k].left() == rows[k - 1].left() && rows[k].top() > rows[k - 1].top()) ||
                    rows[k].left() > rows[k - 1].right());
      }
      for (std::size_t j = 0; j < k; ++j) EXPECT_FALSE(rows[k].intersects(rows[j]));
    }
  }
  FreeContiModelArrays();
}

// The first Run and the first Fit after scans are loaded by command 200, with a c(s) model and its
// distribution pane, at two window sizes.  The load's paint gives the report its band above the
// panes already, so the work's progress (the report, a solver's line and a progress line, drawn
// from the engine while it works) stands in that band and the panes do not move: before, during
// and after the work no text box and no progress line meets anything the data, residual and
// distribution panes draw (axis lines, ticks, tick labels, axis titles, curves), the canvas keeps
// the top the load's paint gave it, and the data pane's pixels during the work are those of the
// picture before it.  The same when no paint came between the load and the command (a rerun
// straight after a load): the command paints the panes below the band before its work holds the
// picture.  The images are saved for a look.
TEST_F(RunAndFit, TheFirstRunOrFitAfterALoadWritesItsProgressInTheBandTheLoadReserved) {
  testkit::TempFolder data;
  std::vector<std::string> names;
  for (int k = 1; k <= 3; ++k) {
    auto scan = testkit::MakeScan(
        'R', 240, 5.9, 0.005, [k](double r) { return 0.8 / (1 + std::exp(-(r - 6.1 - 0.15 * k) / 0.02)); });
    scan.time = 600.0 * k;
    names.push_back("0000" + std::to_string(k) + ".RA1");
    testkit::WriteTestScan(data.file(names.back()), scan);
  }
  struct Case {
    const char* name;
    int command;
    const char* engine;
    bool paintedAfterLoad;
  };
  const Case cases[] = {{"fit", CM_FIT, "ContiSimplexFit", true},
                        {"run", CM_RUN, "RunContiSed", true},
                        {"fit-unpainted", CM_FIT, "ContiSimplexFit", false}};
  using Prims = std::vector<platform::Primitive>;
  for (const QSize client : {QSize(1000, 720), QSize(1280, 800)})
    for (const Case& c : cases) {
      const std::string size = std::to_string(client.width()) + "x" + std::to_string(client.height());
      SCOPED_TRACE(size + " " + c.name);
      // A window of its own each time: the band comes with the first load it shows.
      if (w) program.Stop();
      Start();
      w->SetClientSize(client.width(), client.height());
      program.dialogs.answerFiles(data.str(), names).answerPrompt("1");
      w->SendCommand(CM_LOAD_NEW_FILES);
      ASSERT_EQ(nScans, 3);
      ASSERT_NE(pDataPlot, nullptr);
      bContinuousModel = 1, bMCDinS = 1;
      ASSERT_TRUE(AllocDistributionArrays(5));
      const float values[] = {0.25f, 1.25f, 2, 0.75f, 0.25f};
      for (int i = 1; i <= 5; ++i) {
        pMCDGrid[i] = 2.0f * static_cast<float>(i);
        pMCDValues[i] = values[i - 1];
      }
      MakeDistributionPlot();
      RedrawDistributionPlot();
      ASSERT_NE(pDistributionPlot, nullptr);
      w->Invalidate(true);

      Prims log;
      w->SetDrawLog(&log);
      QImage before;
      int bandBefore = 0;
      if (c.paintedAfterLoad) {
        before = w->RenderClient();
        testkit::SaveImage(before, std::string("first-work-before-") + c.name + "-" + size + ".png");
        bandBefore = w->ReportBandHeight();
        ASSERT_GT(bandBefore, 0) << "the load's paint keeps the band";
        ASSERT_EQ(w->ClientRectF().top(), bandBefore);
      } else {
        ASSERT_EQ(w->ReportBandHeight(), 0) << "nothing painted since the load";
      }
      const std::size_t beforeEnd = log.size();

      QImage during;
      QRect progress;
      int bandDuring = 0;
      std::size_t duringBegin = 0, duringEnd = 0;
      entries.action = [&](const std::string& name) {
        if (name == "ShowFitInfo") ::ShowFitInfo();
        if (name != c.engine) return;
        duringBegin = log.size();
        bandDuring = static_cast<int>(w->ClientRectF().top());
        ::ShowFitInfo();
        platform::ShowStatusText(10, 30, "solving Lamm equations...");
        platform::ShowStatusText(10, 50, "solving Lamm equation for s = 2.000 S");
        CProgressLine line;
        const QPoint at = w->ProgressLinePlace(10, 65);
        line.Place(*w, at.x(), at.y());
        line.Update(0.5f, *w);
        progress = QRect(at.x() - 1, at.y() - 3, 103, 7);
        during = w->RenderClient();
        duringEnd = log.size();
        line.Remove(*w);
      };
      w->SendCommand(c.command);
      entries.action = nullptr;
      const QImage after = w->RenderClient();
      w->SetDrawLog(nullptr);
      ASSERT_FALSE(during.isNull()) << "the engine ran";
      testkit::SaveImage(during, std::string("first-work-during-") + c.name + "-" + size + ".png");
      testkit::SaveImage(after, std::string("first-work-after-") + c.name + "-" + size + ".png");

      // The panes as they stood while the work ran.
      const QRectF canvas = w->ClientRectF();
      ASSERT_GT(bandDuring, 0) << "the band was there when the work began";
      if (c.paintedAfterLoad) {
        EXPECT_EQ(bandDuring, bandBefore) << "the panes did not move";
      }
      EXPECT_EQ(canvas.top(), bandDuring) << "nor after the work";
      std::vector<QRectF> panes;
      QRectF dataPane;
      for (CWINPlot* plot : {pDataPlot, pResidualPlot, pDistributionPlot}) {
        const std::vector<QRectF> drawn = DrawnBoxes(plot, canvas);
        EXPECT_GT(drawn.size(), 10u);
        panes.insert(panes.end(), drawn.begin(), drawn.end());
        if (plot == pDataPlot)
          for (const QRectF& box : drawn) dataPane = dataPane.united(box);
      }
      const std::pair<const char*, Prims> phases[] = {
          {"before", Prims(log.begin(), log.begin() + static_cast<long>(beforeEnd))},
          {"during",
           Prims(log.begin() + static_cast<long>(duringBegin), log.begin() + static_cast<long>(duringEnd))},
          {"after", Prims(log.begin() + static_cast<long>(duringEnd), log.end())}};
      for (const auto& [phase, drawn] : phases) {
        SCOPED_TRACE(phase);
        int texts = 0;
        for (const platform::Primitive& p : drawn) {
          if (p.kind != platform::Primitive::Kind::Text || p.origin != platform::Primitive::Origin::Direct)
            continue;
          ++texts;
          EXPECT_LE(p.bounds.bottom(), canvas.top()) << "\"" << p.text << "\" stands in the band";
          for (const QRectF& box : panes)
            ASSERT_FALSE(p.bounds.intersects(box))
                << "\"" << p.text << "\" at " << p.bounds.x() << "," << p.bounds.y() << " meets " << box.x()
                << "," << box.y() << " " << box.width() << " x " << box.height();
          if (std::string(phase) == "during") {
            EXPECT_FALSE(p.bounds.intersects(progress)) << p.text;
          }
        }
        if (std::string(phase) != "before") {
          EXPECT_GE(texts, 10);
        }
      }
      ASSERT_FALSE(progress.isEmpty());
      EXPECT_LE(progress.bottom(), canvas.top());
      for (const QRectF& box : panes) EXPECT_FALSE(QRectF(progress).intersects(box));

      // The data pane during the work: the picture before it, pixel for pixel.
      if (c.paintedAfterLoad) {
        const QRect pane = dataPane.toAlignedRect().intersected(before.rect());
        ASSERT_GT(pane.height(), 100);
        int differing = 0, inked = 0;
        for (int y = pane.top(); y <= pane.bottom(); ++y)
          for (int x = pane.left(); x <= pane.right(); ++x) {
            differing += during.pixel(x, y) != before.pixel(x, y);
            inked += before.pixel(x, y) != qRgb(255, 255, 255);
          }
        EXPECT_EQ(differing, 0) << "the data pane changed under the progress";
        EXPECT_GT(inked, 1000) << "the kept picture has the scans";
      }
      FreeContiModelArrays();
    }
}

TEST_F(RunAndFit, AKeyAtTheEnginesPollStopsItAndRunStillEndsThroughItsSteps) {
  Start();
  Load();
  bInfoWizardMessages = 1;
  std::vector<bool> polls;
  entries.action = [&](const std::string& name) {
    if (name != "RunDiscreteSed" && name != "FitDiscreteModel") return;
    bStopRequest = 0;
    for (int i = 0; i < 10 && !bStopRequest.load(); ++i) polls.push_back(KeyWasPressed());
  };
  // Residuals four times larger at the meniscus: the wizard speaks after the stopped Run.
  for (int i = 1; i <= nScans; ++i)
    for (int j = pnFitFirstPoint[i]; j <= pnFitFirstPoint[i] + 5; ++j) ppScanFit[i][j] = 0.46f;
  w->RenderClient();
  for (int command : {CM_RUN, CM_FIT}) {
    polls.clear();
    program.dialogs.clear();
    {
      testkit::PollScript script;
      script.At(2, [&] { testkit::PressKey(*w, Qt::Key_A, Qt::NoModifier, "a"); });
      w->SendCommand(command);
    }
    EXPECT_EQ(polls, (std::vector<bool>{false, true})) << command;
    EXPECT_EQ(bStopRequest.load(), 1) << command;
    EXPECT_FALSE(w->bRunActive || w->bFitActive || bComputing) << command;
    EXPECT_EQ(platform::CurrentCursor(), platform::Cursor::Arrow) << command;
    EXPECT_EQ(program.dialogs.countContaining("Residuals close to meniscus"), 1) << command;
    if (command == CM_RUN) {
      // The stopped Run asked for its repaint, which was done before the wizard's box opened (so
      // that the result the box talks about is on screen behind it) and wrote the fit information.
      EXPECT_FALSE(w->IsInvalid()) << "the stopped Run's repaint came before the box";
      EXPECT_FALSE(bShowFitInfoOnPaint);
    } else {
      EXPECT_TRUE(bShowFitInfoOnPaint) << command;
    }
    bStopRequest = 0;
  }
}

// ---- A model whose engine is not built ----------------------------------------------------------

TEST_F(RunAndFit, AMissingEngineIsNamedBeforeAnyBusyFlag) {
  Start();
  Load();
  w->RenderClient();
  bContinuousModel = 1;
  pfnRunContiSed = nullptr;
  pfnContiSimplexFit = nullptr;
  w->SendCommand(CM_RUN);
  w->SendCommand(CM_FIT);
  EXPECT_TRUE(entries.calls.empty());
  ASSERT_EQ(program.dialogs.asked().size(), 2u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "ERROR");
  EXPECT_EQ(program.dialogs.asked()[0].text,
            "the computation for this model (RunContiSed) is not available in this version");
  EXPECT_EQ(program.dialogs.asked()[1].text,
            "the computation for this model (ContiSimplexFit) is not available in this version");
  EXPECT_FALSE(w->bRunActive || w->bFitActive || bComputing || bShowFitInfoOnPaint);
  EXPECT_FALSE(w->IsInvalid());
  // Fit of a boundary analysis is its Run: refused by the Run's engine.
  bBoundaryAnalysis = 1;
  pfnRunVanHoldeWeischet = nullptr;
  w->SendCommand(CM_FIT);
  EXPECT_EQ(program.dialogs.asked().back().text,
            "the computation for this model (RunVanHoldeWeischet) is not available in this version");
  EXPECT_TRUE(entries.calls.empty());
}

TEST(RunAndFitBinding, CommandsAreBoundOnlyWhenAnEngineTheyReachIsBuilt) {
  struct Case {
    const char* built;
    std::function<void()>* entry;
    bool run, fit;
  };
  auto noop = [] {};
  const Case cases[] = {
      {"nothing", nullptr, false, false},
      {"RunDiscreteSed", &pfnRunDiscreteSed, true, false},
      {"FitDiscreteModel", &pfnFitDiscreteModel, false, true},
      {"RunContiSed", &pfnRunContiSed, true, false},
      {"ContiSimplexFit", &pfnContiSimplexFit, false, true},
      {"RunVanHoldeWeischet", &pfnRunVanHoldeWeischet, true, true},
      {"TestEquilibriumApproach", &pfnTestEquilibriumApproach, true, true},
      {"ShowFitInfo", &pfnShowFitInfo, false, false},
  };
  for (const Case& c : cases) {
    runtest::RecordingEntries empty(false);
    if (c.entry) *c.entry = noop;
    testkit::TestProgram program;
    TXLAWindow& w = program.Start();
    EXPECT_EQ(w.HasCommand(CM_RUN), c.run) << c.built;
    EXPECT_EQ(w.IsMenuItemEnabled(CM_RUN), c.run) << c.built;
    EXPECT_EQ(w.HasCommand(CM_FIT), c.fit) << c.built;
    EXPECT_EQ(w.IsMenuItemEnabled(CM_FIT), c.fit) << c.built;
    EXPECT_FALSE(w.HasCommand(CM_GENERATE_SINGLE) || w.HasCommand(CM_GENERATE_SERIES)) << c.built;
    EXPECT_FALSE(w.HasCommand(CM_GS_TO_DIRECT_BOUNDARY_MODEL)) << c.built;
    EXPECT_TRUE(w.HasCommand(CM_TOGGLE_EQUILIBRIUM_PROFILE) && w.HasCommand(CM_EDIT_NOTES)) << c.built;
  }
  runtest::RecordingEntries empty(false);
  pfnGenerateSyntheticData = [](const SyntheticDataRequest&) { return 0; };
  pfnMakeBoundaryModelFromGsStar = [](float**, int, int) { return 0; };
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  EXPECT_TRUE(w.IsMenuItemEnabled(CM_GENERATE_SINGLE) && w.IsMenuItemEnabled(CM_GENERATE_SERIES));
  EXPECT_TRUE(w.IsMenuItemEnabled(CM_GS_TO_DIRECT_BOUNDARY_MODEL));
}

// ---- Gradient check --------------------------------------------------------------------------------

TEST_F(RunAndFit, FourRisingSlopesAboveTheLimitInsideTheFitRangeRefuseRunAndFit) {
  // Scan radii 5.9375 + (j - 1)/256 cm.  The first two rows end at 7.16796875 (316 points): the fit
  // range (right limit 7.15) ends at point 311 = points - 5.  The last rows let the fit range run
  // to the last point, where the check stops short of it.
  struct Case {
    const char* what;
    int start;    // first point of the rise, counted back from the last point (points - start)
    int steps;    // rising steps of 3 signal units, 768/cm each
    float sign;   // +1 rising, -1 falling
    float right;  // right fit limit
    bool refused;
  };
  const float kLast = 5.9375f + 315 * kStep;
  const Case cases[] = {
      {"four slopes at points - 5", 5, 4, 1, 7.15f, true},
      {"three slopes at points - 5", 5, 3, 1, 7.15f, false},
      {"four falling slopes", 5, 4, -1, 7.15f, false},
      {"four slopes from points - 4 (fit range to the end)", 4, 4, 1, kLast, false},
      {"four slopes at points - 5 (fit range to the end)", 5, 4, 1, kLast, true},
      {"five slopes from points - 6", 6, 5, 1, 7.15f, true},
  };
  Start();
  bInfoWizardMessages = 0;
  for (const Case& c : cases) {
    Load(TwoScans(c.right, kLast));
    const int n = pnScanPoints[2];
    ASSERT_EQ(n, 316);
    const int j0 = n - c.start;
    float* y = ppScanSignal[2];
    for (int m = 1; m <= n - j0; ++m)
      y[j0 + m] = 0.5f + c.sign * 3.0f * static_cast<float>(std::min(m, c.steps));
    program.dialogs.clear();
    entries.calls.clear();
    w->SendCommand(CM_RUN);
    w->SendCommand(CM_FIT);
    if (c.refused) {
      EXPECT_TRUE(entries.calls.empty()) << c.what;
      ASSERT_EQ(Messages().size(), 2u) << c.what;
      char expected[120];
      std::snprintf(expected, sizeof expected,
                    "max gradient exceeded:  grad = 768.0/cm at r ~ %.4fcm in scan scan2.RA1",
                    5.9375 + (j0 - 1) / 256.0);
      EXPECT_EQ(Messages()[0], expected) << c.what;
      EXPECT_EQ(program.dialogs.asked()[0].caption, "ERROR") << c.what;
    } else {
      EXPECT_EQ(entries.names(), (Names{"RunDiscreteSed", "FitDiscreteModel", "ShowFitInfo"})) << c.what;
      EXPECT_TRUE(Messages().empty()) << c.what;
    }
    EXPECT_FALSE(w->bRunActive || w->bFitActive || bComputing) << c.what;
  }
}

TEST_F(RunAndFit, TheGradientCheckIsSkippedWhereItCannotJudge) {
  // A fit limit left outside a moved cell is said once by the Run itself (and moved into the
  // cell): that message, and no other, in those two cases.
  struct Case {
    const char* what;
    std::function<void()> set;
    const char* limitMessage = nullptr;
  };
  const Case cases[] = {
      {"fluorescence data", [] { bFluorescenceData = 1; }},
      {"no left limit", [] { FitLeftLim = 0; }},
      {"no bottom", [] { Bottom = 0; }},
      {"meniscus inside the fit range", [] { Meniscus = 6.03f; }, "setting left fit limit to meniscus"},
      {"limits crossed", [] { FitLeftLim = 7.16f; }},
      {"bottom inside the fit range", [] { Bottom = 7.1f; }, "setting right fit limit to bottom"},
      {"check switched off", [] { bGradientCheck = 0; }},
  };
  Start();
  bInfoWizardMessages = 0;
  for (const Case& c : cases) {
    Load();
    float* y = ppScanSignal[1];
    for (int j = 100; j <= pnScanPoints[1]; ++j) y[j] = 0.5f + 3.0f * static_cast<float>(j - 99);
    ASSERT_FALSE(CheckMaxGradient(*w)) << "steep everywhere from point 100";
    program.dialogs.clear();
    c.set();
    entries.calls.clear();
    w->SendCommand(CM_RUN);
    EXPECT_EQ(entries.names(), Names{"RunDiscreteSed"}) << c.what;
    if (c.limitMessage) {
      ASSERT_EQ(Messages().size(), 1u) << c.what;
      EXPECT_NE(Messages().front().find(c.limitMessage), std::string::npos) << Messages().front();
    } else {
      EXPECT_TRUE(Messages().empty()) << c.what;
    }
    bGradientCheck = 1;
  }
}

// ---- The fit bounds inside the fit limits ---------------------------------------------------------

TEST_F(RunAndFit, ABoundInsideTheFitLimitsIsMovedOutOnYesAndStopsTheFitOnNo) {
  Start();
  Load();
  bInfoWizardMessages = 0;
  blocalVaryMeniscus = 1;
  MINMENISCUS = 5.95f, MAXMENISCUS = 6.05f;
  MINBOTTOM = 7.25f, MAXBOTTOM = 7.3f;
  w->RenderClient();
  const int oldX = w->DataPixelX(6.05f);
  int top = 50, bottom = 475;  // the data pane at a client height of 1000
  {
    const QImage before = w->RenderClient();
    int grey = 0;
    for (int y = top; y < bottom; ++y) grey += before.pixelColor(oldX, y) == BoundInk();
    ASSERT_GT(grey, 100) << "the bound is drawn dashed before the fit";
  }
  // No: nothing is fitted and the bound stays.
  program.dialogs.answerMessage(platform::IDNO);
  w->SendCommand(CM_FIT);
  EXPECT_TRUE(entries.calls.empty());
  EXPECT_FALSE(w->bFitActive);
  EXPECT_FLOAT_EQ(MAXMENISCUS, 6.05f);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "PROBLEM WITH FITTING");
  EXPECT_EQ(program.dialogs.asked()[0].text,
            "Left fitting limit is at smaller radius than maximum potential meniscus value.\n"
            "This could cause problems during the fit.\nFix by repositioning maximum meniscus?");
  // Yes: the bound moves 0.001 cm outside the left limit, its old line erased, the new one dashed.
  std::vector<platform::Primitive> log;
  w->SetDrawLog(&log);
  program.dialogs.answerMessage(platform::IDYES);
  w->SendCommand(CM_FIT);
  w->SetDrawLog(nullptr);
  EXPECT_EQ(entries.names(), (Names{"FitDiscreteModel", "ShowFitInfo"}));
  EXPECT_NEAR(MAXMENISCUS, 6.019f, 1e-6);
  int whiteLines = 0, greyDashes = 0;
  for (const platform::Primitive& p : log) {
    if (p.kind != platform::Primitive::Kind::Line) continue;
    EXPECT_EQ(p.origin, platform::Primitive::Origin::Direct);
    whiteLines += p.color == QColor(Qt::white) && p.points[0].x() == w->DataPixelX(6.05f);
    greyDashes += p.color == BoundInk() && p.points[0].x() == w->DataPixelX(MAXMENISCUS);
  }
  EXPECT_EQ(whiteLines, 1);
  EXPECT_EQ(greyDashes, 30);
  const QImage& img = w->BackingImage();
  // The picture is painted anew after the fit, the panes below the report's band.
  top = ClientPixelY(nDataPlotTop, w->fClientHeight),
  bottom = ClientPixelY(nDataPlotBottom, w->fClientHeight);
  // The old bound's dashes are gone (the picture behind the box is kept, so curves drawn since may
  // cross the column).
  for (int y = top; y < bottom; ++y) ASSERT_NE(img.pixelColor(oldX, y), BoundInk()) << y;
  const int newX = w->DataPixelX(MAXMENISCUS);
  ASSERT_NE(newX, oldX);
  int grey = 0, gaps = 0;
  for (int y = top; y < bottom; ++y) {
    const bool g = img.pixelColor(newX, y) == BoundInk();
    grey += g;
    gaps += y > top && !g && img.pixelColor(newX, y - 1) == BoundInk();
  }
  EXPECT_GT(grey, 150);
  EXPECT_EQ(gaps, 30) << "30 dashes";
  testkit::SaveImage(img, "fit_meniscus_bound_moved.png");

  // The bottom: floating, its minimum inside the right limit.
  blocalVaryMeniscus = 0;
  blocalVaryBottom = 1;
  MINBOTTOM = 7.10f;
  program.dialogs.clear();
  entries.calls.clear();
  program.dialogs.answerMessage(platform::IDYES);
  w->SendCommand(CM_FIT);
  EXPECT_EQ(program.dialogs.asked().back().text,
            "Right fitting limit is at higher radius than minimum potential bottom value.\n"
            "This could cause problems during the fit.\nFix by repositioning minimum bottom?");
  EXPECT_NEAR(MINBOTTOM, 7.151f, 1e-6);
  EXPECT_EQ(entries.names(), (Names{"FitDiscreteModel", "ShowFitInfo"}));
  program.dialogs.answerMessage(platform::IDNO);
  MINBOTTOM = 7.10f;
  entries.calls.clear();
  w->SendCommand(CM_FIT);
  EXPECT_TRUE(entries.calls.empty());
  EXPECT_FALSE(w->bFitActive);
  // Bounds outside the limits: no question.
  MINBOTTOM = 7.16f;
  program.dialogs.clear();
  w->SendCommand(CM_FIT);
  EXPECT_TRUE(program.dialogs.asked().empty());
}

// ---- Help Wizard -------------------------------------------------------------------------------------

class Wizard : public RunAndFit {
 protected:
  // 64 fit points per scan (33..96), data 0 and fit -residual: the rmsd is the residual (up to
  // float rounding of the sums, which stays at or below the residual for these counts).
  void SetResidual(float residual) {
    for (int i = 1; i <= nScans; ++i) {
      pnFitFirstPoint[i] = 33;
      pnFitLastPoint[i] = 96;
      for (int j = 1; j <= pnScanPoints[i]; ++j) {
        ppScanSignal[i][j] = 0;
        ppScanFit[i][j] = -residual;
      }
    }
  }
  std::vector<std::string> WizardTexts() const {
    std::vector<std::string> texts;
    for (const testkit::Asked& a : program.dialogs.asked())
      if (a.caption == "Help Wizard") texts.push_back(a.text);
    return texts;
  }
  void SetUp() override {
    Start();
    Load();
    SoundsOn();
    pbFitParams[13] = pbFitParams[14] = 0;
  }
};

TEST_F(Wizard, AdviceInTheOrderOfItsTestsEachWithTheErrorSoundAndTheHint) {
  struct Case {
    const char* what;
    std::function<void()> set;
    std::vector<std::string> starts;  // the beginnings of the boxes, in order
  };
  const std::string kRmsd = "Residuals seem larger than typically expected";
  const std::string kMeniscus = "Residuals close to meniscus";
  const std::string kBottom = "Residuals close to bottom";
  const std::string kMeniscusBound = "Meniscus estimate has reached max/min value.";
  const std::string kBottomBound = "Bottom estimate has reached max/min value.";
  const Case cases[] = {
      {"rmsd 0.02", [&] { SetResidual(0.02f); }, {}},
      {"rmsd 0.0201", [&] { SetResidual(0.0201f); }, {kRmsd}},
      {"meniscus region 3 x elsewhere",
       [&] {
         SetResidual(0.001f);
         for (int i = 1; i <= 2; ++i)
           for (int j = 33; j <= 39; ++j) ppScanFit[i][j] = -0.003f;
       },
       {kMeniscus}},
      {"bottom region 3 x elsewhere",
       [&] {
         SetResidual(0.001f);
         for (int i = 1; i <= 2; ++i)
           for (int j = 90; j <= 96; ++j) ppScanFit[i][j] = 0.003f;
       },
       {kBottom}},
      {"just outside the meniscus region",
       [&] {
         SetResidual(0.001f);
         for (int i = 1; i <= 2; ++i) ppScanFit[i][40] = -0.01f;
       },
       {}},
      {"meniscus floating at its maximum",
       [&] {
         pbFitParams[13] = 1;
         Meniscus = MAXMENISCUS;
       },
       {kMeniscusBound}},
      {"meniscus floating at its minimum, bottom at its maximum",
       [&] {
         pbFitParams[13] = pbFitParams[14] = 1;
         Meniscus = MINMENISCUS;
         Bottom = MAXBOTTOM;
       },
       {kMeniscusBound, kBottomBound}},
      {"meniscus floating 0.0001 cm inside its maximum",
       [&] {
         pbFitParams[13] = 1;
         Meniscus = MAXMENISCUS - 0.0001f;
       },
       {}},
      {"meniscus fixed at its maximum", [&] { Meniscus = MAXMENISCUS; }, {}},
      {"all at once",
       [&] {
         SetResidual(0.03f);
         for (int i = 1; i <= 2; ++i)
           for (int j = 90; j <= 96; ++j) ppScanFit[i][j] = 0.3f;
         pbFitParams[14] = 1;
         Bottom = MINBOTTOM;
       },
       {kRmsd, kBottom, kBottomBound}},
  };
  for (const Case& c : cases) {
    Load();
    pbFitParams[13] = pbFitParams[14] = 0;
    c.set();
    if (std::string(c.what) == "rmsd 0.02") {
      ASSERT_LE(CalculateRmsd(), 0.02f);
      ASSERT_GT(CalculateRmsd(), 0.0199f);
    }
    program.dialogs.clear();
    program.sounds.played.clear();
    HelpWizard(*w);
    const std::vector<std::string> texts = WizardTexts();
    ASSERT_EQ(texts.size(), c.starts.size()) << c.what;
    for (std::size_t k = 0; k < texts.size(); ++k) {
      EXPECT_EQ(texts[k].rfind(c.starts[k], 0), 0u) << c.what << ": " << texts[k];
      EXPECT_EQ(texts[k].substr(texts[k].size() - szWizardHint.size()), szWizardHint) << c.what;
    }
    EXPECT_EQ(program.dialogs.asked().size(), texts.size()) << c.what;
    ASSERT_EQ(program.sounds.played.size(), texts.size()) << c.what;
    for (const auto& play : program.sounds.played)
      EXPECT_EQ(play.path.rfind(program.file("sounds/error"), 0), 0u) << c.what;
  }
  // The percent sign of the rmsd box is shown once.
  Load();
  SetResidual(0.05f);
  program.dialogs.clear();
  HelpWizard(*w);
  ASSERT_FALSE(WizardTexts().empty());
  EXPECT_NE(WizardTexts()[0].find("should not exceed 0.1% of the total loading signal)."), std::string::npos);
}

TEST_F(Wizard, ADistributionRisingAtItsUpperEndWithWeightThereIsReported) {
  // c(s) on 1..10 S: a rise into the last interval.  Its area beyond 9 S against the area from
  // 2 S on decides.
  std::vector<float> grid(11), values(11);
  for (int i = 1; i <= 10; ++i) grid[i] = static_cast<float>(i);
  bContinuousModel = 1;
  bMCDinS = 1;
  pMCDGrid = grid.data();
  pMCDValues = values.data();
  nMCDGridPoints = 10;
  struct Case {
    const char* what;
    float last, beforeLast, rest;
    bool upper, lower;
  };
  // Areas: last interval (c9 + c10)/2; from 2 S on (c2 + c10)/2 + c3 + ... + c9.
  const Case cases[] = {
      {"rising, 2 % of the area in the last interval", 0.5f, 0.3f, 3.0f, true, false},
      {"rising, well under 1 % in the last interval", 0.02f, 0.01f, 3.0f, false, false},
      {"falling at the end", 0.5f, 0.9f, 3.0f, false, false},
      {"flat at the end", 0.5f, 0.5f, 3.0f, false, false},
  };
  const std::string kUpper = "Distribution value at max value is going up.";
  for (const Case& c : cases) {
    for (int i = 1; i <= 8; ++i) values[i] = c.rest;
    values[9] = c.beforeLast;
    values[10] = c.last;
    program.dialogs.clear();
    HelpWizard(*w);
    const std::vector<std::string> texts = WizardTexts();
    ASSERT_EQ(texts.size(), c.upper ? 1u : 0u) << c.what;
    if (c.upper) {
      EXPECT_EQ(texts[0].rfind(kUpper, 0), 0u) << c.what;
    }
  }
  // The lower end: falling from its first point with more than 1 % of the area in the first interval.
  for (int i = 1; i <= 10; ++i) values[i] = 1.0f;
  values[1] = 3.0f;
  program.dialogs.clear();
  HelpWizard(*w);
  ASSERT_EQ(WizardTexts().size(), 1u);
  EXPECT_EQ(WizardTexts()[0].rfind("Distribution value at min value is going up.", 0), 0u);
  // Models other than the c(s) kind are not judged.
  bCsPlusDiscrete = 1;
  program.dialogs.clear();
  HelpWizard(*w);
  EXPECT_TRUE(WizardTexts().empty());
  bCsPlusDiscrete = 0;
  bContinuousModel = 0;
  bMCDinS = 0;
  pMCDGrid = pMCDValues = nullptr;
  nMCDGridPoints = 0;
}

TEST_F(Wizard, SilentWhereItsAdviceDoesNotApply) {
  struct Case {
    const char* what;
    std::uint8_t* flag;
  };
  const Case cases[] = {{"approach test", &bApproachToEqTest},
                        {"realtime update", &bRealtimeUpdate},
                        {"light-scattering data", &bDLSData},
                        {"Monte-Carlo statistics", &bMonteCarloRunning},
                        {"batch fit", &SerialFitRun().bSerialFitRunning}};
  SetResidual(0.5f);
  for (const Case& c : cases) {
    *c.flag = 1;
    program.dialogs.clear();
    HelpWizard(*w);
    EXPECT_TRUE(program.dialogs.asked().empty()) << c.what;
    *c.flag = 0;
  }
  // After Run in the approach test, and with the wizard switched off, Run says nothing either.
  bApproachToEqTest = 1;
  w->SendCommand(CM_RUN);
  bApproachToEqTest = 0;
  bInfoWizardMessages = 0;
  w->SendCommand(CM_RUN);
  w->SendCommand(CM_FIT);
  EXPECT_TRUE(program.dialogs.asked().empty());
  EXPECT_EQ(entries.names(),
            (Names{"TestEquilibriumApproach", "RunDiscreteSed", "FitDiscreteModel", "ShowFitInfo"}));
  bInfoWizardMessages = 1;
  w->SendCommand(CM_RUN);
  EXPECT_EQ(WizardTexts().size(), 1u) << "the wizard speaks after Run";
}

// What the window shows while a box of the Help Wizard is open after Run, as the system's paint
// of the window behind the box finds it: the panes with the result the box talks about, drawn
// before the box opened, not a client area left blank.
TEST_F(Wizard, TheResultStaysOnScreenBehindTheFirstBox) {
  // Passes every question to the scripted host and first looks at the window, as a paint of the
  // window during the box would (it paints what is pending, then shows the client image).
  class LookingHost final : public platform::DialogHost {
   public:
    LookingHost(TXLAWindow& w, platform::DialogHost& inner) : w_(w), inner_(inner) {
      previous_ = platform::setDialogHost(this);
    }
    ~LookingHost() override { platform::setDialogHost(previous_); }
    int messageBox(const platform::MessageRequest& r) override {
      if (seen.isNull()) seen = w_.RenderClient().convertToFormat(QImage::Format_RGB32);
      return inner_.messageBox(r);
    }
    std::optional<std::string> prompt(const platform::PromptRequest& r) override { return inner_.prompt(r); }
    platform::FileDialogResult fileDialog(const platform::FileDialogRequest& r) override {
      return inner_.fileDialog(r);
    }
    platform::PrintDialogResult printDialog(const platform::PrintDialogRequest& r) override {
      return inner_.printDialog(r);
    }
    int paramDialog(platform::ParamDialog& d) override { return inner_.paramDialog(d); }
    void beep() override { inner_.beep(); }
    QImage seen;

   private:
    TXLAWindow& w_;
    platform::DialogHost& inner_;
    platform::DialogHost* previous_;
  };
  for (const QSize size : {QSize(1000, 720), QSize(1600, 1000)}) {
    SCOPED_TRACE(size.width());
    w->SetClientSize(size.width(), size.height());
    SetResidual(0.05f);
    bInfoWizardMessages = 1;
    program.dialogs.clear();
    w->RenderClient();
    LookingHost host(*w, program.dialogs);
    w->SendCommand(CM_RUN);
    ASSERT_FALSE(WizardTexts().empty());
    ASSERT_FALSE(host.seen.isNull());
    testkit::SaveImage(host.seen, "behind-help-wizard-" + std::to_string(size.width()) + ".png");
    // The data pane's frame and scans are there: dark pixels in the data pane's band.
    const int top = size.height() * 60 / 1000, bottom = size.height() * 460 / 1000;
    int dark = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < size.width(); ++x) dark += qGray(host.seen.pixel(x, y)) < 128;
    EXPECT_GT(dark, 500) << "the panes are on screen";
    // After the boxes the window is painted again as usual.
    w->RenderClient();
  }
}

}  // namespace
