// Light-scattering data as the user handles them: "load DLS Data" (298) with its file dialog, the
// I(Rh) distribution (503) run by Run (213) and shown in the window, "toggle intensity <-> field
// autocorrelation fct" (898) and "save mean DLS Data in ravlen format" (500).

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "numerics/globals.h"
#include "numerics/nrutil.h"
#include "numerics/random.h"
#include "platform/core/preference_files.h"
#include "platform/core/program_paths.h"
#include "plot/analysis_plots.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "resources/command_ids.h"
#include "scandata/dlsdat_format.h"
#include "scandata/globals.h"
#include "scandata/scan_set.h"
#include "scandata/work_folder.h"
#include "tests/app/dls_decay_set.h"
#include "tests/app/text_boxes.h"
#include "tests/testkit/main_window.h"
#include "tests/testkit/scan_files.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A set of particles of radius rh (m) in water at 20 deg C, seen at 90 deg with 632.8 nm: g(1) =
// exp(-D q^2 tau) with D = k T / (6 pi eta rh), written as g(2)-1 on 80 lags 1e-7..0.1 s.
void WriteParticles(const std::string& path, double rh, double time, double noise = 0) {
  const double D = 1.380649e-23 * 293.15 / (6 * kPi * 1.002e-3 * rh);  // m^2/s
  const double q = 4 * kPi * 1.333 * std::sin(kPi / 4) / 632.8e-9;
  testkit::WriteDlsSet(
      path, 80,
      [&](double tau, int k) {
        const double g1 = std::exp(-D * q * q * tau);
        return g1 * g1 + noise * std::sin(37.0 * k);
      },
      time, "particles");
}

class LightScatteringCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    keep.keep(bAlwaysLoadG2, bInfoWizardMessages, bRegMaxEnt, bRegShowBoth, bMultiThreading, nThreads,
              bFitMAndS, blocalAutoVaryBaseline, bDLSIRh, bContinuousModel, bMCDinS, bDLSData,
              bDlsStokesRadii, bDiscreteSpecies, RELVISCOSITY);
    FreeScanSet();
    FreeFileList();
    w = &program.Start();
    w->SetClientSize(1400, 1000);
    bAlwaysLoadG2 = 0;
    bInfoWizardMessages = 0;
  }
  void TearDown() override {
    program.Stop();
    FreeScanSet();
    FreeFileList();
    bDLSData = 0;
  }
  std::string Folder() const { return data.path().string(); }
  void Load(const std::vector<std::string>& names) {
    program.dialogs.answerFiles(Folder(), names);
    w->SendCommand(CM_LOAD_DLS_DATA);
  }
  static std::string YTitle(const CWINPlot* plot) { return plot ? plot->szYLabel : "(no plot)"; }

  testkit::GlobalsRestorer keep;
  testkit::TestProgram program;
  testkit::TempFolder data;
  TXLAWindow* w = nullptr;
};

// 298 loads the files picked in its dialog; 503 and Run give I(Rh) with its peak at the particles'
// radius, drawn on a logarithmic axis of the radius under the data and residual panes.
TEST_F(LightScatteringCommands, LoadAndRunTheRadiusDistributionInTheWindow) {
  WriteParticles(data.file("b.dlsdat"), 8e-9, 20, 2e-4);
  WriteParticles(data.file("a.dlsdat"), 8e-9, 10, 2e-4);
  Load({"b.dlsdat", "a.dlsdat"});
  ASSERT_EQ(nScans, 2);
  EXPECT_EQ(bDLSData, 1);
  EXPECT_STREQ(ppScanFileName[1], "a.dlsdat");
  EXPECT_EQ(w->Caption(), "LIGHT SCATTERING ANALYSIS -> " + data.file("b.dlsdat") + "...");
  EXPECT_EQ(YTitle(pDataPlot), "g(1) field autocorrelation ");

  w->SendCommand(CM_DLS_I_RH_DISTRIBUTION);
  ASSERT_EQ(bDLSIRh, 1);
  bRegMaxEnt = 0;
  bRegShowBoth = 0;
  pFitParams[1] = 1;
  pFitParams[5] = 100;
  pFitParams[9] = 60;
  pFitParams[2] = 0.68f;
  pFitParams[15] = 0;
  CopyFitVectorToParams();
  program.dialogs.clearAsked();
  w->SendCommand(CM_RUN);
  ASSERT_EQ(bFitAvailable, 1) << (program.dialogs.asked().empty() ? "" : program.dialogs.asked()[0].text);
  ASSERT_NE(pDistributionPlot, nullptr);
  EXPECT_STREQ(pDistributionPlot->szXLabel, "log hydrodynamic radius (m)");
  EXPECT_STREQ(pDistributionPlot->szYLabel, "Scattering Intensity");
  EXPECT_EQ(pDistributionPlot->bDecadeTicksX, 1);
  int top = 1;
  for (int i = 2; i <= nMCDGridPoints; ++i)
    if (pMCDValues[i] > pMCDValues[top]) top = i;
  EXPECT_NEAR(pMCDGrid[top], std::log10(8e-9), 0.1);

  const QImage shot = w->RenderClient();
  ASSERT_EQ(shot.size(), QSize(1400, 1000));
  testkit::SaveImage(shot, "light-scattering-radius-distribution-1400x1000.png");
  // The distribution pane (logical 630..950 of 1000) holds the drawn curve.
  int dark = 0;
  for (int y = 640; y < 940; ++y)
    for (int x = 120; x < 1350; ++x) dark += qGray(shot.pixel(x, y)) < 100;
  EXPECT_GT(dark, 300);
}

