// Synthetic data of the current model: scan times, grid, files, noise and the physics of a
// single species, the continuous models simulated from a distribution file, the series mode,
// the zone question and the initial-data scan, and the refusals that leave the loaded set alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "distrib/conti_run.h"
#include "distrib/continuous_model_mapping.h"
#include "distrib/distribution_display.h"
#include "distrib/globals.h"
#include "distrib/synthetic_data.h"
#include "distrib/synthetic_distribution.h"
#include "fit/engine_entries.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "fit/nonlinear_detection.h"
#include "fit/rmsd.h"
#include "lamm/globals.h"
#include "lamm/lamm_options_table.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "numerics/nrutil.h"
#include "numerics/random.h"
#include "platform/core/computation_state.h"
#include "platform/core/debug_log.h"
#include "platform/core/preference_files.h"
#include "platform/core/program_paths.h"
#include "platform/core/status_text.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_loading.h"
#include "scandata/scan_set_view.h"
#include "scandata/scanfile_format.h"
#include "tests/distrib/conti_run_fixture.h"
#include "tests/distrib/distrib_fixture.h"
#include "tests/fit/model_state.h"
#include "tests/testkit/core.h"
#include "tests/testkit/text.h"

namespace fs = std::filesystem;

namespace {

using distribtest::DistribTest;

constexpr double kOmega2At50k = 50000.0 * 50000.0 * 39.47841760435743 / 3600;

bool Included(int c) { return pbComponentIncluded && c >= 1 && c <= nComponents && pbComponentIncluded[c]; }

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

int LogCount(const std::string& text) {
  const std::string log = ReadText(DebugLogPath());
  int n = 0;
  for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

class SyntheticGenerator : public DistribTest {
 protected:
  void SetUp() override {
    DistribTest::SetUp();
    fittest::ResetModelState();
    bContinuousModel = 0;
    bMCDinS = 0;
    SetContinuousModelMapping({ContinuousModelActive, MapContinuousModel});
    DistributionDisplay display;
    display.make = [this] { ++displayMakes; };
    display.redraw = [this] { ++displayRedraws; };
    SetDistributionDisplay(std::move(display));
    ScanLoadHooks hooks;
    hooks.makeResidualHistogramCurves = [this] { ++histogramMakes; };
    hooks.makeDataPlots = [this] { ++plotMakes; };
    hooks.redrawDataPlot = [this] { ++plotRedraws; };
    hooks.requestRepaint = [this] { ++repaints; };
    previousHooks = SetScanLoadHooks(std::move(hooks));
    previousStatus = platform::SetStatusTextDisplay([this](int x, int y, const std::string& text) {
      texts.push_back({x, y, text});
    });
    pfnComponentIncluded = Included;
    pfnFreeNonlinearDetectionArrays = FreeNonlinearDetectionArrays;
    pfnReapplyNonlinearDetection = [](int rebuild) {
      ReapplyNonlinearDetection(LoadedScans(), rebuild != 0);
    };
    nLammThreads = 2;
    nThreads = 2;
    bMultiThreading = 1;
    bRampOmega = 1;
    bTimesFromW2t = 0;
    bGeneratingSeries = 0;
    bFitMAndS = 0;
    szTempFolder = temp.str();
    Meniscus = 6.0f;
    Bottom = 7.2f;
    FitLeftLim = FitRightLim = 0;
    for (int c = 1; c <= 4; ++c) pbComponentIncluded[c] = 0;
    pbComponentIncluded[1] = 1;
    pS[1] = 4;
    pMorD[1] = 6;  // D in 1e-7 cm^2/s
    pConc[1] = 0.5f;
    xBaseline = 0;
    CopyParamsToFitVector();
  }
  void TearDown() override {
    platform::SetStatusTextDisplay(std::move(previousStatus));
    SetScanLoadHooks(std::move(previousHooks));
    SetDistributionDisplay({});
    SetContinuousModelMapping({});
    FreeNonlinearDetectionArrays();
    FreeLammArrays();
    FreeInitialDataForTest();
    bGeneratingSeries = 0;
    bComputing = 0;
    bZoneCentrifugation = 0;
    bZoneComplement = 0;
    bMonomerDimer = 0;
    xAssocLoadingConc = 0;
    bRampOmega = 1;
    bTimesFromW2t = 0;
    bDiagnosticsOutput = 0;
    bRemoveSpikes = 1;
    fittest::ResetModelState();
    DistribTest::TearDown();
  }
  static void FreeInitialDataForTest() {
    if (nInitScanPoints == 0) return;
    for (float** a : {&pInitScanRadius, &pInitScanSignal, &pInitScanStdDev})
      if (*a) free_vector(*a, 1, nInitScanPoints);
    pInitScanRadius = pInitScanSignal = pInitScanStdDev = nullptr;
    nInitScanPoints = 0;
  }

  SyntheticDataRequest Request(float dr, int scans, float noise, float acceleration = -1, float first = 0) {
    SyntheticDataRequest q;
    q.dr = dr;
    q.rpm = 50000;
    q.acceleration = acceleration;
    q.noise = noise;
    q.interval = 300;
    q.startTime = first;
    q.nScans = scans;
    q.path = out.file("chosen.ra0");
    return q;
  }
  // The texts shown at (10, 50) that begin with "mean dev".
  std::vector<std::string> MeanDevTexts() const {
    std::vector<std::string> found;
    for (const auto& t : texts)
      if (t.text.rfind("mean dev = ", 0) == 0) {
        EXPECT_EQ(t.x, 10);
        EXPECT_EQ(t.y, 50);
        found.push_back(t.text);
      }
    return found;
  }
  // Selects a c(s) grid through the fit vector (f/f0 1.2, water at 20 C) for the analysis.
  void SetCsGrid(float smin, float smax, int n, float P) {
    bContinuousModel = 1;
    bMCDinS = 1;
    pFitParams[1] = smin;
    pFitParams[5] = smax;
    pFitParams[9] = static_cast<float>(n);
    pFitParams[2] = P;
    pFitParams[11] = 1.2f;
    pFitParams[3] = 0.73f;
    pFitParams[4] = 0;
    pFitParams[7] = 1.0f;
    pFitParams[12] = 0.01002f;
    pFitParams[13] = Meniscus;
    pFitParams[14] = Bottom;
    pFitParams[15] = 0;
    pbFitParams[3] = pbFitParams[4] = 0;
    CopyFitVectorToParams();
  }
  // A c(s) request of the two Gaussians below over gridPoints values of s: a set made first to
  // analyse, the distribution file written and the answer "normalized" queued.  False when the
  // first set could not be made.
  bool TwoGaussiansAsked(int gridPoints) {
    if (GenerateSyntheticData(Request(0.01f, 3, 0)) != kSyntheticDone) return false;
    SetCsGrid(0, 10, gridPoints, 0.68f);
    WriteTwoGaussians();
    host.clear();
    host.answerMessage(platform::IDYES);  // normalized
    return true;
  }
  // Two Gaussians of s (S) at 3 and 7 S, sigma 0.3 S, areas 0.3 and 0.6, every 0.05 S from 1.5 to
  // 8.5 S, as densities: the rows of "distrib.dat" in the temp folder.
  SyntheticDistribution WriteTwoGaussians() {
    SyntheticDistribution d;
    std::ofstream file(szTempFolder + "distrib.dat");
    for (int k = 0; k <= 140; ++k) {
      const double s = 1.5 + 0.05 * k;
      auto g = [s](double mu, double area) {
        return area / (0.3 * std::sqrt(2 * M_PI)) * std::exp(-0.5 * std::pow((s - mu) / 0.3, 2));
      };
      const double c = g(3, 0.3) + g(7, 0.6);
      char line[80];
      std::snprintf(line, sizeof line, "%.4f\t%.8e\n", s, c);
      file << line;
      d.x.push_back(s);
      d.c.push_back(c);
    }
    return d;
  }

  struct Text {
    int x, y;
    std::string text;
  };
  testkit::TempFolder temp;
  testkit::TempFolder out;
  std::vector<Text> texts;
  int displayMakes = 0, displayRedraws = 0, histogramMakes = 0, plotMakes = 0, plotRedraws = 0, repaints = 0;
  ScanLoadHooks previousHooks;
  platform::StatusTextDisplay previousStatus;
};

// The scan times of the schedule (omega^2 = rpm^2 4 pi^2 / 3600): without acceleration scan i is at
// i * interval (first time 0) or first + (i - 1) interval; a linear ramp of 200 rpm/s to 50 000
// rpm takes T = 250 s, which the scans add, and its omega^2 t is the integral of omega^2 over the
// ramp, omega^2 T / 3.  The header keeps the ramp only when there is one.
TEST_F(SyntheticGenerator, ScanTimesFollowTheScheduleAndTheRamp) {
  struct Case {
    float acceleration, first;
    double t1, t50, w2t1, rate, rampTime;
  };
  const Case cases[] = {
      {-1, 0, 300, 15000, 300 * kOmega2At50k, 0, 0},
      {200, 0, 550, 15250, 300 * kOmega2At50k + 250 * kOmega2At50k / 3, 200, 250},
      {-1, 600, 600, 600 + 49 * 300, 600 * kOmega2At50k, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "acceleration " << c.acceleration << ", first " << c.first);
    ASSERT_EQ(GenerateSyntheticData(Request(0.02f, 50, 0, c.acceleration, c.first)), kSyntheticDone);
    ASSERT_EQ(nScans, 50);
    const ScanHeader& h1 = pScanHeaders[pnScanOrder[1]];
    const ScanHeader& h50 = pScanHeaders[pnScanOrder[50]];
    EXPECT_DOUBLE_EQ(h1.dTime, c.t1);
    EXPECT_DOUBLE_EQ(h50.dTime, c.t50);
    EXPECT_NEAR(h1.dW2t, c.w2t1, 1e-9 * c.w2t1);
    for (int k = 2; k <= 50; ++k)
      EXPECT_DOUBLE_EQ(pScanHeaders[pnScanOrder[k]].dTime - pScanHeaders[pnScanOrder[k - 1]].dTime, 300);
    EXPECT_EQ(h1.dAccelRate, c.rate);
    EXPECT_EQ(h1.dAccelTime, c.rampTime);
  }
  // The case the user is shown: 1.05093e10 rad^2/s for the first scan of the ramp.
  EXPECT_NEAR(300 * kOmega2At50k + 250 * kOmega2At50k / 3, 1.05093e10, 1e5);
}

// With "times from omega^2 t" a ramp switches that option off for the simulation only: the loaded
// scans then take the equivalent times omega^2 t / omega^2 (scan 1: 300 + 250 / 3 s), the files
// keep the scheduled ones (550 s), and the option and the ramp switch are as they were.
TEST_F(SyntheticGenerator, TimesFromOmega2tAreTheEquivalentTimesWhileTheFilesKeepTheSchedule) {
  bTimesFromW2t = 1;
  bRampOmega = 0;
  ASSERT_EQ(GenerateSyntheticData(Request(0.02f, 3, 0, 200)), kSyntheticDone);
  EXPECT_EQ(bTimesFromW2t, 1);
  EXPECT_EQ(bRampOmega, 0);
  const ScanHeader& h1 = pScanHeaders[pnScanOrder[1]];
  EXPECT_NEAR(h1.dTime, 300 + 250.0 / 3, 1e-6);
  EXPECT_EQ(h1.dRecordedTime, 550);
  const std::vector<std::string> lines = testkit::SplitLines(ReadText(out.file("00001.ra0")), "\r\n");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1].rfind("R 1 20.0 50000 550 ", 0), 0u) << lines[1];
}

