// Equilibrium data in the started program, as the user works with them: scans loaded with "Load
// Equilibrium Data" (515); the equilibrium analysis (284) run and fitted through Run and Fit, with
// its status lines and the fitted curves on the rendered window at 1400 x 1000; a discrete species
// and a c(M) distribution evaluated with the closed-form profiles instead of Lamm solutions; and
// the real multi-speed run of ../shared/realdata fitted with one buoyant molar mass.
//
// The synthetic scans are written here from the textbook profile of mass conservation,
//   c(r) = c0 a (b^2 - m^2) e^{a (r^2 - m^2)} / (e^{a (b^2 - m^2)} - 1),  a = Mb omega^2 / 2RT,
// independent of the program's code.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/status_texts.h"
#include "distrib/globals.h"
#include "equilibrium/equilibrium_analysis.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "fit/rmsd.h"
#include "lamm/globals.h"
#include "numerics/globals.h"
#include "numerics/random.h"
#include "platform/core/status_text.h"
#include "plot/client_pixels.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "plot/side_plots.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "tests/app/recording_entries.h"
#include "tests/synthetic/synthetic_scans.h"
#include "tests/testkit/main_window.h"

namespace {

namespace fs = std::filesystem;
using Kind = platform::Primitive::Kind;
using Origin = platform::Primitive::Origin;

constexpr double kPi = 3.14159265358979323846;

struct Speed {
  double rpm, temperature, time;
};

// Equilibrium scans of one species of buoyant mass mb and loading c0 in the cell m..b, on radii
// first..last (points each), with Gaussian noise sigma from the seeded generator, R as given.
std::vector<synthetic::Scan> ProfileScans(const std::vector<Speed>& speeds, double mb, double c0, double m,
                                          double b, float first, float last, int points, double sigma,
                                          double R = 8.31451e7) {
  std::vector<synthetic::Scan> scans;
  for (const Speed& s : speeds) {
    synthetic::Scan scan;
    scan.header.cType = 'R';
    scan.header.nCell = 1;
    scan.header.fRpm = static_cast<float>(s.rpm);
    scan.header.fTemperature = static_cast<float>(s.temperature);
    scan.header.dTime = s.time;
    scan.header.dRecordedTime = s.time;
    scan.header.dW2t = std::pow(s.rpm * 2 * kPi / 60, 2) * s.time;
    scan.header.fWavelength = 280;
    scan.header.nCount = 1;
    scan.r = synthetic::EvenRadii(first, last, points);
    const double w = s.rpm * 2 * kPi / 60, a = mb * w * w / (2 * R * (s.temperature + 273.15));
    for (float r : scan.r) {
      const double c =
          c0 * a * (b * b - m * m) * std::exp(a * (r * r - m * m)) / std::expm1(a * (b * b - m * m));
      scan.y.push_back(static_cast<float>(c + (sigma > 0 ? gasdev(static_cast<float>(sigma)) : 0)));
    }
    scans.push_back(scan);
  }
  return scans;
}

// ---- An independent 1 sigma of the molar mass from the scans' own points ----------------------

// One scan's measured points: radii (cm) and signal, with its rotor speed (rpm) and temperature.
struct MeasuredScan {
  double rpm = 0, temperature = 20;
  std::vector<double> r, y;
};

// Reads a radial scan file of the instrument's ASCII form: two header lines (the second "R cell
// T rpm ..."), then "radius signal sd" per line.
MeasuredScan ReadScanFile(const fs::path& path) {
  MeasuredScan s;
  std::FILE* f = std::fopen(path.string().c_str(), "r");
  if (!f) return s;
  char line[256];
  if (!std::fgets(line, sizeof line, f) || !std::fgets(line, sizeof line, f)) {
    std::fclose(f);
    return s;
  }
  char type = 0;
  int cell = 0;
  std::sscanf(line, " %c %d %lf %lf", &type, &cell, &s.temperature, &s.rpm);
  double r = 0, y = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "%lf %lf", &r, &y) == 2) s.r.push_back(r), s.y.push_back(y);
  std::fclose(f);
  return s;
}