// The three panes of a light-scattering analysis on the rendered window at the two common sizes:
// the data pane's x axis carries the lag time's title, whole and clear of every tick label and
// of the residual pane below it; no text of the panes runs into another text, an axis line or a
// tick, nor lies under the background of a pane drawn after it (the distribution peaking at 300
// gives three-digit labels beside its y title; the residual pane is short).
TEST_F(LightScatteringCommands, PaneTextsClearOfEachOtherAndOfTheAxes) {
  using textboxes::Kind;
  WriteParticles(data.file("b.dlsdat"), 8e-9, 20, 2e-4);
  WriteParticles(data.file("a.dlsdat"), 8e-9, 10, 2e-4);
  Load({"b.dlsdat", "a.dlsdat"});
  ASSERT_EQ(nScans, 2);
  w->SendCommand(CM_DLS_I_RH_DISTRIBUTION);
  bRegMaxEnt = 0;
  bRegShowBoth = 0;
  pFitParams[1] = 1;
  pFitParams[5] = 100;
  pFitParams[9] = 60;
  pFitParams[2] = 0.68f;
  pFitParams[15] = 0;
  CopyFitVectorToParams();
  w->SendCommand(CM_RUN);
  ASSERT_EQ(bFitAvailable, 1);
  ASSERT_TRUE(pDataPlot && pResidualPlot && pDistributionPlot);
  float peak = 0;
  for (int i = 1; i <= nMCDGridPoints; ++i) peak = std::max(peak, pMCDValues[i]);
  ASSERT_GT(peak, 0);
  for (int i = 1; i <= nMCDGridPoints; ++i) pMCDValues[i] *= 300 / peak;
  const std::string xTitle = "log10 of the lag time in seconds";
  for (const QSize size : {QSize(1000, 720), QSize(1280, 800)}) {
    SCOPED_TRACE(size.width());
    w->SetClientSize(size.width(), size.height());
    w->Invalidate();
    const QImage shot = w->RenderClient().convertToFormat(QImage::Format_RGB32);
    testkit::SaveImage(shot, "light-scattering-panes-" + std::to_string(size.width()) + "x" +
                                 std::to_string(size.height()) + ".png");
    // In the order the window draws them.
    CWINPlot* panes[] = {pDataPlot, pResidualPlot, pDistributionPlot};
    std::vector<textboxes::Prims> drawn;
    for (CWINPlot* pane : panes) drawn.push_back(textboxes::Recording(*pane));
    const platform::Primitive* title = textboxes::Text(drawn[0], xTitle);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(textboxes::Text(drawn[2], "300"), nullptr);
    for (std::size_t a = 0; a < drawn.size(); ++a)
      for (const auto& t : textboxes::Texts(drawn[a])) {
        EXPECT_GE(t.bounds.left(), -0.5) << t.text;
        EXPECT_LE(t.bounds.right(), platform::kCanvasWidth + 0.5) << t.text;
        EXPECT_GE(t.bounds.top(), -0.5) << t.text;
        EXPECT_LE(t.bounds.bottom(), platform::kCanvasHeight + 0.5) << t.text;
        for (std::size_t b = 0; b < drawn.size(); ++b) {
          for (const auto& p : drawn[b]) {
            if (&p == &t || (p.kind == Kind::Text && a == b && p.bounds == t.bounds && p.text == t.text))
              continue;
            if (p.kind != Kind::Line && p.kind != Kind::Rectangle && p.kind != Kind::Text) continue;
            EXPECT_FALSE(textboxes::Meets(p, t.bounds))
                << "\"" << t.text << "\" of pane " << a << " meets \"" << p.text << "\" of pane " << b
                << " at " << p.points[0].x() << "," << p.points[0].y();
          }
          // A pane drawn later clears its background box first.
          if (b > a) {
            const CWINPlot& later = *panes[b];
            const QRectF box(QPointF(later.nBoxLeft, later.nBoxTop),
                             QPointF(later.nBoxRight, later.nBoxBottom));
            EXPECT_FALSE(box.normalized().intersects(t.bounds)) << "\"" << t.text << "\" under pane " << b;
            for (const QRect& r : later.textBackgrounds)
              EXPECT_FALSE(QRectF(r).intersects(t.bounds))
                  << "\"" << t.text << "\" under a text of pane " << b;
          }
        }
      }
    // The title whole on the screen: its ink reaches from near its box's left to near its right.
    // (the canvas stands in the client area below the report band, as the window maps it)
    const QRectF canvas = w->ClientRectF();
    const double sx = canvas.width() / static_cast<double>(platform::kCanvasWidth),
                 sy = canvas.height() / static_cast<double>(platform::kCanvasHeight);
    const auto px = [&](double x) { return static_cast<int>(canvas.left() + x * sx); };
    const auto py = [&](double y) { return static_cast<int>(canvas.top() + y * sy); };
    const QRect box(QPoint(px(title->bounds.left()), py(title->bounds.top())),
                    QPoint(px(title->bounds.right()), py(title->bounds.bottom())));
    int first = -1, last = -1;
    for (int x = box.left(); x <= box.right(); ++x)
      for (int y = box.top(); y <= box.bottom(); ++y)
        if (shot.valid(x, y) && qGray(shot.pixel(x, y)) < 128) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    ASSERT_GE(first, 0) << "the title is drawn";
    EXPECT_LE(first - box.left(), 0.05 * box.width());
    EXPECT_LE(box.right() - last, 0.05 * box.width());
  }
  w->SetClientSize(1400, 1000);
}