// The generator simulates what the request asks for, whatever the stored options say: the rotor's
// acceleration exactly when the request has one, and a continuous model by the Run in its
// synthetic mode.  The same request gives the same data under every stored state, and leaves that
// state as it was.  The independent truth for the ramp: a single species' boundary has its second
// moment at m e^(s omega^2 t) for the header's omega^2 t, which holds the ramp's omega^2 T / 3
// (a ramp not simulated would put it 0.01 cm further out at 200 rpm/s).
TEST_F(SyntheticGenerator, TheDataFollowTheRequestWhateverTheStoredOptionsAndLeaveThemAsTheyWere) {
  struct Stored {
    std::uint8_t ramp, timesFromW2t, synthetic;
  };
  const Stored states[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
  for (const bool continuous : {false, true}) {
    for (const float acceleration : {-1.0f, 200.0f}) {
      std::vector<std::vector<float>> first;
      for (const Stored& st : states) {
        if (continuous && st.ramp == st.timesFromW2t) continue;  // two states suffice for the slow case
        SCOPED_TRACE(testing::Message()
                     << (continuous ? "c(s)" : "discrete") << ", acceleration " << acceleration
                     << ", stored ramp " << int{st.ramp} << " times from w2t " << int{st.timesFromW2t}
                     << " synthetic " << int{st.synthetic});
        bContinuousModel = 0;
        if (continuous) {
          ASSERT_TRUE(TwoGaussiansAsked(100));
        }
        bRampOmega = st.ramp;
        bTimesFromW2t = st.timesFromW2t;
        bSyntheticDistribution = st.synthetic;
        ASSERT_EQ(GenerateSyntheticData(Request(continuous ? 0.01f : 0.002f, 3, 0, acceleration)),
                  kSyntheticDone);
        EXPECT_EQ(bRampOmega, st.ramp);
        EXPECT_EQ(bTimesFromW2t, st.timesFromW2t);
        EXPECT_EQ(bSyntheticDistribution, st.synthetic);
        EXPECT_EQ(bAbsorbanceData, 1) << "the new set is absorbance data";
        std::vector<std::vector<float>> signals;
        for (int i = 1; i <= nScans; ++i)
          signals.emplace_back(ppScanSignal[i] + 1, ppScanSignal[i] + pnScanPoints[i] + 1);
        if (first.empty())
          first = signals;
        else
          EXPECT_EQ(signals, first) << "the same data under another stored state";
        if (continuous) continue;
        const double s = 4e-13;
        for (int i = 1; i <= nScans; ++i) {
          const int n = pnScanPoints[i];
          const float* r = ppScanRadius[i];
          const float* c = ppScanSignal[i];
          int p = 1;  // the plateau at 7.0 cm
          while (p < n && r[p] < 7.0f) ++p;
          double integral = 0;
          for (int k = 1; k < p; ++k)
            integral += 0.5 * (r[k + 1] - r[k]) * (c[k] * r[k] + c[k + 1] * r[k + 1]);
          const double rw = std::sqrt(r[p] * r[p] - 2 * integral / c[p]);
          EXPECT_NEAR(rw, 6.0 * std::exp(s * pScanHeaders[i].dW2t), 0.002) << "scan " << i;
        }
      }
    }
  }
}

// The scans made are absorbance data: a discrete model's simulation shows the scanner's time and
// radial resolution when they are asked for, while the kernels of a distribution leave them out
// (its data are the same with them asked for or not), whatever data the stored state held.
TEST_F(SyntheticGenerator, OnlyTheDiscreteModelsDataShowTheOpticsResolution) {
  testkit::GlobalsRestorer keep;
  keep.keep(bSimulateTimeResolution, bSimulateRadialResolution, xScannerSpeed, xRadialConvolutionRange);
  const auto generate = [&](bool continuous, bool optics) {
    bContinuousModel = 0;
    if (continuous) {
      EXPECT_TRUE(TwoGaussiansAsked(60));
    }
    bAbsorbanceData = 0;
    bInterferenceData = 1;  // what the set generated over held
    bSimulateTimeResolution = bSimulateRadialResolution = optics ? 1 : 0;
    xScannerSpeed = 2.43f;
    xRadialConvolutionRange = 0.02f;
    EXPECT_EQ(GenerateSyntheticData(Request(0.005f, 3, 0)), kSyntheticDone);
    EXPECT_EQ(bAbsorbanceData, 1);
    std::vector<std::vector<float>> signals;
    for (int i = 1; i <= nScans; ++i)
      signals.emplace_back(ppScanSignal[i] + 1, ppScanSignal[i] + pnScanPoints[i] + 1);
    return signals;
  };
  for (const bool continuous : {false, true}) {
    SCOPED_TRACE(continuous ? "c(s)" : "discrete");
    const auto plain = generate(continuous, false);
    const auto resolved = generate(continuous, true);
    ASSERT_EQ(plain.size(), 3u);
    if (continuous)
      EXPECT_EQ(resolved, plain);
    else
      EXPECT_NE(resolved, plain);
  }
}

// The single-precision stepping from 6.0 to 7.2 cm reaches 7.2 with dr = 0.001 (1201 points) but
// passes it before the 121st step with dr = 0.01 (120 points); the radii are 6.0 + (k - 1) dr.
TEST_F(SyntheticGenerator, GridPointCountFollowsTheSinglePrecisionStepping) {
  struct Case {
    float dr;
    int n;
    double last;
  };
  for (const Case& c : {Case{0.001f, 1201, 7.2}, Case{0.01f, 120, 7.19}}) {
    ASSERT_EQ(GenerateSyntheticData(Request(c.dr, 2, 0)), kSyntheticDone);
    for (int i = 1; i <= nScans; ++i) {
      ASSERT_EQ(pnScanPoints[i], c.n) << c.dr;
      EXPECT_FLOAT_EQ(ppScanRadius[i][1], 6.0f);
      EXPECT_NEAR(ppScanRadius[i][c.n], c.last, 1e-5);
      for (int k = 1; k <= c.n; ++k)
        ASSERT_EQ(ppScanRadius[i][k], 6.0f + static_cast<float>(k - 1) * c.dr) << "point " << k;
    }
    EXPECT_EQ(nInitScanPoints, c.n);
  }
}

// The scans are at 20 C: RT is R (8.31451e7 erg/(mol K)) times 293.15 K rounded once to float,
// the value the loaders give the same files read back.  A gas constant rounded to float first
// (83145104) lands one unit in the last place higher and sets the fit of the generated set apart
// from the fit of its files.
TEST_F(SyntheticGenerator, RTIsTheLoadersRTForTheScansTemperature) {
  RT = 0;
  ASSERT_EQ(GenerateSyntheticData(Request(0.02f, 2, 0)), kSyntheticDone);
  EXPECT_EQ(RT, static_cast<float>(8.31451e7 * 293.15));
}

// A ramp, noise 0.01 OD over 50 scans of 1201 points: the files read back by the loader's reader
// carry the radii, the signals to their printed digits and the times; the comment is time-stamped;
// the realised noise is shown as "mean dev" and matches its sigma within its sampling error.
TEST_F(SyntheticGenerator, FilesReadBackAndTheNoiseHasItsSigma) {
  SeedGasdev(50);
  ASSERT_EQ(GenerateSyntheticData(Request(0.001f, 50, 0.01f, 200)), kSyntheticDone);
  ASSERT_EQ(nScans, 50);
  EXPECT_FLOAT_EQ(xTemperatureK, 293.15f);
  EXPECT_STREQ(szDataDir, (out.str()).c_str() + std::string(szDataDrive).size());
  for (int i = 1; i <= 50; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%05d.ra0", i);
    ASSERT_TRUE(fs::exists(out.path() / name)) << name;
  }
  EXPECT_FALSE(fs::exists(out.path() / "00051.ra0"));
  const std::vector<std::string> lines = testkit::SplitLines(ReadText(out.file("00001.ra0")), "\r\n");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "[T OK]synthetic");
  EXPECT_EQ(lines[1], "R 1 20.0 50000 550 1.0509e+10 100 1");

  // Residual = signal - fit, and its statistics: 60 050 deviates, the sample mean within 4 standard
  // errors (4 * 0.01 / sqrt(60050) = 1.6e-4) of 0, the sample sigma within 2 %.
  double sum = 0, sum2 = 0;
  long count = 0;
  for (int i = 1; i <= 50; ++i)
    for (int k = 1; k <= pnScanPoints[i]; ++k) {
      // signal = fit + residual in single precision: the difference is the residual to its rounding.
      ASSERT_NEAR(ppScanResidual[i][k], ppScanSignal[i][k] - ppScanFit[i][k],
                  1.2e-7 * std::fabs(ppScanSignal[i][k]));
      sum += ppScanResidual[i][k];
      sum2 += static_cast<double>(ppScanResidual[i][k]) * ppScanResidual[i][k];
      ++count;
    }
  EXPECT_EQ(count, 50 * 1201);
  EXPECT_NEAR(sum / count, 0, 1.6e-4);
  EXPECT_NEAR(std::sqrt(sum2 / count), 0.01, 2e-4);
  const std::vector<std::string> shown = MeanDevTexts();
  ASSERT_EQ(shown.size(), 1u);
  float meanDev = 0;
  ASSERT_EQ(std::sscanf(shown[0].c_str(), "mean dev = %f", &meanDev), 1);
  EXPECT_NEAR(meanDev, 0.01, 2e-4);
  EXPECT_EQ(shown[0].substr(shown[0].size() - 2), "  ");

  // The reader's spike removal would take the steep rows of the back-diffusion at the bottom.
  bRemoveSpikes = 0;
  for (int i : {1, 17, 50}) {
    const std::string path = out.file(ppScanFileName[i]);
    ScanHeader h;
    int n = 0;
    float *r = nullptr, *y = nullptr, *third = nullptr;
    ASSERT_EQ(ReadForeignScanFile(path.c_str(), &h, &n, &r, &y, &third), 1) << path;
    ASSERT_EQ(n, pnScanPoints[i]);
    for (int k = 1; k <= n; ++k) {
      EXPECT_NEAR(r[k], ppScanRadius[i][k], 5e-5) << path << " point " << k;
      EXPECT_NEAR(y[k], ppScanSignal[i][k], 6e-6 * std::fabs(ppScanSignal[i][k]) + 1e-30)
          << path << " point " << k;
    }
    EXPECT_EQ(h.dRecordedTime, static_cast<double>(static_cast<long>(pScanHeaders[i].dRecordedTime)));
    EXPECT_NEAR(h.dW2t, pScanHeaders[i].dW2t, 1e-4 * pScanHeaders[i].dW2t);
    EXPECT_EQ(h.cType, 'R');
    EXPECT_EQ(h.fRpm, 50000);
    free_vector(r, 1, n);
    free_vector(y, 1, n);
    if (third) free_vector(third, 1, n);
  }
  // The loaded set is data without a fit, the panes made anew, the fit limits inside the cell.
  EXPECT_EQ(bFitAvailable, 0);
  EXPECT_EQ(plotMakes, 1);
  EXPECT_EQ(plotRedraws, 1);
  EXPECT_EQ(repaints, 1);
  EXPECT_FLOAT_EQ(FitLeftLim, 6.01f);
  EXPECT_FLOAT_EQ(FitRightLim, 7.19f);
  EXPECT_EQ(bConstantInitialDistribution, 1);
  EXPECT_EQ(bExperimentalInitialDistribution, 0);
  EXPECT_EQ(bRampOmega, 1);
}