// The linearized 1 sigma of M in the model y = a_i exp(c_i M (r^2 - r0^2)) + b_i (one species of
// partial specific volume times density vbarRho, an amplitude a_i and a baseline b_i per scan),
// fitted by least squares to the points with left <= r <= right: M by a golden-section search of
// the sum of squares with a_i and b_i solved linearly at each M, then sigma^2 = s^2 [(J^T J)^-1]_MM
// with the full Jacobian of the 1 + 2 scans parameters and s^2 = SSR / (n - p).  Nothing of the
// program's code is used.
struct IndependentFit {
  double M = 0, sigma = 0, rmsd = 0;
  int points = 0;
};

IndependentFit IndependentSigma(const std::vector<MeasuredScan>& scans, double left, double right,
                                double vbarRho, double mLo, double mHi) {
  constexpr double R = 8.31451e7, r0 = 7.0;
  struct Pt {
    std::size_t scan;
    double x, y;  // x = r^2 - r0^2
  };
  std::vector<Pt> pts;
  std::vector<double> c;
  for (std::size_t i = 0; i < scans.size(); ++i) {
    const double w = scans[i].rpm * 2 * kPi / 60;
    c.push_back((1 - vbarRho) * w * w / (2 * R * (scans[i].temperature + 273.15)));
    for (std::size_t k = 0; k < scans[i].r.size(); ++k)
      if (scans[i].r[k] >= left && scans[i].r[k] <= right)
        pts.push_back({i, scans[i].r[k] * scans[i].r[k] - r0 * r0, scans[i].y[k]});
  }
  const std::size_t S = scans.size();
  // a_i, b_i at M by least squares per scan; the sum of squares.
  auto solve = [&](double M, std::vector<double>& a, std::vector<double>& b) {
    a.assign(S, 0), b.assign(S, 0);
    double ssr = 0;
    for (std::size_t i = 0; i < S; ++i) {
      double n = 0, se = 0, see = 0, sy = 0, sey = 0;
      for (const Pt& p : pts)
        if (p.scan == i) {
          const double e = std::exp(c[i] * M * p.x);
          n += 1, se += e, see += e * e, sy += p.y, sey += e * p.y;
        }
      const double det = n * see - se * se;
      a[i] = (n * sey - se * sy) / det;
      b[i] = (sy - a[i] * se) / n;
      for (const Pt& p : pts)
        if (p.scan == i) ssr += std::pow(p.y - a[i] * std::exp(c[i] * M * p.x) - b[i], 2);
    }
    return ssr;
  };
  std::vector<double> a, b;
  double lo = mLo, hi = mHi;
  const double g = 0.3819660112501051;
  double x1 = lo + g * (hi - lo), x2 = hi - g * (hi - lo), f1 = solve(x1, a, b), f2 = solve(x2, a, b);
  while (hi - lo > 1e-7 * hi) {
    if (f1 < f2)
      hi = x2, x2 = x1, f2 = f1, x1 = lo + g * (hi - lo), f1 = solve(x1, a, b);
    else
      lo = x1, x1 = x2, f1 = f2, x2 = hi - g * (hi - lo), f2 = solve(x2, a, b);
  }
  IndependentFit out;
  out.M = (lo + hi) / 2;
  const double ssr = solve(out.M, a, b);
  // J^T J over (M, a_1..a_S, b_1..b_S), then its inverse's first element by elimination.
  const std::size_t P = 1 + 2 * S;
  std::vector<std::vector<double>> A(P, std::vector<double>(P + 1, 0.0));
  for (const Pt& p : pts) {
    std::vector<double> j(P, 0.0);
    const double e = std::exp(c[p.scan] * out.M * p.x);
    j[0] = a[p.scan] * e * c[p.scan] * p.x;
    j[1 + p.scan] = e;
    j[1 + S + p.scan] = 1;
    for (std::size_t u = 0; u < P; ++u)
      for (std::size_t v = 0; v < P; ++v) A[u][v] += j[u] * j[v];
  }
  A[0][P] = 1;  // right-hand side e_0
  for (std::size_t col = 0; col < P; ++col) {
    std::size_t piv = col;
    for (std::size_t r = col + 1; r < P; ++r)
      if (std::fabs(A[r][col]) > std::fabs(A[piv][col])) piv = r;
    std::swap(A[col], A[piv]);
    for (std::size_t r = 0; r < P; ++r) {
      if (r == col) continue;
      const double f = A[r][col] / A[col][col];
      for (std::size_t k = col; k <= P; ++k) A[r][k] -= f * A[col][k];
    }
  }
  const double inverse00 = A[0][P] / A[0][0];
  out.points = static_cast<int>(pts.size());
  out.rmsd = std::sqrt(ssr / out.points);
  out.sigma = std::sqrt(ssr / (out.points - static_cast<double>(P)) * inverse00);
  return out;
}

class EquilibriumDataCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    w = &program.Start();
    w->SetClientSize(1400, 1000);
    VBAR = 0.73f, fBufferDensity = 1.0f, VBARRHO = 0.73f;
    bInfoWizardMessages = 0;
  }
  void TearDown() override {
    w->SetDrawLog(nullptr);
    program.Stop();
    FreeSidePlot();  // the temperature check of a load shows one
  }
  // Writes the scans as "00001.RA2" ... into a folder and loads them with command 515.
  void Load(const std::vector<synthetic::Scan>& scans) {
    const std::vector<std::string> paths = synthetic::WriteScanFiles(scans, data.path().string());
    ASSERT_EQ(paths.size(), scans.size());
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
    ASSERT_EQ(bEquilibriumData, 1);
    program.dialogs.clear();
  }
  // Meniscus, bottom and the fit limits (cm), applied as the markers would.
  static void Cell(float m, float b, float left, float right) {
    Meniscus = m, Bottom = b;
    FitLeftLim = left, FitRightLim = right;
    ApplyLeftFitLimit();
    ApplyRightFitLimit();
  }
  // The largest |data - fit| over the fit range of every scan.
  static double WorstResidual() {
    double worst = 0;
    for (int i = 1; i <= nScans; ++i)
      for (int k = pnFitFirstPoint[i]; k <= pnFitLastPoint[i]; ++k)
        worst = std::max(worst, std::fabs(static_cast<double>(ppScanSignal[i][k]) - ppScanFit[i][k]));
    return worst;
  }
  // The equilibrium analysis of component 1 of molar mass M, fitted or not.
  void SelectAnalysis(float M, int floated) {
    w->SendCommand(CM_EQUILIBRIUM_ANALYSIS);
    ASSERT_EQ(bEquilibriumAnalysis, 1);
    bFitMAndS = 1;
    pMorD[1] = M;
    pS[1] = 2;
    CopyParamsToFitVector();
    pbFitParams[1] = floated;
  }

  runtest::ModelSnapshot model;
  runtest::Restore saved{&bFitMAndS,
                         &bInfoWizardMessages,
                         &blocalFitTimeIndepNoise,
                         &blocalFitRINoise,
                         &bConcentrationsByNNLS,
                         &xFitTolerance,
                         &bSaveBestParamsDuringFit};
  testkit::TempFolder data;
  testkit::TestProgram program;
  TXLAWindow* w = nullptr;
};