// 898: data set 1 decides the target; a set already in it stays as it is; the panes' titles
// follow.
TEST_F(LightScatteringCommands, ToggleConvertsTheSetsThatDifferFromTheTarget) {
  WriteParticles(data.file("one.dlsdat"), 5e-9, 1);
  WriteParticles(data.file("two.dlsdat"), 5e-9, 2);
  Load({"one.dlsdat", "two.dlsdat"});
  ASSERT_EQ(nScans, 2);
  ConvertToIntensityAutocorrelation(pnScanPoints[2], ppScanSignal[2], &pDLSHeaders[2]);
  const float g1 = ppScanSignal[1][10], g2 = ppScanSignal[2][10];
  ASSERT_NEAR(g2, g1 * g1, 1e-6);

  w->SendCommand(CM_TOGGLE_FIELD_AUTOCORRELATION);
  EXPECT_EQ(pDLSHeaders[1].bFieldACF, 0);
  EXPECT_EQ(pDLSHeaders[2].bFieldACF, 0);
  EXPECT_NEAR(ppScanSignal[1][10], g1 * g1, 1e-6);
  EXPECT_EQ(ppScanSignal[2][10], g2);
  EXPECT_EQ(ppGridSignal[1][10], ppScanSignal[1][10]);
  EXPECT_EQ(YTitle(pDataPlot), "g(2)-1 intensity autocorrelation ");
  EXPECT_EQ(YTitle(pResidualPlot), "g(2)-1 intensity autocorrelation ");

  w->SendCommand(CM_TOGGLE_FIELD_AUTOCORRELATION);
  EXPECT_NEAR(ppScanSignal[1][10], g1, 1e-6);
  EXPECT_NEAR(ppScanSignal[2][10], g1, 1e-6);
  EXPECT_EQ(YTitle(pDataPlot), "g(1) field autocorrelation ");
  EXPECT_TRUE(program.dialogs.asked().size() == 1u);  // only the load's file dialog
}