// The same seed gives the same files bit for bit; noise 0 leaves signal = fit bit for bit and
// shows no text; a negative sigma draws deviates of the same magnitude and shows no text either.
TEST_F(SyntheticGenerator, SeedsNoiseSignAndNoNoise) {
  testkit::TempFolder again;
  SeedGasdev(7);
  ASSERT_EQ(GenerateSyntheticData(Request(0.005f, 4, 0.01f)), kSyntheticDone);
  SyntheticDataRequest q = Request(0.005f, 4, 0.01f);
  q.path = again.file("x.ra0");
  SeedGasdev(7);
  ASSERT_EQ(GenerateSyntheticData(q), kSyntheticDone);
  for (const char* name : {"00001.ra0", "00004.ra0"})
    EXPECT_EQ(ReadText(out.file(name)), ReadText(again.file(name))) << name;
  texts.clear();

  ASSERT_EQ(GenerateSyntheticData(Request(0.005f, 4, 0)), kSyntheticDone);
  for (int i = 1; i <= nScans; ++i)
    for (int k = 1; k <= pnScanPoints[i]; ++k) {
      ASSERT_EQ(ppScanSignal[i][k], ppScanFit[i][k]);
      ASSERT_EQ(ppScanResidual[i][k], 0.0f);
    }
  EXPECT_TRUE(MeanDevTexts().empty());

  SeedGasdev(3);
  ASSERT_EQ(GenerateSyntheticData(Request(0.001f, 20, -0.01f)), kSyntheticDone);
  double sum2 = 0;
  long count = 0;
  for (int i = 1; i <= nScans; ++i)
    for (int k = 1; k <= pnScanPoints[i]; ++k, ++count)
      sum2 += std::pow(ppScanSignal[i][k] - ppScanFit[i][k], 2);
  // 24 020 deviates: the sample sigma within 2 % (its relative standard error is 0.46 %).
  EXPECT_NEAR(std::sqrt(sum2 / count), 0.01, 2e-4);
  EXPECT_TRUE(MeanDevTexts().empty());
}