// Fit (215) of the equilibrium analysis on seeded noisy scans (sigma 0.002 OD) of Mb 10 000 g/mol
// at 10 000, 14 000 and 20 000 rpm on 6.8 .. 7.2 cm, started at 1.3 times the molar mass: the mass
// within 1.5 %, the rmsd below sigma, the three status lines drawn at their places, and the fitted
// curves over the data on the rendered window.
TEST_F(EquilibriumDataCommands, AnalysisFitThroughTheCommands) {
  SeedGasdev(41);
  const double mb = 10000, M = mb / 0.27;
  Load(ProfileScans({{10000, 20, 60000}, {14000, 20, 120000}, {20000, 20, 180000}}, mb, 0.5, 6.75, 7.25, 6.8f,
                    7.2f, 161, 0.002, static_cast<double>(8.314472e7f)));
  Cell(6.75f, 7.25f, 6.8f, 7.2f);
  SelectAnalysis(static_cast<float>(1.3 * M), 1);
  bSaveBestParamsDuringFit = 0;
  std::vector<platform::Primitive> log;
  std::map<int, std::vector<std::string>> asked;  // the texts the fit asked for, by their row
  platform::StatusTextDisplay windowDisplay;
  windowDisplay = platform::SetStatusTextDisplay([&](int x, int y, const std::string& text) {
    windowDisplay(x, y, text);
    if (x == 10) asked[y].push_back(text);
  });
  w->SetDrawLog(&log);
  w->SendCommand(CM_FIT);
  w->SetDrawLog(nullptr);
  platform::SetStatusTextDisplay(windowDisplay);
  EXPECT_TRUE(program.dialogs.asked().empty()) << program.dialogs.asked().front().text;
  EXPECT_NEAR(pMorD[1], M, 0.015 * M);
  EXPECT_LT(xRmsd, 0.002f);
  EXPECT_LT(WorstResidual(), 6 * 0.002);

  // The fit's last status lines at their rows, each drawn directly into the window (the fit
  // information of the command writes its own rows there afterwards).
  auto lastAt = [&](int y, const std::string& prefix) {
    std::string text;
    for (const std::string& t : asked[y])
      if (t.rfind(prefix, 0) == 0) text = t;
    const bool drawn = std::any_of(log.begin(), log.end(), [&](const platform::Primitive& p) {
      return p.kind == Kind::Text && p.origin == Origin::Direct && p.text == text;
    });
    return drawn ? text : std::string("(not drawn) ") + text;
  };
  int steps = 0, evaluations = 0;
  ASSERT_EQ(std::sscanf(lastAt(70, "s").c_str(), "s%d, step #%d", &steps, &evaluations), 2)
      << lastAt(70, "s");
  EXPECT_GE(steps, 2) << "the simplex was restarted";
  EXPECT_GT(evaluations, 0);
  double sosq = 0;
  ASSERT_EQ(std::sscanf(lastAt(90, "sosq=").c_str(), "sosq=%le", &sosq), 1);
  EXPECT_LT(sosq, 0.002);
  char text[80];
  std::snprintf(text, sizeof text, "buoyant molar mass = %.0f        ", pMorD[1] * (1 - 0.73));
  EXPECT_EQ(lastAt(110, "buoyant"), text);

  // The window: each scan's fitted curve passes through its data in the data pane.
  const QImage image = w->RenderClient();
  testkit::SaveImage(image, "equilibrium_analysis_fit_1400x1000.png");
  ASSERT_EQ(image.size(), QSize(1400, 1000));
  ASSERT_NE(pDataPlot, nullptr);
  for (int i = 1; i <= nScans; ++i) {
    const int k = pnScanPoints[i] * 3 / 4;
    const QPoint at(pDataPlot->MapX(ppScanRadius[i][k]) * 1400 / 1399,
                    ClientPixelY(pDataPlot->MapY(ppScanFit[i][k]), w->fClientHeight));
    int inked = 0;
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx) inked += qGray(image.pixel(at.x() + dx, at.y() + dy)) < 200;
    EXPECT_GT(inked, 3) << "scan " << i;
  }
}

// A discrete species (by M and s) on equilibrium data with its amplitude solved linearly: Run
// takes the closed-form profile, which holds the loading of the scans at every speed.
TEST_F(EquilibriumDataCommands, DiscreteSpeciesTakesTheEquilibriumProfile) {
  const double mb = 8000, M = mb / 0.27;
  Load(ProfileScans({{12000, 20, 60000}, {18000, 4, 120000}, {24000, 25, 180000}}, mb, 0.7, 6.9, 7.2, 6.91f,
                    7.19f, 141, 0));
  Cell(6.9f, 7.2f, 6.91f, 7.19f);
  w->SendCommand(CM_NON_INTERACTING_DISCRETE_SPECIES);
  bFitMAndS = 1;
  for (int c = 1; c <= 4; ++c) pbComponentIncluded[c] = c == 1;
  pMorD[1] = static_cast<float>(M), pS[1] = 2, pConc[1] = 0.3f;
  bConcentrationsByNNLS = 1;
  blocalFitTimeIndepNoise = blocalFitRINoise = 0;
  xBaseline = 0;
  CopyParamsToFitVector();
  w->SendCommand(CM_RUN);
  EXPECT_TRUE(program.dialogs.asked().empty()) << program.dialogs.asked().front().text;
  EXPECT_NEAR(pConc[1], 0.7f, 0.7f * 2e-3);
  EXPECT_LT(WorstResidual(), 2e-3);
}