// Run of a distribution on g(2)-1 data asks first; No ends it.
TEST_F(LightScatteringCommands, RunOnIntensityDataAsksToTransform) {
  bAlwaysLoadG2 = 1;
  WriteParticles(data.file("one.dlsdat"), 5e-9, 1);
  Load({"one.dlsdat"});
  ASSERT_EQ(nScans, 1);
  w->SendCommand(CM_DLS_I_RH_DISTRIBUTION);
  program.dialogs.clearAsked();
  program.dialogs.answerMessage(platform::IDNO);
  w->SendCommand(CM_RUN);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "ERROR");
  EXPECT_EQ(program.dialogs.asked()[0].text,
            "DLS data for this model must be field autocorrelation g(1) - transform?");
  EXPECT_EQ(pDLSHeaders[1].bFieldACF, 0);
  EXPECT_EQ(bFitAvailable, 0);
}

// 226 over a light-scattering set: scan files have no light-scattering header to join it with (the
// kernels read one per set), so the set stays as it was and the user is told once; Run then
// computes on the light-scattering set alone.
TEST_F(LightScatteringCommands, AddMoreFilesKeepsScanFilesOutOfALightScatteringSet) {
  WriteParticles(data.file("one.dlsdat"), 5e-9, 1);
  Load({"one.dlsdat"});
  ASSERT_EQ(nScans, 1);
  testkit::WriteTestScan(data.file("00001.RA1"),
                         testkit::MakeScan('R', 50, 6.0, 0.02, [](double r) { return r > 6.5 ? 1.0 : 0.0; }));
  program.dialogs.clearAsked();
  program.dialogs.answerFiles(Folder(), {"00001.RA1"});
  w->SendCommand(CM_ADD_MORE_FILES);
  EXPECT_EQ(nScans, 1);
  EXPECT_EQ(bDLSData, 1);
  EXPECT_EQ(program.dialogs.countContaining("mixed data types"), 1);
  program.dialogs.permissive([] { return 1u; });  // the model's questions: their defaults
  w->SendCommand(CM_DLS_DISCRETE_STOKES_RADII);
  w->SendCommand(CM_RUN);
  w->RenderClient();
}

// 500 without light-scattering data says so and asks nothing; with data it offers "mean.dlsdat"
// and writes the mean there.
TEST_F(LightScatteringCommands, SaveMeanAsksForTheFileAndWritesTheMean) {
  w->SendCommand(CM_SAVE_MEAN_DLS_DATA);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].kind, testkit::Asked::Kind::Message);
  EXPECT_EQ(program.dialogs.asked()[0].text, "no DLS data loaded");

  WriteParticles(data.file("one.dlsdat"), 5e-9, 1);
  WriteParticles(data.file("two.dlsdat"), 5e-9, 3);
  Load({"one.dlsdat", "two.dlsdat"});
  program.dialogs.clearAsked();
  program.dialogs.answerFiles(Folder(), {"mymean.dlsdat"});
  w->SendCommand(CM_SAVE_MEAN_DLS_DATA);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  const testkit::Asked& asked = program.dialogs.asked()[0];
  EXPECT_TRUE(asked.file.save);
  EXPECT_EQ(asked.file.title, "select filename for new average DLS data set");
  EXPECT_EQ(asked.file.initialName, "mean.dlsdat");
  EXPECT_EQ(asked.file.defaultExt, "dlsdat");
  ASSERT_TRUE(std::filesystem::exists(data.file("mymean.dlsdat")));
  DlsHeader h;
  int n = 0;
  float *x = nullptr, *y = nullptr;
  ASSERT_EQ(ReadDlsdatFile(data.file("mymean.dlsdat").c_str(), &h, &n, &x, &y, 1), 1);
  EXPECT_EQ(n, 80);
  EXPECT_STREQ(h.szDescription, "averaged");
  EXPECT_EQ(h.xTime, 1);
  EXPECT_NEAR(y[10], ppScanSignal[1][10] * ppScanSignal[1][10], 2e-5);
  free_vector(x, 1, n);
  free_vector(y, 1, n);
}