// One species of 4 S, D 6e-7 cm^2/s, 0.5 OD at 50 000 rpm without noise: the plateau of every scan
// whose boundary is well inside the cell is 0.5 e^(-2 s omega^2 t) (radial dilution), and the
// boundary's second-moment radius, r_w^2 = r_p^2 - (2 / c_p) int_m^r_p c r dr, is m e^(s omega^2 t).
TEST_F(SyntheticGenerator, ASingleSpeciesHasItsPlateauAndSecondMoment) {
  ASSERT_EQ(GenerateSyntheticData(Request(0.001f, 20, 0)), kSyntheticDone);
  const double s = 4e-13;
  for (int pos = 1; pos <= nScans; ++pos) {
    const int i = pnScanOrder[pos];
    const double w2t = pScanHeaders[i].dW2t;
    const int n = pnScanPoints[i];
    const float* r = ppScanRadius[i];
    const float* c = ppScanSignal[i];
    int p = 1;  // the plateau point at 7.0 cm, far from boundary and bottom
    while (p < n && r[p] < 7.0f) ++p;
    const double plateau = 0.5 * std::exp(-2 * s * w2t);
    EXPECT_NEAR(c[p], plateau, 0.002 * plateau) << "t = " << pScanHeaders[i].dTime;
    double integral = 0;
    for (int k = 1; k < p; ++k) integral += 0.5 * (r[k + 1] - r[k]) * (c[k] * r[k] + c[k + 1] * r[k + 1]);
    const double rw = std::sqrt(r[p] * r[p] - 2 * integral / c[p]);
    EXPECT_NEAR(rw, 6.0 * std::exp(s * w2t), 0.002) << "t = " << pScanHeaders[i].dTime;
  }
}