// c(M) of equilibrium data of one species of 40 kDa (0.6 OD, noise 0.003 OD seeded): the
// distribution's kernels are the closed-form profiles; its peak and weight-average lie at the
// species' molar mass, its area is the loading, and the residuals are the noise.
TEST_F(EquilibriumDataCommands, CMDistributionOfOneSpecies) {
  SeedGasdev(5);
  const double M = 40000, mb = M * 0.27;
  Load(ProfileScans({{10000, 20, 60000}, {14000, 20, 120000}, {20000, 20, 180000}}, mb, 0.6, 6.85, 7.2, 6.86f,
                    7.19f, 166, 0.003));
  w->SendCommand(CM_CONTINUOUS_CM);
  ASSERT_EQ(bContinuousModel, 1);
  Cell(6.85f, 7.2f, 6.86f, 7.19f);
  pFitParams[1] = 10000;
  pFitParams[5] = 100000;
  pFitParams[9] = 91;
  pFitParams[2] = 0.68f;
  pFitParams[3] = 0.73f;
  pFitParams[7] = 1.0f;
  pFitParams[12] = 0.01002f;
  pFitParams[13] = Meniscus;
  pFitParams[14] = Bottom;
  pbFitParams[3] = 0;
  CopyFitVectorToParams();
  blocalFitTimeIndepNoise = blocalFitRINoise = 0;
  w->SendCommand(CM_RUN);
  EXPECT_TRUE(program.dialogs.asked().empty()) << program.dialogs.asked().front().text;
  ASSERT_EQ(nMCDGridPoints, 91);
  const float* abscissa = pMCDGridAlt ? pMCDGridAlt : pMCDGrid;
  int peak = 1;
  double area = 0, moment = 0;
  for (int i = 1; i <= nMCDGridPoints; ++i) {
    if (pMCDValues[i] > pMCDValues[peak]) peak = i;
    if (i > 1) {
      const double dx = abscissa[i] - abscissa[i - 1], c = (pMCDValues[i] + pMCDValues[i - 1]) / 2.0;
      area += c * dx;
      moment += c * dx * (abscissa[i] + abscissa[i - 1]) / 2;
    }
  }
  EXPECT_NEAR(abscissa[peak], M, 0.05 * M);
  EXPECT_NEAR(moment / area, M, 0.03 * M);
  EXPECT_NEAR(area, 0.6, 0.03 * 0.6);
  EXPECT_NEAR(CalculateRmsd(), 0.003, 0.1 * 0.003) << "the residuals are the noise";
}