// The discrete Stokes radii (536): a component of the particles' radius fits the data, its
// decay computed from the radius by Stokes-Einstein at the data's temperature and viscosity.
TEST_F(LightScatteringCommands, DiscreteStokesRadiusOfTheParticlesFitsTheirData) {
  WriteParticles(data.file("one.dlsdat"), 12e-9, 1);
  Load({"one.dlsdat"});
  ASSERT_EQ(nScans, 1);
  program.dialogs.answerPrompt("0.01002");
  w->SendCommand(CM_DLS_DISCRETE_STOKES_RADII);
  ASSERT_EQ(bDlsStokesRadii, 1);
  for (int c = 1; c <= nComponents; ++c) pbComponentIncluded[c] = c == 1;
  pFitParams[1] = 12;  // nm
  pFitParams[9] = 1;   // amplitude of g(1)
  pFitParams[15] = 0;  // baseline
  CopyFitVectorToParams();
  program.dialogs.clearAsked();
  w->SendCommand(CM_RUN);
  double worst = 0;
  for (int k = 1; k <= pnScanPoints[1]; ++k)
    worst = std::max(worst, static_cast<double>(std::fabs(ppScanFit[1][k] - ppScanSignal[1][k])));
  EXPECT_LT(worst, 2e-3) << (program.dialogs.asked().empty() ? "" : program.dialogs.asked()[0].text);
  // A radius 20 % off misses the decay by far more.
  pFitParams[1] = 14.4f;
  CopyFitVectorToParams();
  w->SendCommand(CM_RUN);
  worst = 0;
  for (int k = 1; k <= pnScanPoints[1]; ++k)
    worst = std::max(worst, static_cast<double>(std::fabs(ppScanFit[1][k] - ppScanSignal[1][k])));
  EXPECT_GT(worst, 0.03);
}

// Sets loaded from a folder the program cannot write (an instrument share): the save dialogs of
// Save Fit Data and of the mean never propose it (the mean's, which starts from the data folder,
// proposes the program's temp folder), and the user who picks
// the share all the same hears of it once, naming the folder, before any question about noise;
// nothing lands there.  Root ignores permission bits: then the folder's write probe refuses it.
TEST_F(LightScatteringCommands, SavesIntoAReadOnlyFolderAreNotProposedAndAreRefusedOnce) {
  WriteParticles(data.file("a.dlsdat"), 5e-9, 1);
  WriteParticles(data.file("b.dlsdat"), 5e-9, 2);
  namespace fs = std::filesystem;
  fs::permissions(data.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const std::string share = Folder() + "/";
  struct Restore {
    fs::path folder;
    ~Restore() {
      SetFolderWriteProbe(nullptr);
      fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    }
  } restore{data.path()};
  if (::access(data.path().c_str(), W_OK) == 0)
    SetFolderWriteProbe([share](const std::string& f) { return f != share; });
  const auto names = [&] {
    std::vector<std::string> all;
    for (const auto& e : fs::directory_iterator(data.path())) all.push_back(e.path().filename().string());
    std::sort(all.begin(), all.end());
    return all;
  };
  Load({"a.dlsdat", "b.dlsdat"});
  ASSERT_EQ(nScans, 2);
  EXPECT_EQ(program.dialogs.countContaining("cannot be written to"), 1);
  for (int i = 1; i <= nScans; ++i)
    for (int k = 1; k <= pnScanPoints[i]; ++k) ppScanFit[i][k] = ppScanSignal[i][k];
  const std::string temp = szTempFolder.substr(0, szTempFolder.size() - 1);

  program.dialogs.clear();
  program.dialogs.answerFiles(Folder(), {"f0000x.rxx"});
  w->SendCommand(CM_SAVE_FIT_DATA);
  ASSERT_EQ(program.dialogs.asked().size(), 2u);
  EXPECT_NE(program.dialogs.asked()[0].file.initialFolder, share);
  EXPECT_EQ(program.dialogs.asked()[1].text, "the folder " + share + " cannot be written to\nfit not saved");

  program.dialogs.clear();
  program.dialogs.answerFileCancel();
  w->SendCommand(CM_SAVE_MEAN_DLS_DATA);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].file.initialFolder.rfind(temp, 0), 0u)
      << program.dialogs.asked()[0].file.initialFolder;
  EXPECT_EQ(names(), (std::vector<std::string>{"a.dlsdat", "b.dlsdat"}));
}