// Generate Series: the fit limits stay, nothing is repainted or written in the window, and every
// call makes its own scan set.
TEST_F(SyntheticGenerator, SeriesLeavesLimitsAndWindowAndBuildsANewSetEachCall) {
  bGeneratingSeries = 1;
  FitLeftLim = 6.2f;
  FitRightLim = 7.1f;
  SeedGasdev(1);
  ASSERT_EQ(GenerateSyntheticData(Request(0.01f, 3, 0.01f)), kSyntheticDone);
  EXPECT_EQ(nScans, 3);
  float* firstRadii = ppScanRadius[1];
  ASSERT_EQ(GenerateSyntheticData(Request(0.005f, 5, 0.01f)), kSyntheticDone);
  EXPECT_EQ(nScans, 5);
  EXPECT_EQ(pnScanPoints[1], 240);
  EXPECT_NE(ppScanRadius[1], nullptr);
  (void)firstRadii;
  EXPECT_FLOAT_EQ(FitLeftLim, 6.2f);
  EXPECT_FLOAT_EQ(FitRightLim, 7.1f);
  EXPECT_EQ(repaints, 0);
  EXPECT_TRUE(texts.empty());
  EXPECT_EQ(plotMakes, 2);  // the panes are made for the new data all the same
}

// Zone centrifugation asks whether the band is inverted (empty caption) and takes the answer;
// any other model clears the inverted band.
TEST_F(SyntheticGenerator, ZoneCentrifugationAsksForTheInvertedBand) {
  bZoneCentrifugation = 1;
  xZoneParam = 0.02f;
  for (int answer : {platform::IDYES, platform::IDNO}) {
    host.clear();
    host.answerMessage(answer);
    ASSERT_EQ(GenerateSyntheticData(Request(0.01f, 2, 0)), kSyntheticDone);
    ASSERT_EQ(host.countContaining("invert band initial distribution?"), 1);
    for (const testkit::Asked& a : host.asked())
      if (a.text == "invert band initial distribution?") {
        EXPECT_EQ(a.caption, "");
      }
    EXPECT_EQ(bZoneComplement, answer == platform::IDYES ? 1 : 0);
  }
  bZoneCentrifugation = 0;
  bZoneComplement = 1;
  host.clear();
  ASSERT_EQ(GenerateSyntheticData(Request(0.01f, 2, 0)), kSyntheticDone);
  EXPECT_EQ(host.countContaining("invert band"), 0);
  EXPECT_EQ(bZoneComplement, 0);
}

// The initial-data scan holds the loading of the first included component on the grid, or the
// total loading of a self-association model.
TEST_F(SyntheticGenerator, InitialDataScanHoldsTheFirstIncludedLoading) {
  pbComponentIncluded[1] = 0;
  pbComponentIncluded[2] = 1;
  pS[2] = 4;
  pMorD[2] = 6;
  pConc[2] = 0.3f;
  pbComponentIncluded[3] = 1;
  pS[3] = 2;
  pMorD[3] = 6;
  pConc[3] = 0.9f;
  CopyParamsToFitVector();
  ASSERT_EQ(GenerateSyntheticData(Request(0.01f, 2, 0)), kSyntheticDone);
  ASSERT_EQ(nInitScanPoints, 120);
  for (int k = 1; k <= nInitScanPoints; ++k) {
    EXPECT_EQ(pInitScanSignal[k], 0.3f);
    EXPECT_EQ(pInitScanRadius[k], ppScanRadius[1][k]);
    EXPECT_EQ(pInitScanStdDev[k], 0.0f);
  }
  EXPECT_STREQ(InitScanHeader.szComment, "synthetic");
  EXPECT_EQ(InitScanHeader.nCell, 0);
  EXPECT_EQ(InitScanHeader.dTime, 0);
  EXPECT_EQ(InitScanHeader.fRpm, 50000);
  EXPECT_EQ(InitScanHeader.nPoints, 120);

  // A self-association model: its total loading.
  bMonomerDimer = 1;
  xAssocLoadingConc = 0.7f;
  ASSERT_EQ(GenerateSyntheticData(Request(0.01f, 2, 0)), kSyntheticDone);
  ASSERT_EQ(nInitScanPoints, 120);
  EXPECT_EQ(pInitScanSignal[1], 0.7f);
  EXPECT_EQ(pInitScanSignal[120], 0.7f);
}