// The real run: the final scans at 10 000, 14 000 and 20 000 rpm of the middle and of the outer
// channel, each channel fitted with one species (vbar 0.73, density 1.0), TI and RI noise removed:
// a buoyant molar mass between 8 000 and 12 000 g/mol (fits of this kind give about 9 700 -
// 10 300 and 9 200), rmsd below 0.003 OD and residuals within 0.015 OD at all three speeds.  The
// least rmsd of Run over a grid of masses lies within 7 % of those independent values; the Fit's
// simplex stops where the rmsd changes by less than its tolerances, which on these flat minima
// (0.4 % in rmsd between 8 000 and 11 000 g/mol for the middle channel) is up to 15 % away.
TEST_F(EquilibriumDataCommands, RealMultiSpeedChannelsGiveOneBuoyantMass) {
  const std::string real = testkit::RealDataDir();
  const fs::path folder = fs::path(real) / "abs-equilibrium-segb" / "derived-final-scans-split-by-channel";
  if (real.empty() || !fs::exists(folder)) GTEST_SKIP() << "no real data beside the repository";
  for (const char* channel : {"CH2", "CH3"}) {
    SCOPED_TRACE(channel);
    std::vector<std::string> names;
    int k = 0;
    for (const char* rpm : {"10000", "14000", "20000"}) {
      char name[32];
      std::snprintf(name, sizeof name, "%05d.RA2", ++k);
      fs::copy_file(folder / (std::string("DUM") + rpm + "_" + channel + ".txt"), data.path() / name,
                    fs::copy_options::overwrite_existing);
      names.push_back(name);
    }
    LoadNames(names);
    float first = 0, last = 1e9f;
    for (int i = 1; i <= nScans; ++i) {
      first = std::max(first, ppScanRadius[i][1]);
      last = std::min(last, ppScanRadius[i][pnScanPoints[i]]);
    }
    Cell(first - 0.01f, last + 0.01f, first + 0.01f, last - 0.01f);
    SelectAnalysis(30000, 1);
    blocalFitTimeIndepNoise = 1;
    // Where the rmsd of Run is least, on a grid of buoyant masses 250 g/mol apart: near the
    // independent fits' masses.
    double bestMass = 0, bestRmsd = 1e30;
    for (double m = 7000; m <= 12000; m += 250) {
      pMorD[1] = static_cast<float>(m / 0.27);
      CopyParamsToFitVector();
      ASSERT_EQ(RunEquilibriumAnalysis(), kEqAnalysisOk);
      if (xRmsd < bestRmsd) bestRmsd = xRmsd, bestMass = m;
    }
    EXPECT_NEAR(bestMass, channel == std::string("CH2") ? 10000 : 9200, 0.07 * bestMass);
    SelectAnalysis(30000, 1);
    bSaveBestParamsDuringFit = 0;
    SeedGasdev(3);
    w->SendCommand(CM_FIT);
    EXPECT_TRUE(program.dialogs.asked().empty()) << program.dialogs.asked().front().text;
    const double mb = pMorD[1] * (1 - 0.73);
    EXPECT_GT(mb, 8000);
    EXPECT_LT(mb, 12000);
    EXPECT_LT(xRmsd, 0.003f);
    EXPECT_LT(WorstResidual(), 0.015);
    testkit::SaveArtifact(w->RenderClient(), std::string("equilibrium_analysis_real_") + channel + ".png");
    std::printf("%s: buoyant molar mass %.0f g/mol (least rmsd of Run at %.0f), rmsd %.5f\n", channel, mb,
                bestMass, static_cast<double>(xRmsd));
  }
}

