// Options > Calculator, boundaries and the cell: 889 diffusional against heterogeneous spread of a
// boundary, 461 radial dilution, 463 pressure in the cell, and the weight-average s of the loaded
// scans by second moments, 462 integrated from the start of the run and 545 differentially.  The
// second moments (numerics/second_moment.h) leave each scan's equivalent step as its fit and a
// table of s against time on the clipboard; the other commands change nothing.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_window.h"
#include "app/commands/calculator_dialogue.h"
#include "app/commands/command_modules.h"
#include "numerics/cell_relations.h"
#include "numerics/globals.h"
#include "numerics/second_moment.h"
#include "platform/core/dialog_host.h"
#include "platform/core/sound_cues.h"
#include "plot/clipboard_export.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

using calculator::Ask;
using calculator::Format;
using calculator::RefuseZeroBuoyancy;
using calculator::ResultDefined;
using calculator::ShowResult;

namespace {

// The commands that integrate the scans need the right fit limit: without it they refuse.
bool RefuseWithoutFitLimits() {
  // A limit of 0 stands for "not set". True means that the message was already shown and the
  // caller must return.
  if (FitRightLim != 0) return false;
  PlayInfoSound();
  platform::MessageBox("ERROR", "Set Fitting Limits First", platform::Icon::None, platform::Buttons::OK,
                       true);
  return true;
}

// ---- 889 -------------------------------------------------------------------------------------------
void CmCalcBoundaryBroadening(CommandWindow& w) {
  constexpr const char* kCaption = "BOUNDARY BROADENING ANALYSIS";
  CommandWindow::PromptScope prompts(w);
  // The cell's meniscus and bottom when they are set; asked otherwise, and not kept.
  float meniscus = Meniscus, bottom = Bottom;
  // A value that is already set skips its prompt, because the right side of && is then not
  // evaluated. The typed value stays in the local variable, so the next call asks again.
  if (meniscus == 0 && !Ask(&meniscus, 6.2f, "enter meniscus (cm)", kCaption)) return;
  if (bottom == 0 && !Ask(&bottom, 7.2f, "enter bottom (cm)", kCaption)) return;
  float rpm = 0, massKDa = 0, vbar = 0, density = 0, temperature = 0, s = 0, spread = 0;
  // The || chain stops at the first Cancel, so no later prompt appears and nothing is computed
  // from a half-filled set. The speed offered is that of scan 1 (scans count from 1), or 50000 rpm
  // without scans.
  if (!Ask(&rpm, nScans > 0 ? LoadedScans().Header(1).fRpm : 50000.0f, "enter rotor speed (rpm)", kCaption) ||
      !Ask(&massKDa, 1000, "enter molar mass [kDa]", kCaption) ||
      !Ask(&vbar, VBAR, "enter partial specific volume [ml/g]", kCaption) ||
      !Ask(&density, fBufferDensity, "enter buffer density [g/ml]", kCaption) ||
      !Ask(&temperature, 20, "enter temperature [C]", kCaption) ||
      !Ask(&s, 100, "enter s-value [S]", kCaption) || !Ask(&spread, 0.01f, "enter ratio delta-s/s", kCaption))
    return;
  // The Svedberg relation, which ties D to s and M, divides by this buoyancy term, so 0 has to be
  // caught before the computation. A vbar of 0.73 and a density of 1.0 give 0.27 and pass. The
  // sign of s is not compared with the buoyancy here.
  if (RefuseZeroBuoyancy(kCaption, s, 1.0 - static_cast<double>(vbar) * density)) return;
  const BoundarySpreads b =
      BoundarySpreadsAtMidColumn(meniscus, bottom, rpm, massKDa, vbar, density, temperature, s, spread);
  // The typed numbers are not range-checked in this handler, so an input that makes a spread or
  // the ratio infinite or not-a-number is stopped here, before the text is formatted.
  if (!ResultDefined(kCaption, {b.d, b.spreadS, b.spreadD, b.ratio})) return;
  ShowResult(kCaption,
             Format("for M=%.0f kDa, s = %.2f S (D = %.2e F), heterogeneity delta-s/s=%.3f\n(at v=%.3f "
                    "ml/g, density=%.4f g/ml, w = %.0f rpm)\nspread from heterogeneity in s = "
                    "%.4fcm\nspread from diffusion = %0.4f cm\n ratio (diff-broadening)/(heterogeneous "
                    "s-value broadending) = %e",
                    double{massKDa}, double{s}, b.d, double{spread}, double{vbar}, double{density},
                    double{rpm}, b.spreadS, b.spreadD, b.ratio));
}

// ---- 461 -------------------------------------------------------------------------------------------
void CmCalcRadialDilution(CommandWindow& w) {
  constexpr const char* kCaption = "CALCULATE RADIAL DILUTION";
  if (nScans <= 0) return;
  CommandWindow::PromptScope prompts(w);
  if (RefuseWithoutFitLimits()) return;
  float s = 0;
  if (!Ask(&s, 5, "enter s-value [Da]", kCaption)) return;
  // x = s omega^2 t of the last scan in time; the fractions follow from it alone.
  const double sSeconds = s * 1e-13;
  // ByTime turns a rank in time into a scan number, both counted from 1, so rank nScans is the
  // latest scan even when the files were loaded in another order. For s = 5 S and an omega^2 t of
  // 1e11 per second, x = 5e-13 * 1e11 = 0.05.
  const double x = sSeconds * LoadedScans().W2t(LoadedScans().ByTime(nScans));
  double allScans = 0;
  // Each scan contributes the average plateau over its own span from the start to its own time.
  // The order does not matter for a mean, so storage order serves here.
  for (int i = 1; i <= nScans; ++i) allScans += RadialDilutionAveragePlateau(sSeconds * LoadedScans().W2t(i));
  // The return on nScans <= 0 at the top keeps this divisor above 0.
  allScans /= nScans;
  // A floating species starts at the bottom.
  const bool floating = s < 0;
  // The sign of s also sets the sign of x, so one exponential serves both directions. With x =
  // 0.05 a meniscus at 6.0 cm gives 6.0 * 1.0513 = 6.308 cm; with x = -0.05 a bottom at 7.2 cm
  // gives 7.2 * 0.9512 = 6.849 cm, nearer the axis.
  const double reference = floating ? Bottom : Meniscus;
  const double boundary = reference * std::exp(x);
  const double last = RadialDilutionPlateau(x) * 100, average = RadialDilutionAveragePlateau(x) * 100;
  allScans *= 100;
  if (!ResultDefined(kCaption, {boundary, last, average, allScans})) return;
  // Both texts take the same six numbers in the same order: s, the starting radius, the boundary
  // and three percentages. A placeholder changed in one must be changed in the other and in the
  // snprintf call below.
  const char* format =
      floating
          ? "a non-diffusing particle with s = %.3f S \nwith the bottom at %.3f cm would have a boundary "
            "position of %.3fcm in the last scan\nradial dilution increases the plateau concentration at "
            "the time of the last scan to %.3f%% of the loading concentration\nthe average plateau "
            "concentration during sedimenation from t=0 to t(last scan) is %.3f%% of the loading "
            "concentration\n(this is the effective concentration required for modeling the boundary "
            "position at the time of the last scan)\nin the average for all scans, the effective plateau "
            "concentration during sedimentation is %.3f%% of the loading concentration"
          : "a non-diffusing particle with s = %.3f S\nwith the meniscus at %.3f cm would have a boundary "
            "position of %.3fcm in the last scan\nradial dilution reduces the plateau concentration at the "
            "time of the last scan to %.3f%% of the loading concentration\nthe average plateau "
            "concentration during sedimenation from t=0 to t(last scan) is %.3f%% of the loading "
            "concentration\n(this is the effective concentration required for modeling the boundary "
            "position at the time of the last scan)\nin the average for all scans, the effective plateau "
            "concentration during sedimentation is %.3f%% of the loading concentration";
  char text[1000];
  std::snprintf(text, sizeof text, format, double{s}, reference, boundary, last, average, allScans);
  ShowResult(kCaption, text);
}

// ---- 463 -------------------------------------------------------------------------------------------
void CmCalcPressure(CommandWindow& w) {
  if (nScans <= 0) return;
  CommandWindow::PromptScope prompts(w);
  // The speed of scan 1 stands for the whole run; the headers of later scans are not consulted.
  const double omega = AngularVelocity(LoadedScans().Header(1).fRpm);
  // The middle is taken by radius, not by volume: 6.0 and 7.2 cm give 6.6 cm. The cast makes the
  // sum a double before it is halved.
  const double middle = (static_cast<double>(Bottom) + Meniscus) / 2;
  const double atBottom = ColumnPressureBar(fBufferDensity, Meniscus, Bottom, omega * omega);
  const double atMiddle = ColumnPressureBar(fBufferDensity, Meniscus, middle, omega * omega);
  ShowResult(
      "CALCULATE RADIAL DILUTION",
      Format("pressure at the bottom is %.3f bar\npressure in the middle of the solution column is %.3f bar",
             atBottom, atMiddle));
}

// ---- 462, 545 --------------------------------------------------------------------------------------
constexpr const char* kMomentCaption = "CALCULATE SW BY SECOND MOMENT";

// The second moments of the loaded scans; the scans' fits become their equivalent steps, the table
// of s against time goes to the clipboard.  Nothing changes when a scan's moment is not defined.
void CalculateSwBySecondMoment(CommandWindow& w, bool differential) {
  if (nScans <= 0) return;
  {
    // The inner block ends this scope before the fit is marked available and the repaint is
    // requested. The returns inside the block leave the whole function, so a refusal reaches
    // neither.
    CommandWindow::PromptScope prompts(w);
    if (RefuseWithoutFitLimits()) return;
    if (differential && nScans < 2) {
      ShowResult(kMomentCaption, "the differential second moment needs at least two scans");
      return;
    }
    // The box offers just OK and its answer is not read, so the calculation follows in any case.
    ShowResult(
        kMomentCaption,
        "subtract all systematic noise from raw data first\n(this will involve integrating the area under "
        "the raw data)\ncheck that plateaus are established (within 0.1cm of right fit limit)");

    // These vectors count from 0 while LoadedScans counts scans from 1, hence the i - 1 below. The
    // sizes are valid because nScans is at least 1 here.
    std::vector<SecondMomentScan> scans(static_cast<std::size_t>(nScans));
    std::vector<int> timeOrder(static_cast<std::size_t>(nScans));
    for (int i = 1; i <= nScans; ++i) {
      SecondMomentScan& scan = scans[static_cast<std::size_t>(i - 1)];
      scan.radius = LoadedScans().Radius(i);
      scan.signal = LoadedScans().Signal(i);
      scan.points = LoadedScans().Points(i);
      scan.fitFirst = LoadedScans().FitFirst(i);
      scan.fitLast = LoadedScans().FitLast(i);
      scan.time = LoadedScans().Time(i);
      scan.w2t = LoadedScans().W2t(i);
      scan.rpm = LoadedScans().Header(i).fRpm;
      // The entry is an index into scans, so the scan number from ByTime is lowered by 1. If scan
      // 3 is the earliest, ByTime(1) is 3 and timeOrder[0] becomes 2.
      timeOrder[static_cast<std::size_t>(i - 1)] = LoadedScans().ByTime(i) - 1;
    }
    SecondMomentResult result;
    const int status = IntegrateSecondMoments(scans, timeOrder, Meniscus, FitRightLim, differential, &result);
    // This test has to stay ahead of the loops below. They overwrite the scans' fits and the
    // clipboard, and a failure found later would leave a mixture of old fits and new steps.
    if (status != kMomentOk) {
      // failedScan counts from 0 and the file names from 1.
      const int failed = result.failedScan + 1;
      ShowResult(kMomentCaption, std::string("scan ") + ppScanFileName[failed] +
                                     ": second moment not defined (check the plateau and the fit limits)");
      return;
    }

    // Each scan's fit: the step of its plateau at its equivalent boundary.
    for (int i = 1; i <= nScans; ++i) {
      // Plateau and boundary are read by storage position, like the scans vector, and not by rank
      // in time.
      const double plateau = result.plateau[static_cast<std::size_t>(i - 1)];
      const double boundary = result.boundary[static_cast<std::size_t>(i - 1)];
      // Every point of the scan gets a value, also outside the fit limits, so nothing of an
      // earlier fit remains. With a plateau of 0.8 and a boundary at 6.5 cm, a point at 6.49 gets
      // 0 and one at 6.51 gets 0.8; a point exactly on the boundary gets 0.
      for (int k = 1; k <= LoadedScans().Points(i); ++k)
        ppScanFit[i][k] = LoadedScans().Radius(i)[k] > boundary ? static_cast<float>(plateau) : 0.0f;
    }
    // The length of the result's table sets the row count, not nScans. tableS is read over the
    // same rows and must be at least as long as tableTime.
    const int rows = static_cast<int>(result.tableTime.size());
    // The extra element is slot 0, which stays unused: the rows are filled from 1 to rows, while
    // the result's own tables count from 0.
    std::vector<float> time(static_cast<std::size_t>(rows) + 1), s(static_cast<std::size_t>(rows) + 1);
    for (int k = 1; k <= rows; ++k) {
      time[static_cast<std::size_t>(k)] =
          static_cast<float>(result.tableTime[static_cast<std::size_t>(k - 1)]);
      s[static_cast<std::size_t>(k)] = static_cast<float>(result.tableS[static_cast<std::size_t>(k - 1)]);
    }
    // The columns count from 1 as well, so slot 0 is a null pointer and s sits in slot 1. Both
    // vectors must outlive the copy call, which is given their raw pointers.
    const float* columns[] = {nullptr, s.data()};
    CopyColumnsToClipboard(time.data(), columns, 1, rows, 1, nullptr);

    // The two texts differ in wording alone and share the three numbers after them, in that order.
    // The table is copied before this box appears, since the box tells the user that it is in the
    // clipboard.
    ShowResult(
        kMomentCaption,
        Format(differential ? "sw = %.4f S\nsw was averaged over scans, each determined by differential "
                              "second moment\naverage plateau concentration is %f\ncalculated loading "
                              "concentration is %f\n(table sw vs time is stored in clipboard)"
                            : "sw = %.4f S\nsw was averaged over scans, each integrated from 0 to "
                              "t\naverage effective concentration is %f\ncalculated loading concentration "
                              "is %f\n(table sw vs time is stored in clipboard)",
               result.sw, result.meanConcentration, result.loadingConcentration));
  }
  // The data pane shows the steps as the fit.
  bFitAvailable = 1;
  // Control gets here after a completed calculation alone, when the fit of each scan has been
  // replaced by its step.
  w.RequestRepaint();
}

// The response table takes handlers whose one argument is the window, so these two wrappers fix
// the choice between integrating from the start and the differential form.
void CmCalcSwSecondMoment(CommandWindow& w) { CalculateSwBySecondMoment(w, false); }
void CmCalcSwDifferentialSecondMoment(CommandWindow& w) { CalculateSwBySecondMoment(w, true); }

}  // namespace

// The handlers are local to this file, so other code reaches them through the entries made here.
void BindCellCalculators(CommandWindow& w) {
  w.BindHandler(CM_CALC_BOUNDARY_BROADENING, CmCalcBoundaryBroadening);
  w.BindHandler(CM_CALC_RADIAL_DILUTION, CmCalcRadialDilution);
  w.BindHandler(CM_CALC_PRESSURE, CmCalcPressure);
  w.BindHandler(CM_CALC_SW_SECOND_MOMENT, CmCalcSwSecondMoment);
  w.BindHandler(CM_CALC_SW_DIFFERENTIAL_SECOND_MOMENT, CmCalcSwDifferentialSecondMoment);
}