// Each bad request is refused with a message before anything changes: the loaded scans, the
// options and the data folder stay as they were.
TEST_F(SyntheticGenerator, BadRequestsChangeNothing) {
  ASSERT_EQ(GenerateSyntheticData(Request(0.01f, 3, 0)), kSyntheticDone);
  const std::string folder = szDataDir;
  float* radii = ppScanRadius[1];
  struct Case {
    const char* what;
    float dr, meniscus;
    int scans;
    const char* message;
  };
  const Case cases[] = {
      {"negative dr", -0.001f, 6.0f, 5, "dr must be positive"},
      {"zero dr", 0, 6.0f, 5, "dr must be positive"},
      {"meniscus beyond the bottom", 0.01f, 7.3f, 5, "meniscus must lie inside the bottom"},
      {"too many scans", 0.01f, 6.0f, 1001, "at most 1000 scans"},
      {"too many points", 1e-7f, 6.0f, 5, "points per scan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.clear();
    Meniscus = c.meniscus;
    bConcentrationsByNNLS = 1;
    blocalFitTimeIndepNoise = 1;
    bConstantInitialDistribution = 0;
    SyntheticDataRequest q = Request(c.dr, c.scans, 0.01f);
    testkit::TempFolder elsewhere;
    q.path = elsewhere.file("x.ra0");
    EXPECT_EQ(GenerateSyntheticData(q), kSyntheticRefused);
    EXPECT_EQ(host.countContaining(c.message), 1);
    EXPECT_EQ(nScans, 3);
    EXPECT_EQ(ppScanRadius[1], radii);
    EXPECT_EQ(std::string(szDataDir), folder);
    EXPECT_EQ(bConcentrationsByNNLS, 1);
    EXPECT_EQ(blocalFitTimeIndepNoise, 1);
    EXPECT_EQ(bConstantInitialDistribution, 0);
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
  }
  Meniscus = 6.0f;
  // No scans asked for: nothing at all, not even a message.
  host.clear();
  EXPECT_EQ(GenerateSyntheticData(Request(0.01f, 0, 0)), kSyntheticNothing);
  EXPECT_TRUE(host.asked().empty());
  EXPECT_EQ(nScans, 3);
}

// A scan file that cannot be written (a folder stands in its place) is reported by the writer;
// the other scans are written and the set is loaded.
TEST_F(SyntheticGenerator, AScanThatCannotBeWrittenIsReportedAndTheOthersAreWritten) {
  fs::create_directory(out.path() / "00002.ra0");
  EXPECT_EQ(GenerateSyntheticData(Request(0.01f, 3, 0)), kSyntheticWriteFailed);
  EXPECT_EQ(host.countContaining("00002.ra0"), 1);
  EXPECT_TRUE(fs::is_regular_file(out.path() / "00001.ra0"));
  EXPECT_TRUE(fs::is_regular_file(out.path() / "00003.ra0"));
  EXPECT_EQ(nScans, 3);
}

// ---- Continuous models ------------------------------------------------------------------------

// The file's rows: two at least, the abscissa strictly increasing, two finite numbers a line.
TEST_F(SyntheticGenerator, DistributionFilesAreCheckedRowByRow) {
  struct Case {
    const char* what;
    const char* text;
    bool good;
    std::size_t rows;
  };
  const Case cases[] = {
      {"tabs, commas, blank lines, CR LF", "1\t0.5\r\n\r\n2, 0.25 extra\n3;1\n", true, 3},
      {"one row", "1 0.5\n", false, 0},
      {"repeated abscissa", "1 0.5\n2 0.5\n2 0.7\n", false, 0},
      {"falling abscissa", "2 0.5\n1 0.5\n", false, 0},
      {"one column", "1 0.5\n2\n", false, 0},
      {"not a number", "1 0.5\n2 x\n", false, 0},
      {"infinite", "1 0.5\n2 inf\n", false, 0},
      {"empty", "", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = temp.file("d.dat");
    std::ofstream(path, std::ios::binary) << c.text;
    SyntheticDistribution d;
    EXPECT_EQ(ReadSyntheticDistribution(path, &d), c.good);
    EXPECT_EQ(d.x.size(), c.rows);
  }
  SyntheticDistribution d;
  EXPECT_FALSE(ReadSyntheticDistribution(temp.file("missing.dat"), &d));
}

// Normalized: the scale is sum / trapezoid area (for densities every 0.05 S, 1 / 0.05 = 20) and
// the values become amplitudes whose sum is the area; unnormalized values stay as they are; a
// c(M) model takes the abscissa as molar masses; a file of zero area keeps the previous scale.
TEST_F(SyntheticGenerator, LoadedDistributionsTakeTheirScaleAndAbscissa) {
  ASSERT_EQ(GenerateSyntheticData(Request(0.01f, 3, 0)), kSyntheticDone);
  SetCsGrid(0, 10, 100, 0.68f);
  const SyntheticDistribution d = WriteTwoGaussians();
  double sum = 0, area = 0;
  for (std::size_t i = 0; i < d.x.size(); ++i) sum += d.c[i];
  for (std::size_t i = 0; i + 1 < d.x.size(); ++i)
    area += 0.5 * (d.x[i + 1] - d.x[i]) * (d.c[i] + d.c[i + 1]);
  EXPECT_NEAR(area, 0.9, 1e-3);

  bSyntheticNormalized = 1;
  ASSERT_TRUE(InstallDistributionForSimulation(d));
  EXPECT_NEAR(xSyntheticScale, sum / area, 1e-9 * sum / area);
  EXPECT_NEAR(xSyntheticScale, 20, 0.01);
  ASSERT_EQ(nMCDGridPoints, 141);
  double amplitudes = 0;
  for (int i = 1; i <= 141; ++i) {
    EXPECT_FLOAT_EQ(pMCDValues[i], static_cast<float>(d.c[i - 1] / xSyntheticScale));
    EXPECT_FLOAT_EQ(pMCDGrid[i], static_cast<float>(d.x[i - 1]));
    EXPECT_EQ(pMCDGridAlt[i], 0);
    amplitudes += pMCDValues[i];
  }
  EXPECT_NEAR(amplitudes, area, 1e-4);
  EXPECT_EQ(nKernelBlockRows, 141);
  EXPECT_EQ(nKernelBlockRadii, pnScanPoints[1]);

  bSyntheticNormalized = 0;
  ASSERT_TRUE(InstallDistributionForSimulation(d));
  for (int i = 1; i <= 141; ++i) EXPECT_FLOAT_EQ(pMCDValues[i], static_cast<float>(d.c[i - 1]));

  bSyntheticNormalized = 1;
  const SyntheticDistribution flat{{1, 2, 3}, {0, 0, 0}};
  ASSERT_TRUE(InstallDistributionForSimulation(flat));
  EXPECT_NEAR(xSyntheticScale, sum / area, 1e-9 * sum / area);

  bMCDinS = 0;  // c(M)
  const SyntheticDistribution masses{{20000, 160000}, {1, 1}};
  ASSERT_TRUE(InstallDistributionForSimulation(masses));
  EXPECT_EQ(pMCDGridAlt[1], 20000);
  EXPECT_EQ(pMCDGridAlt[2], 160000);
  EXPECT_EQ(pMCDGrid[1], 0);
}

// c(s) of data generated from a normalized two-Gaussian c(s) (noise 0.003 OD, seeded, P = 0.68)
// finds both peaks at 3 and 7 S within 2 % and their areas 0.3 and 0.6 within 5 %.  The generation
// keeps the file's grid and builds no normal equations.
TEST_F(SyntheticGenerator, CsOfDataFromADistributionFindsItsPeaks) {
  ASSERT_EQ(GenerateSyntheticData(Request(0.01f, 3, 0)), kSyntheticDone);  // some data loaded
  SetCsGrid(0, 10, 100, 0.68f);
  const SyntheticDistribution d = WriteTwoGaussians();
  ResetDebugLog();
  bDiagnosticsOutput = 1;
  host.clear();
  host.answerMessage(platform::IDYES);  // normalized
  SeedGasdev(30);
  ASSERT_EQ(GenerateSyntheticData(Request(0.005f, 40, 0.003f)), kSyntheticDone);
  EXPECT_EQ(host.countContaining("put synthetic distribution in " + szTempFolder + "distrib.dat"), 1);
  EXPECT_EQ(host.countContaining("is synthetic distribution normalized?"), 1);
  for (const testkit::Asked& a : host.asked()) EXPECT_EQ(a.caption, "ATTENTION") << a.text;
  ASSERT_EQ(nMCDGridPoints, 141);
  for (int i = 1; i <= 141; ++i) ASSERT_FLOAT_EQ(pMCDGrid[i], static_cast<float>(d.x[i - 1]));
  EXPECT_EQ(LogCount("RunContiSed starting normal equations"), 0);
  EXPECT_EQ(bSyntheticDistribution, 0);
  EXPECT_EQ(bAbsorbanceData, 1);
  EXPECT_EQ(nKernelBlockRows, 0);  // both blocks released
  EXPECT_GT(nGridPoints, 0);       // the common grid of the new set
  // The first scan's plateau (6.6 cm, t = 300 s) is the sum of the amplitudes each diluted by
  // e^(-2 s omega^2 t): the amplitudes are the file's densities times the 0.05 S step.
  double plateau = 0;
  for (std::size_t i = 0; i < d.x.size(); ++i)
    plateau += d.c[i] * 0.05 * std::exp(-2 * d.x[i] * 1e-13 * pScanHeaders[pnScanOrder[1]].dW2t);
  int p6 = 1;
  while (ppScanRadius[pnScanOrder[1]][p6] < 6.6f) ++p6;
  EXPECT_NEAR(ppScanFit[pnScanOrder[1]][p6], plateau, 0.002 * plateau);
  bDiagnosticsOutput = 0;
  SetCsGrid(0, 10, 100, 0.68f);
  bRegMaxEnt = 0;
  // The analysis leaves out the back-diffusion against the bottom, as a user's would.
  FitRightLim = 7.1f;
  ApplyRightFitLimit();
  RunContiSed();
  ASSERT_EQ(nMCDGridPoints, 100);
  const distribtest::Peak slow = distribtest::PeakBetween(pMCDGrid, pMCDValues, 100, 1.5, 5);
  const distribtest::Peak fast = distribtest::PeakBetween(pMCDGrid, pMCDValues, 100, 5, 9.5);
  EXPECT_NEAR(slow.s, 3, 0.06);
  EXPECT_NEAR(fast.s, 7, 0.14);
  EXPECT_NEAR(slow.area, 0.3, 0.015);
  EXPECT_NEAR(fast.area, 0.6, 0.03);
}

// c(M): the file's first column is molar mass, and the run derives each point's s, which for one
// f/f0 grows as M^(2/3): eight times the mass, four times the s.
TEST_F(SyntheticGenerator, CMTakesMolarMassesAndDerivesS) {
  ASSERT_EQ(GenerateSyntheticData(Request(0.01f, 3, 0)), kSyntheticDone);
  SetCsGrid(0, 10, 100, 0.68f);
  bMCDinS = 0;
  CopyFitVectorToParams();
  std::ofstream(szTempFolder + "distrib.dat") << "20000 0.1\n40000 0.1\n80000 0.1\n160000 0.1\n";
  host.answerMessage(platform::IDNO);
  ASSERT_EQ(GenerateSyntheticData(Request(0.01f, 10, 0)), kSyntheticDone);
  ASSERT_EQ(nMCDGridPoints, 4);
  EXPECT_EQ(pMCDGridAlt[1], 20000);
  EXPECT_EQ(pMCDGridAlt[4], 160000);
  ASSERT_GT(pMCDGrid[1], 0);
  EXPECT_NEAR(pMCDGrid[4] / pMCDGrid[1], 4, 1e-3);
}

// A missing or invalid "distrib.dat" and a two-dimensional model: nothing written, the loaded
// scans and the data folder kept.
TEST_F(SyntheticGenerator, ContinuousRequestsWithoutADistributionChangeNothing) {
  ASSERT_EQ(GenerateSyntheticData(Request(0.01f, 3, 0)), kSyntheticDone);
  SetCsGrid(0, 10, 100, 0.68f);
  float* radii = ppScanRadius[1];
  const std::string folder = szDataDir;
  const std::string file = szTempFolder + "distrib.dat";
  for (const char* text : {static_cast<const char*>(nullptr), "1 0.5\n2 0.5\n2 0.6\n"}) {
    fs::remove(file);
    if (text) std::ofstream(file) << text;
    host.clear();
    host.answerMessage(platform::IDYES);
    testkit::TempFolder elsewhere;
    SyntheticDataRequest q = Request(0.01f, 5, 0.01f);
    q.path = elsewhere.file("x.ra0");
    EXPECT_EQ(GenerateSyntheticData(q), kSyntheticNoDistribution);
    EXPECT_EQ(host.countContaining("could not load synthetic distribution from " + file), 1);
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    EXPECT_EQ(nScans, 3);
    EXPECT_EQ(ppScanRadius[1], radii);
    EXPECT_EQ(std::string(szDataDir), folder);
  }
  bCsff0 = 1;
  bMCDinS = 0;
  WriteTwoGaussians();
  host.clear();
  EXPECT_EQ(GenerateSyntheticData(Request(0.01f, 5, 0.01f)), kSyntheticRefused);
  EXPECT_EQ(host.countContaining("put synthetic distribution"), 0);
  EXPECT_EQ(nScans, 3);
  EXPECT_EQ(ppScanRadius[1], radii);
}

// c(s) of noise-free data generated from a distribution on the c(s) model's own grid (7 points,
// 2 to 8 S, the same f/f0, so that the generating kernels are the analysis kernels), scans every
// 0.001 cm (the common grid's step, so the data reach the grid without interpolation error), the
// fit range up to the generator's right limit Bottom - 0.01 = 7.19 cm, through the back-diffusion
// against the bottom (up to ~10x the loading): the unregularized solution fits the data to
// single-precision rounding and returns the generating amplitudes.  (With scans every 0.005 cm the
// common grid's linear interpolation cannot follow the pile-up, which decays over ~0.005 cm: the
// data no longer lie in the span of the kernels there, and the amplitudes move by a few percent.)
TEST_F(SyntheticGenerator, CsOfNoiseFreeDataThroughTheBottomPileUpReturnsTheGeneratingAmplitudes) {
  constexpr int kPoints = 7;
  ASSERT_EQ(GenerateSyntheticData(Request(0.01f, 3, 0)), kSyntheticDone);
  SetCsGrid(2, 8, kPoints, 0);
  std::vector<double> truth(kPoints + 1, 0.0);
  {
    std::ofstream file(szTempFolder + "distrib.dat");
    for (int i = 1; i <= kPoints; ++i) {
      const double sv = 2 + 1.0 * (i - 1);
      truth[i] = 0.1 + 0.05 * std::exp(-0.5 * (sv - 6) * (sv - 6));
      file << sv << " " << truth[i] << "\n";
    }
  }
  host.answerMessage(platform::IDNO);  // the values are amplitudes, not densities
  ASSERT_EQ(GenerateSyntheticData(Request(0.001f, 6, 0)), kSyntheticDone);
  ASSERT_FLOAT_EQ(FitRightLim, 7.19f);
  float peak = 0;
  for (int j = 1; j <= nScans; ++j)
    for (int p = 1; p <= pnScanPoints[j]; ++p) peak = std::max(peak, ppScanSignal[j][p]);
  EXPECT_GT(peak, 5.0f);  // the pile-up is in the data
  host.clear();
  SetCsGrid(2, 8, kPoints, 0);
  bRegMaxEnt = 0;
  RunContiSed();
  ASSERT_EQ(nMCDGridPoints, kPoints);
  // The displayed values are densities: amplitude over the point's share of the grid (1 S, half
  // that at the ends).  Kernels 1 S apart in six scans differ enough that single-precision data fix
  // each amplitude far within 0.5 % however closely the kernels approach the exact solutions (on a
  // 0.5 S grid the amplitudes' precision rests on the kernels' own discretisation errors: kernels
  // three times finer leave it at tens of percent); the fault this guards against moved them by
  // 3.5 %.
  double sum = 0, sumTruth = 0;
  for (int i = 1; i <= kPoints; ++i) {
    const double amplitude = pMCDValues[i] * (i == 1 || i == kPoints ? 0.5 : 1.0);
    EXPECT_NEAR(amplitude, truth[i], 5e-3 * truth[i]) << "point " << i;
    sum += amplitude;
    sumTruth += truth[i];
  }
  EXPECT_NEAR(sum, sumTruth, 2e-4 * sumTruth);
  double ssr = 0;
  int count = 0;
  for (int j = 1; j <= nScans; ++j)
    for (int p = pnFitFirstPoint[j]; p <= pnFitLastPoint[j]; ++p) {
      const double e = ppScanSignal[j][p] - ppScanFit[j][p];
      ssr += e * e;
      ++count;
    }
  EXPECT_LT(std::sqrt(ssr / count), 1e-5);
}

}  // namespace

namespace {

// The generator at the options' start values against itself at 16 times the points per sigma and
// grid limits, checked by 8 times: 4.3 S, loading 1, a 250 s ramp to 50 000 rpm, 50 scans to
// 12 300 s on 0.001 cm, noise 0; the error inside meniscus + 0.02 .. bottom - 0.05, every scan.
class GeneratorAccuracy : public SyntheticGenerator {
 protected:
  std::vector<std::vector<float>> Run(double D, int factor) {
    LammOptionValues v;
    v.xMaxDcPerC *= static_cast<float>(factor);
    v.nGridLowerLimit *= factor;
    v.nGridUpperLimit *= factor;
    SetLammOptions(v);
    pS[1] = 4.3f;
    pMorD[1] = static_cast<float>(D * 1e7);
    pConc[1] = 1;
    CopyParamsToFitVector();
    SyntheticDataRequest q = Request(0.001f, 50, 0, 200);
    q.interval = 241;
    EXPECT_EQ(GenerateSyntheticData(q), kSyntheticDone);
    bComputing = 0;
    std::vector<std::vector<float>> rows;
    for (int i = 1; i <= nScans; ++i) rows.emplace_back(ppScanFit[i] + 1, ppScanFit[i] + 1 + pnScanPoints[i]);
    return rows;
  }
  static double Worst(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b) {
    double worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
      for (std::size_t k = 0; k < a[i].size(); ++k) {
        const double r = ppScanRadius[i + 1][k + 1];
        if (r >= Meniscus + 0.02 && r <= Bottom - 0.05)
          worst = std::max(worst, std::fabs(static_cast<double>(a[i][k]) - b[i][k]));
      }
    return worst;
  }
  void TearDown() override {
    SetLammOptions(LammOptionValues{});
    SyntheticGenerator::TearDown();
  }
};

// D of a compact particle (f/f0 1.5, vbar 0.73, water at 20 C) of 4.3 S, and the 6e-7 cm^2/s the
// generator's model starts with.
TEST_F(GeneratorAccuracy, StartValuesWithinOnePermilleOfTheConvergedSolution) {
  const double NA = 6.02214076e23, R = 8.314462618e7, T = 293.15, eta = 0.01002, rho = 0.99823, vbar = 0.73;
  const double buoyancy = 1 - vbar * rho, s = 4.3e-13;
  const double k = NA * 1.5 * 6 * M_PI * eta * std::cbrt(3 * vbar / (4 * M_PI * NA)) / buoyancy;
  const double compact = s * R * T / (std::pow(s * k, 1.5) * buoyancy);
  for (const double D : {compact, 6e-7}) {
    const auto ref = Run(D, 16);
    const double half = Worst(Run(D, 8), ref), start = Worst(Run(D, 1), ref);
    std::printf("generator, D %.3g: start values %.3g, half %.3g\n", D, start, half);
    EXPECT_LT(half, 5e-5) << D;
    EXPECT_LT(start, 1e-3) << D;
  }
}

}  // namespace