// The three speeds of one channel through Fit (215), time-invariant noise on and off as the
// dialog's box says: Fits started from 20 000, 37 000 and 60 000 g/mol end within 2 % of one
// another (the simplex alone stopped anywhere on the flat minimum), the fit report gives the mass
// with its 1 sigma, and the ends lie within a few sigma of each other.  One scan alone with the box
// on: the noise fit is refused with its reason, and the rmsd is the scan's noise, not 0.
TEST_F(EquilibriumDataCommands, RealChannelFitsEndAtOneMassWhateverTheStart) {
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
  auto load = [&](const std::vector<std::string>& which) {
    LoadNames(which);
    float first = 0, last = 1e9f;
    for (int i = 1; i <= nScans; ++i) {
      first = std::max(first, ppScanRadius[i][1]);
      last = std::min(last, ppScanRadius[i][pnScanPoints[i]]);
    }
    Cell(first - 0.01f, last + 0.01f, first + 0.01f, last - 0.01f);
  };
  for (int ti : {0, 1}) {
    SCOPED_TRACE(ti ? "with time-invariant noise" : "without time-invariant noise");
    load(names);
    std::vector<double> ends, sigmas;
    for (float start : {20000.0f, 37000.0f, 60000.0f}) {
      SelectAnalysis(start, 1);
      blocalFitTimeIndepNoise = static_cast<std::uint8_t>(ti);
      bSaveBestParamsDuringFit = 0;
      SeedGasdev(3);
      program.dialogs.clear();
      w->SendCommand(CM_FIT);
      EXPECT_TRUE(program.dialogs.asked().empty()) << program.dialogs.asked().front().text;
      EXPECT_EQ(blocalFitTimeIndepNoise, ti);
      ends.push_back(pMorD[1]);
      sigmas.push_back(LastEqFitResult().sigma);
      EXPECT_LT(xRmsd, 0.004f);
      const std::string report = szModelFitReport;
      EXPECT_NE(report.find("equilibrium analysis: M = "), std::string::npos) << report;
      EXPECT_NE(report.find(" +/- "), std::string::npos) << report;
      EXPECT_NE(
          report.find(ti ? "time-invariant and radially invariant noise fitted" : "no time-invariant noise"),
          std::string::npos)
          << report;
      std::printf("TI %d, start %.0f: M = %.0f +/- %.0f g/mol, rmsd %.5f\n", ti, start, pMorD[1],
                  LastEqFitResult().sigma, static_cast<double>(xRmsd));
    }
    const auto [lo, hi] = std::minmax_element(ends.begin(), ends.end());
    EXPECT_LT(*hi - *lo, 0.02 * *lo) << *lo << " .. " << *hi;
    for (double sigma : sigmas) {
      EXPECT_GT(sigma, 0);
      EXPECT_LT(sigma, 0.5 * *lo);
    }
  }

  // One scan with the box on.
  load({names[1]});
  SelectAnalysis(37000, 0);
  blocalFitTimeIndepNoise = 1;
  program.dialogs.clear();
  w->SendCommand(CM_RUN);
  EXPECT_EQ(program.dialogs.countContaining(
                "time-invariant noise cannot be determined from a single scan - fitted without it"),
            1);
  EXPECT_EQ(blocalFitTimeIndepNoise, 0);
  EXPECT_GT(xRmsd, 0.0005f) << "the rmsd is the scan's noise";
}

// The 1 sigma of the mass on the real outer channel at 10 000, 14 000 and 20 000 rpm, radially
// invariant noise only (a baseline per scan): the reported 1 sigma within a factor 1.4 of the
// linearized sigma of an independent least-squares fit of the scans' own points with the same
// model (per-scan amplitude and baseline; about 150 measured points against about 630 values of
// the 0.001-cm grid, which counted as data made the error two to three times too small).
TEST_F(EquilibriumDataCommands, RealChannelSigmaAgreesWithAnIndependentFitOfTheMeasuredPoints) {
  const std::string real = testkit::RealDataDir();
  const fs::path folder = fs::path(real) / "abs-equilibrium-segb" / "derived-final-scans-split-by-channel";
  if (real.empty() || !fs::exists(folder)) GTEST_SKIP() << "no real data beside the repository";
  std::vector<std::string> names;
  std::vector<MeasuredScan> measured;
  int k = 0;
  for (const char* rpm : {"10000", "14000", "20000"}) {
    char name[32];
    std::snprintf(name, sizeof name, "%05d.RA2", ++k);
    const fs::path file = folder / (std::string("DUM") + rpm + "_CH3.txt");
    fs::copy_file(file, data.path() / name, fs::copy_options::overwrite_existing);
    names.push_back(name);
    measured.push_back(ReadScanFile(file));
    ASSERT_GT(measured.back().r.size(), 40u);
  }
  LoadNames(names);
  float first = 0, last = 1e9f;
  for (int i = 1; i <= nScans; ++i) {
    first = std::max(first, ppScanRadius[i][1]);
    last = std::min(last, ppScanRadius[i][pnScanPoints[i]]);
  }
  Cell(first - 0.01f, last + 0.01f, first + 0.01f, last - 0.01f);
  SelectAnalysis(37000, 1);
  blocalFitTimeIndepNoise = 0;
  bSaveBestParamsDuringFit = 0;
  SeedGasdev(3);
  w->SendCommand(CM_FIT);
  EXPECT_TRUE(program.dialogs.asked().empty()) << program.dialogs.asked().front().text;
  const EqFitResult& fit = LastEqFitResult();

  const IndependentFit truth = IndependentSigma(measured, FitLeftLim, FitRightLim, 0.73, 5000, 200000);
  std::printf(
      "program: M = %.0f +/- %.0f g/mol; independent fit of %d measured points: M = %.0f +/- %.0f, "
      "rmsd %.5f\n",
      fit.parameter, fit.sigma, truth.points, truth.M, truth.sigma, truth.rmsd);
  ASSERT_GT(truth.sigma, 0);
  EXPECT_NEAR(fit.parameter, truth.M, 2 * truth.sigma) << "the two fits find one mass";
  EXPECT_LT(fit.sigma, 1.4 * truth.sigma);
  EXPECT_GT(fit.sigma, truth.sigma / 1.4);
  char value[64];
  std::snprintf(value, sizeof value, "+/- %.2g g/mol (1 sigma", fit.sigma);
  EXPECT_NE(std::string(szModelFitReport).find(value), std::string::npos) << szModelFitReport;
}

