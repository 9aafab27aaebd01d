/*
 * Composes the text that describes a fit, for the main window and for print, and draws the
 * window's version. Nothing is cached: each call reads the globals and the fit vector afresh, so
 * the text is as current as the last packing of that vector. ComposeFitInfoRows and
 * ComposePrintedFitInfoRows share the helpers for files, rmsd, vbar and signal, and a flag passed
 * to two of them selects the wording. ShowFitInfo first records a new best rmsd and refreshes the
 * panes, then draws the rows. The continuous models supply their three rows through an installed
 * callback, which ModelRows asks before it tries its own models.
 */
#include "fit/fit_info.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <utility>

#include "fit/evaluation_hooks.h"
#include "fit/globals.h"
#include "fit/rmsd.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "numerics/statistics.h"
#include "numerics/text_format.h"
#include "platform/core/status_text.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

namespace {

// Reads as 0 while there is no fit vector, so rows can be composed before one exists. The index is
// not checked; callers here use entries 1 to 34.
double P(int e) { return pFitParams ? static_cast<double>(pFitParams[e]) : 0.0; }

// The static lives inside the function so that it is constructed at first use, even when a
// composer is installed during static initialization elsewhere.
ContinuousFitInfoRows& ContinuousRows() {
  static ContinuousFitInfoRows rows;
  return rows;
}

// Positions count from 1 in time order, and ByTime turns one into the index of the file name.
// Without names, without an order or outside the range the result is an empty string, never null,
// because it goes straight to a %s.
const char* ScanName(const ScanSetView& scans, int position) {
  if (!ppScanFileName || !scans.HasOrder() || position < 1 || position > scans.Count()) return "";
  const char* name = ppScanFileName[scans.ByTime(position)];
  return name ? name : "";
}

// A cumulant analysis counts each component as included without looking at the flags. Otherwise a
// missing flag array means that none is.
bool Included(int c) { return bCumulantAnalysis || (pbComponentIncluded && pbComponentIncluded[c]); }

// The files, and what the simulation accounts for besides the model.
std::string FilesRow(const ScanSetView& scans, bool printed) {
  std::string row;
  // The printed form takes neither of the first two branches: it names the first and last file
  // even for DLS data and leaves out the radial resolution. The f suffix on 0.001f matters, since
  // a float set to 0.001 does not equal the double 0.001.
  if (bDLSData && !printed)
    row = StringPrintf("fitting file %s", ScanName(scans, 1));
  else if (!printed && xRadialResolution != 0.001f)
    row = StringPrintf("fitting files %s to %s, radial resolution %.4f cm", ScanName(scans, 1),
                       ScanName(scans, scans.Count()), static_cast<double>(xRadialResolution));
  else
    row = StringPrintf("fitting files %s to %s", ScanName(scans, 1), ScanName(scans, scans.Count()));
  // Speed steps take precedence. With bRampOmega set and no speed steps nothing is added.
  if (bVariableSpeed)
    row += " with speedsteps";
  else if (!bRampOmega)
    row += " with effective sedimentation time";
  if (!printed && bAbsorbanceData) {
    const double speed = xScannerSpeed, res = xRadialConvolutionRange;
    if (bSimulateTimeResolution && bSimulateRadialResolution)
      row += StringPrintf(", with scanner speed %.3f cm/min and radial res = %.4f cm", speed, res);
    else if (bSimulateTimeResolution)
      row += StringPrintf(", with scanner speed %.3f cm/min ", speed);
    else if (bSimulateRadialResolution)
      row += StringPrintf(", with scanner radial res = %.4f cm", res);
  }
  if (bInhomogeneousSolvent) row += " with inhomogeneous solvent model";
  return row;
}

// The order of the tests decides when several flags are set: M wins over the Stokes radius, which
// wins over the cumulant label.
std::string FirstValueLabel() {
  if (bFitMAndS) return "M = ";
  if (bDlsStokesRadii) return "R(nm) = ";
  if (bCumulantAnalysis) return "D or mu = ";
  return "D*10e7 = ";
}

std::string DiscreteRow70() {
  std::string row = FirstValueLabel();
  for (int i = 1; i <= 4; ++i) {
    if (!Included(i)) continue;
    // Tested before the cumulant case, so a non-ideal component 1 keeps the fixed-point format and
    // its log10(kd) there too.
    if (i == 1 && bNonidealComponent1)
      row += StringPrintf("%.3f (log10(kd) = %.3f)| ", P(1), static_cast<double>(xLog10Kd));
    else if (bCumulantAnalysis)
      row += StringPrintf("%.3e | ", P(i));
    else
      row += StringPrintf("%.3f | ", P(i));
  }
  return row;
}

std::string DiscreteRow90() {
  // The first two entries hold the cumulants here: P(1) = 2 and P(2) = 1 give 1 / 4 = 0.250.
  // Nothing guards against P(1) = 0, where the floating-point quotient is not finite.
  if (bCumulantAnalysis) return StringPrintf("mu2/(mu1^2) (polydispersity) = %.3f", P(2) / (P(1) * P(1)));
  std::string row = "s = ";
  for (int i = 1; i <= 4; ++i) {
    if (!Included(i)) continue;
    // The s values follow the four M or D values in the vector, so component 1 has entry 5 and
    // component 4 has entry 8.
    if (i == 1 && bNonidealComponent1)
      row += StringPrintf("%.3f (log10(ks) = %.3f)| ", P(5), static_cast<double>(xLog10Ks));
    else
      row += StringPrintf("%.3f | ", P(4 + i));
  }
  return row;
}

std::string DiscreteRow110() {
  std::string row = "c = ";
  for (int i = 1; i <= 4; ++i) {
    // With the buffer correction on, the fourth concentration (entry 12) is not listed, although
    // the fourth component keeps its places in the two rows above.
    if (!Included(i) || (i == 4 && bBufferSedCorrection)) continue;
    row += StringPrintf("%.3f | ", P(8 + i));
  }
  return row + "(first is total, next are fractions)";
}

// Rows 70, 90, 110 of the model; false for the models without them.
bool ModelRows(std::string& r70, std::string& r90, std::string& r110) {
  // An installed composer that returns false should leave the strings alone: the equilibrium
  // branch below does not assign r110, so leftover text would be shown.
  if (ContinuousRows() && ContinuousRows()(r70, r90, r110)) return true;
  if (bDiscreteSpecies) {
    r70 = DiscreteRow70();
    r90 = DiscreteRow90();
    r110 = DiscreteRow110();
  } else if (bNonidealMultiSpecies) {
    r70 = StringPrintf("D1 = %.3f", static_cast<double>(xNonidealD1));
    r90 = StringPrintf("s1 = %.3f", static_cast<double>(xNonidealS1));
    r110 = StringPrintf("c1 = %.3f", pConc ? static_cast<double>(pConc[1]) : 0.0);
    // A positive concentration in entry 27 is what makes species 2 present; entries 28 and 29 are
    // its s and D. Species 3 repeats the pattern with 31, 32 and 33.
    if (P(27) > 0) {
      r70 += StringPrintf(" | D2 = %.3f", P(29));
      r90 += StringPrintf(" | s2 = %.3f", P(28));
      r110 += StringPrintf(" | c2 = %.3f", P(27));
    }
    if (P(31) > 0) {
      r70 += StringPrintf(" | D3 = %.3f", P(33));
      r90 += StringPrintf(" | s3 = %.3f", P(32));
      r110 += StringPrintf(" | c3 = %.3f", P(31));
    }
  } else if (bMonomerDimer || bMonomerTrimer) {
    r70 = bFitMAndS ? StringPrintf("M1 = %.3f, M2 = %.3f", P(1), P(2))
                    : StringPrintf("D1 = %.3f, D2 = %.3f", P(1), P(2));
    r90 = StringPrintf("s1 = %.3f, s2 = %.3f", P(5), P(6));
    r110 = StringPrintf("c=%.3f,lgK=%.3f", P(11), P(3));
  } else if (bMonomer148) {
    // The association models reuse component entries: 1, 2 and 12 hold the masses, 5, 6 and 8 the
    // s values, 3 and 7 the log K values, and 11 the concentration. The 1-2-4 branch below reads
    // the same layout.
    r70 = StringPrintf("M1 = %.0f, M4 = %.0f, M8 = %.0f", P(1), P(2), P(12));
    r90 = StringPrintf("s1 = %.3f, s4 = %.3f, s8 = %.3f", P(5), P(6), P(8));
    r110 = StringPrintf("c=%.3f,lgK14=%.3f, lgK18=%.3f", P(11), P(3), P(7));
  } else if (bMonomer124) {
    r70 = StringPrintf("M1 = %.0f, M2 = %.0f, M4 = %.0f", P(1), P(2), P(12));
    r90 = StringPrintf("s1 = %.3f, s2 = %.3f, s4 = %.3f", P(5), P(6), P(8));
    r110 = StringPrintf("c=%.3f,lgK12=%.3f, lgK14=%.3f", P(11), P(3), P(7));
  } else if (bNonidealSingle) {
    // Here entries 10 and 11 hold log10 values of ks and kd, not the concentrations that the
    // discrete model keeps in them.
    r70 = StringPrintf("D = %.3f, log10 (kd) = %.3f", P(1), P(11));
    r90 = StringPrintf("s = %.3f, log10 (ks) = %.3f", P(5), P(10));
    r110 = StringPrintf("c=%.3f", P(9));
  } else if (bEquilibriumAnalysis) {
    r70 = FirstValueLabel() + StringPrintf("%.0f", P(1));
    // When M is fitted there is no s to show and r90 stays as the caller passed it.
    if (!bFitMAndS) r90 = "s = " + StringPrintf("%.3f | ", P(5));
  } else {
    return false;
  }
  return true;
}

std::string NonidealityRow() {
  // The globals hold log10 of the magnitudes and separate flags hold the signs, so the attractive
  // texts write the minus themselves: a log10 of -2 prints as -1.000e-02 there.
  const double ks = std::pow(10.0, static_cast<double>(xLog10Ks));
  const double kd = std::pow(10.0, static_cast<double>(xLog10Kd));
  const double lks = xLog10Ks, lkd = xLog10Kd, signal = xMultiSpeciesExtinction[1];
  if (bNonidealCoeffSign && bNonidealKdSign)
    return StringPrintf(
        "non-ideality with repulsive ks = %.3e (log10 = %.3f), repulsive kD = %.3e (log10 = %.3f)/(mg/ml), "
        "with (mass signal)/(mg/ml) = %.3f",
        ks, lks, kd, lkd, signal);
  if (bNonidealCoeffSign)
    return StringPrintf(
        "non-ideality with repulsive ks = %.3e (log10 = %.3f), attractive kD = -%.3e (log10 = %.3f)/(mg/ml), "
        "with %.3f mass signal/(mg/ml)",
        ks, lks, kd, lkd, signal);
  if (!bNonidealKdSign)
    return StringPrintf(
        "non-ideality with attractive ks = -%.3e (log10 = %.3f), attractive kD = -%.3e (log10 = "
        "%.3f)/(mg/ml), with %.3f mass signal/(mg/ml)",
        ks, lks, kd, lkd, signal);
  return "";
}

std::string VbarRow() {
  const double v = VBAR, a = xApparentVbar;
  // Vbar counts as floating only together with the inhomogeneous solvent model, the same condition
  // under which it takes a place among the floating parameters. With an apparent vbar it is that
  // value which floats, and VBAR itself stays fixed.
  if (bFloatVbar && bInhomogeneousSolvent)
    return bApparentVbar ? StringPrintf("vbar = %.4f (fix), apparent vbar = %.4f (floating)", v, a)
                         : StringPrintf("vbar = %.4f (floating)", v);
  return bApparentVbar ? StringPrintf("vbar = %.4f (fix), apparent vbar = %.4f (fix)", v, a)
                       : StringPrintf("vbar = %.4f (fix)", v);
}

std::string SyntheticBoundaryRow() {
  std::string row =
      StringPrintf("synthetic boundary at %.3f cm, overlay conc1 fraction = %.3f", P(25), P(26));
  // The overlay fractions of species 2 and 3 are in entries 30 and 34, but whether they appear
  // depends on the concentrations in 27 and 31.
  if (P(27) > 0) row += StringPrintf(" | conc2 fraction = %.3f", P(30));
  if (P(31) > 0) row += StringPrintf(" | conc3 fraction = %.3f", P(34));
  return row;
}

const char* Fl(bool floating) { return floating ? "(fl)" : ""; }

// The format must hold exactly one conversion for a double; a literal percent sign has to be
// written %%.
std::string State(const char* format, double value, bool floating, const char* on, const char* off) {
  return StringPrintf(format, value) + (floating ? on : off);
}

// The buffer and the signal model; the printed form has its own texts for two pieces and the
// nonlinear detection's requested values.
std::string SignalRow(bool printed) {
  std::string row;
  if (bBufferSedCorrection) {
    // The sign is kept apart from the magnitude: 0.5 with bBufSignalPositive clear prints as
    // -0.500.
    row += StringPrintf("buffer: %.3f", bBufSignalPositive ? xBufSignal : -xBufSignal) + Fl(pbBufFit[2]);
    // D and Mb share the flag pbBufFit[0], and refD and refMb share pbBufFit[5]. bFitMAndS decides
    // which of the two gets the mark, so both are never marked at once.
    row += StringPrintf(", D=%.2f", xBufD) + Fl(pbBufFit[0] && !bFitMAndS);
    row += StringPrintf(", s=%.4f", xBufS) + Fl(pbBufFit[1]);
    row += StringPrintf(", Mb=%.1f", xBufMb) + Fl(pbBufFit[0] && bFitMAndS);
    if (bBufMeniscusDiff || bBufRefDiffers) {
      row += StringPrintf(", meniscus diff (s-r)=%.4f", xBufMeniscusDiff) + Fl(pbBufFit[3]);
      row += StringPrintf(", conc. ratio (s/r)=%.3f", xBufConcRatio) + Fl(pbBufFit[4]);
    }
    if (bBufRefDiffers) {
      row += StringPrintf(", refD=%.2f", xBufRefD) + Fl(pbBufFit[5] && !bFitMAndS);
      row += StringPrintf(", refs=%.4f", xBufRefS) + Fl(pbBufFit[6]);
      row += StringPrintf(", refMb=%.2f", xBufRefMb) + Fl(pbBufFit[5] && bFitMAndS);
    }
  }
  const char* floating = " (floating)";
  const char* fix = " (fix)";
  if (bExcitationShadow)
    row += State(printed ? " - excit. cone %.4f" : " - excit. cone = %.4f", xShadowConeRadius, bFitShadowCone,
                 floating, fix);
  if (bTemporalSignalChange && bPhotophysicsExp) {
    row += State(" - kbleach = %.4f 1/h", xPhotophysicsRate, bFitPhotophysicsRate, floating, fix);
    // The limit is stored as a fraction and shown in percent, so 0.25 prints as 25.0000 %. The
    // drift rate below is scaled the same way.
    row += State(" - Alim = %.4f %%", 100.0 * xPhotophysicsLimit, bFitPhotophysicsLimit, floating, fix);
  }
  if (bTemporalSignalChange && bLinearDrift)
    row += State(" - drift = %.3f %%/h", 100.0 * xLinearDriftRate, bFitLinearDrift, floating, fix);
  if (bRadialConvolution)
    row += State(printed ? " - convolution = %.4f" : " - convolution %.4f", xConvolutionWidth,
                 bFitConvolutionWidth, floating, fix);
  if (bRadialMagGradient)
    row += State(" - radial mag factor = %.4f", xRadialMagFactor, bFitRadialMagGradient, floating, fix);
  if (bNonlinearDetection) {
    // The screen shows the values last applied to the data, while the printed form takes the
    // settings.
    const double coeff = printed ? xNonlinearPower : NonlinDetection().xAppliedNonlinPower;
    const double base = printed ? xNonlinearBaseline : NonlinDetection().xAppliedNonlinBaseline;
    row += StringPrintf(" - nonlin coeff = %.4f", coeff) + (bFitNonlinearPower ? floating : fix) +
           StringPrintf(", nonlin baseline = %f", base);
    if (!printed) row += bShowTransformed ? " [showing transformed]" : " [showing non-transformed]";
  }
  if (bJODepletion) {
    row += State(" - JO-s = %.4f", xJOs, bFitJOs, " (float)", fix);
    // Scaled to units of 1e-7: a stored 5e-7 prints as 5.0000. JO-Ks below is stored as a log10
    // and shown as the plain value.
    row += State(" - JO-D = %.4f", 1e7 * xJOD, bFitJOD, " (float)", fix);
    row += State(" - JO-amp = %.4f", xJOAmplitude, bFitJOAmplitude, " (float)", fix);
    row += State(" - JO-Ks = %.4f", std::pow(10.0, static_cast<double>(xJOLogKs)), bFitJOks, " (float)", fix);
  }
  return row;
}

std::string RmsdRow() {
  const double r = xRmsd, n = FitRun().xNFitPoints;
  // SSR is recovered from the rmsd and not summed again: 0.01 over 500 points gives 0.0001 * 500 =
  // 0.05.
  return StringPrintf("rmsd=%f (n=%.0f,SSR=%f)", r, n, r * r * n);
}

std::string RunsRow(const ScanSetView& scans) {
  int from = 1, to = nScans;
  FittedScanPositions(&from, &to);
  float z = 0;
  // The runs test needs the signal, the fitted curves, the time order and the fit ranges. If one
  // is absent z stays 0 and the row is still shown, so 0.00 can also mean that no test was made.
  if (scans.HasSignal() && ppScanFit && scans.HasOrder() && scans.HasFitRange())
    z = RunsTestZ(scans.SignalRows(), ppScanFit, from, to, scans.Order(), scans.FitFirsts(),
                  scans.FitLasts());
  return StringPrintf("Runs test Z (#stddev) = %.2f, Residuals Histogram H = %.1f%%", static_cast<double>(z),
                      static_cast<double>(ResidualHistogramDeviation()));
}

}  // namespace