// 203 with light-scattering data: each set's fit as a ".dlsdat" file of g(2)-1 named by the marker
// rule ("f" for the first letter), after "add noise?".  A fit held as g(1) is squared; one held as
// g(2)-1 is written as it is.  Noise on g(2)-1 has the standard deviation asked for.
TEST_F(LightScatteringCommands, SaveFitDataWritesEachFittedFunction) {
  WriteParticles(data.file("one.dlsdat"), 5e-9, 1);
  const std::string original = testkit::ReadFile(data.file("one.dlsdat"));
  auto readValues = [](const std::string& path, DlsHeader* h) {
    int n = 0;
    float *x = nullptr, *y = nullptr;
    std::vector<float> v;
    if (ReadDlsdatFile(path.c_str(), h, &n, &x, &y, 1) != 1) return v;
    v.assign(y + 1, y + n + 1);
    free_vector(x, 1, n);
    free_vector(y, 1, n);
    return v;
  };
  DlsHeader truth;
  const std::vector<float> g2 = readValues(data.file("one.dlsdat"), &truth);
  ASSERT_EQ(g2.size(), 80u);
  keep.keep(FitLeftLim, FitRightLim);
  for (std::uint8_t keepG2 : {0, 1}) {
    SCOPED_TRACE(keepG2 ? "held as g(2)-1" : "held as g(1)");
    bAlwaysLoadG2 = keepG2;
    FitLeftLim = FitRightLim = 0;  // the whole range of the set
    Load({"one.dlsdat"});
    ASSERT_EQ(nScans, 1);
    // The fit equals the data, in the form they are held in.
    for (int k = 1; k <= pnScanPoints[1]; ++k) ppScanFit[1][k] = ppScanSignal[1][k];
    program.dialogs.clearAsked();
    program.dialogs.answerFiles(Folder(), {"f0000x.rxx"});
    program.dialogs.answerMessage(platform::IDNO);
    w->SendCommand(CM_SAVE_FIT_DATA);
    ASSERT_EQ(program.dialogs.asked().size(), 2u);
    EXPECT_EQ(program.dialogs.asked()[1].caption, "SAVE DLS DATA");
    EXPECT_EQ(program.dialogs.asked()[1].text, "add noise?");
    DlsHeader h;
    const std::vector<float> saved = readValues(data.file("fne.dlsdat"), &h);
    ASSERT_EQ(saved.size(), g2.size());
    for (std::size_t k = 0; k < g2.size(); ++k) EXPECT_NEAR(saved[k], g2[k], 2e-5) << k;
    EXPECT_STREQ(h.szDescription, "fitted to one.dlsdat");
    EXPECT_EQ(h.xTime, truth.xTime);
    EXPECT_EQ(h.xAngle, truth.xAngle);
    std::filesystem::remove(data.file("fne.dlsdat"));
  }
  EXPECT_EQ(testkit::ReadFile(data.file("one.dlsdat")), original);

  // Noise of 0.01 on g(2)-1 (a seeded generator): the rms deviation of 80 points lies within 25 %
  // of it (chi-square of 80 degrees of freedom: 2.7 of its standard deviations).
  SeedGasdev(4711);
  bAlwaysLoadG2 = 0;
  FitLeftLim = FitRightLim = 0;
  Load({"one.dlsdat"});
  for (int k = 1; k <= pnScanPoints[1]; ++k) ppScanFit[1][k] = ppScanSignal[1][k];
  program.dialogs.answerFiles(Folder(), {"f0000x.rxx"});
  program.dialogs.answerMessage(platform::IDYES);
  program.dialogs.answerMessage(platform::IDNO);
  program.dialogs.answerPrompt("0.01");
  program.dialogs.clearAsked();
  w->SendCommand(CM_SAVE_FIT_DATA);
  // (A fifth box may say that the noise took a value near 1 above it.)
  ASSERT_GE(program.dialogs.asked().size(), 4u);
  EXPECT_EQ(program.dialogs.asked()[2].text, "add noise to field autocorrelation?");
  EXPECT_EQ(program.dialogs.asked()[3].prompt.prompt, "level of noise in intensity autocorrelation:");
  DlsHeader h;
  const std::vector<float> noisy = readValues(data.file("fne.dlsdat"), &h);
  ASSERT_EQ(noisy.size(), g2.size());
  double sum2 = 0;
  for (std::size_t k = 0; k < g2.size(); ++k) sum2 += (noisy[k] - g2[k]) * (noisy[k] - g2[k]);
  const double rms = std::sqrt(sum2 / g2.size());
  EXPECT_GT(rms, 0.0075);
  EXPECT_LT(rms, 0.0125);
}

}  // namespace