// Known noise, known truth: 100 noise realizations (sigma 0.004 OD, seeds 1..100) of one species of
// Mb 12 000 g/mol, each scan 81 points 0.005 cm apart on 6.8 .. 7.2 cm (the common grid holds five
// values per point), fitted through Fit from 1.2 times the mass: three scans at 10 000, 15 000 and
// 22 000 rpm without and with time-invariant noise, and one scan at 15 000 rpm.  The scatter of
// the fitted masses over the realizations is the true 1 sigma; the reported 1 sigma (root mean
// square over the realizations) lies within 25 % of it: the standard error of a standard deviation
// from 100 samples is 7 %, and grid values counted as data reported less than half.
TEST_F(EquilibriumDataCommands, ReportedSigmaMatchesTheScatterOverNoiseRealizations) {
  const double mb = 12000, M = mb / 0.27;
  constexpr int kRealizations = 100;
  struct Case {
    const char* what;
    std::vector<Speed> speeds;
    int ti;
  } cases[] = {
      {"three speeds", {{10000, 20, 60000}, {15000, 20, 120000}, {22000, 20, 180000}}, 0},
      {"three speeds, time-invariant noise", {{10000, 20, 60000}, {15000, 20, 120000}, {22000, 20, 180000}}, 1},
      {"one scan", {{15000, 20, 60000}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> masses;
    double sumSigma2 = 0;
    for (int seed = 1; seed <= kRealizations; ++seed) {
      SeedGasdev(static_cast<unsigned>(seed));
      Load(ProfileScans(c.speeds, mb, 0.6, 6.75, 7.25, 6.8f, 7.2f, 81, 0.004, static_cast<double>(8.314472e7f)));
      Cell(6.75f, 7.25f, 6.8f, 7.2f);
      SelectAnalysis(static_cast<float>(1.2 * M), 1);
      blocalFitTimeIndepNoise = static_cast<std::uint8_t>(c.ti);
      bSaveBestParamsDuringFit = 0;
      SeedGasdev(3);
      program.dialogs.clear();
      w->SendCommand(CM_FIT);
      ASSERT_TRUE(program.dialogs.asked().empty()) << program.dialogs.asked().front().text;
      ASSERT_GT(LastEqFitResult().sigma, 0) << "seed " << seed;
      masses.push_back(LastEqFitResult().parameter);
      sumSigma2 += std::pow(LastEqFitResult().sigma, 2);
    }
    double mean = 0, var = 0;
    for (double m : masses) mean += m / kRealizations;
    for (double m : masses) var += (m - mean) * (m - mean) / (kRealizations - 1);
    const double scatter = std::sqrt(var), reported = std::sqrt(sumSigma2 / kRealizations);
    std::printf("%s: mean M %.0f (true %.0f), scatter %.0f, reported 1 sigma %.0f g/mol\n", c.what, mean, M,
                scatter, reported);
    EXPECT_NEAR(mean, M, 3 * scatter / std::sqrt(kRealizations)) << "the fit is unbiased";
    EXPECT_GT(reported, 0.75 * scatter);
    EXPECT_LT(reported, 1.25 * scatter);
  }
}

}  // namespace