ContinuousFitInfoRows SetContinuousFitInfoRows(ContinuousFitInfoRows rows) {
  // Returning the previous composer lets a caller put it back later. An empty function uninstalls,
  // because ModelRows tests for one before calling it.
  return std::exchange(ContinuousRows(), std::move(rows));
}

std::vector<FitInfoRow> ComposeFitInfoRows(const ScanSetView& scans) {
  std::vector<FitInfoRow> rows;
  if (scans.Count() <= 0) return rows;
  // Each row carries its own y, so leaving out row 210 leaves a gap and does not move the rows
  // after it.
  rows.push_back({10, FilesRow(scans, false)});
  std::string status;
  if (bMarquardtLevenberg)
    status = StringPrintf("sim #%d, ML step #%d, step #%d     ", FitRun().nSimCount, FitRun().nFitStepCount,
                          FitRun().nFitEvalCount);
  else if (bSimulatedAnnealing)
    status =
        StringPrintf("sim #%d, SA step #%d, step#%d, T=%.3f     ", FitRun().nSimCount, FitRun().nFitStepCount,
                     FitRun().nFitEvalCount, static_cast<double>(FitRun().xSATemperature));
  else
    status = StringPrintf("s%d, step #%d     ", FitRun().nFitStepCount, FitRun().nFitEvalCount);
  rows.push_back({30, status});
  rows.push_back({50, RmsdRow()});
  std::string r70, r90, r110;
  // The result is not needed: the three rows are added in either case and are empty when no model
  // applies.
  ModelRows(r70, r90, r110);
  rows.push_back({70, r70});
  rows.push_back({90, r90});
  rows.push_back({110, r110});
  rows.push_back({130, StringPrintf("Meniscus = %f  ", P(13))});
  rows.push_back({150, bZoneCentrifugation ? StringPrintf("Lamella thickness = %f  ", P(23))
                                           : StringPrintf("Bottom = %f  ", P(14))});
  rows.push_back({170, StringPrintf("fitting %1.4f - %1.4f", static_cast<double>(FitLeftLim),
                                    static_cast<double>(FitRightLim))});
  rows.push_back({190, StringPrintf("Baseline = %f  ", P(15))});
  // Row 210 has two uses, and a fitted start time takes it before the non-ideality text.
  if (bFitT0)
    rows.push_back({210, StringPrintf("t0 for simulation is at %f sec", P(24))});
  else if (bNonidealMultiSpecies)
    rows.push_back({210, NonidealityRow()});
  rows.push_back({230, RunsRow(scans)});
  rows.push_back({250, bNonidealMultiSpecies && bSyntheticBoundary ? SyntheticBoundaryRow() : VbarRow()});
  rows.push_back({270, SignalRow(false)});
  return rows;
}

void ShowFitInfo() { ShowFitInfo(LoadedScans()); }

void ShowFitInfo(const ScanSetView& scans) {
  if (scans.Count() <= 0) return;
  // The best rmsd is lowered before the panes are drawn, so a second call with the same rmsd does
  // not draw them again. With a start of 0.02 and a best of 0.01, an rmsd of 0.009 triggers one
  // update; after that 0.009 is no longer below the best.
  if (xRmsd < FitRun().xStartRmsd && xRmsd < FitRun().xBestRmsd) {
    FitRun().xBestRmsd = xRmsd;
    UpdateDisplaysDuringFit();
  }
  for (const FitInfoRow& row : ComposeFitInfoRows(scans)) platform::ShowStatusText(10, row.y, row.text);
}

void UpdateFitInfo() {
  if (!FitRun().bFitBoundaryFractions) ShowFitInfo();
}

void RedrawFitOverlay() {
  if (!DataPlotExists()) return;
  ShowFitInfo();
  DrawFitOverlay();
}

std::vector<std::string> ComposePrintedFitInfoRows(const ScanSetView& scans) {
  if (bNonidealMultiSpecies) return {};
  // All twelve rows exist from the start because the printed layout goes by index; rows 4 and 5
  // stay empty when no model below fills them.
  std::vector<std::string> rows(12);
  rows[0] = FilesRow(scans, true);
  rows[1] = StringPrintf("s%d, step #%d     ", FitRun().nFitStepCount, FitRun().nFitEvalCount);
  rows[2] = RmsdRow();
  // The order differs from FirstValueLabel: the cumulant label replaces M here, and there is no
  // label for Stokes radii.
  std::string label = bFitMAndS ? "M = " : "D*10e7 = ";
  if (bCumulantAnalysis) label = "D or mu = ";
  rows[3] = label;
  if (bDiscreteSpecies) {
    // These are the plain entries: the printed form adds no log10(kd) or log10(ks) for a non-ideal
    // component 1, and it lists the fourth concentration even with the buffer correction.
    for (int i = 1; i <= 4; ++i)
      if (Included(i)) rows[3] += StringPrintf(bCumulantAnalysis ? "%.3e | " : "%.3f | ", P(i));
    rows[4] = "s = ";
    rows[5] = "c = ";
    for (int i = 1; i <= 4; ++i)
      if (Included(i)) {
        rows[4] += StringPrintf("%.3f | ", P(4 + i));
        rows[5] += StringPrintf("%.3f | ", P(8 + i));
      }
    rows[5] += "(first is total, next are fractions)";
  } else if (SelfAssociationModel()) {
    // Replaces the label already placed in row 3, since these models write their own.
    ModelRows(rows[3], rows[4], rows[5]);
  }
  rows[6] = StringPrintf("Meniscus = %f  ", P(13));
  rows[7] = StringPrintf("Bottom = %f  ", P(14));
  rows[8] = StringPrintf("fitting %1.4f - %1.4f", static_cast<double>(FitLeftLim),
                         static_cast<double>(FitRightLim));
  rows[9] = StringPrintf("Baseline = %f  ", P(15));
  rows[10] = VbarRow();
  rows[11] = SignalRow(true);
  return rows;
}
