/*
 * Turns the state of a running continuous-model fit into status lines and, when the fit has
 * improved, redraws its distribution and curves. The values come from global settings, the fit
 * counters and the pFitParams table, so a parameter vector has to be unpacked into them before the
 * rows are composed. Composing the rows is kept apart from writing them to the screen. The redraw
 * works from the solution blocks left by the last evaluation and comes before the rows are
 * written; no new fit evaluation is started here.
 */
#include "distrib/conti_fit_display.h"

#include <string>

#include "distrib/conti_fit_params.h"
#include "distrib/conti_results.h"
#include "distrib/distribution_display.h"
#include "distrib/fitted_curves.h"
#include "distrib/globals.h"
#include "fit/evaluation_hooks.h"
#include "fit/globals.h"
#include "lamm/model_properties.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "numerics/text_format.h"
#include "platform/core/debug_log.h"
#include "platform/core/program_paths.h"
#include "platform/core/status_text.h"

namespace {

double D(float v) { return static_cast<double>(v); }
// Gives 0 while no parameter table exists, so the rows can be composed before one is set up. The
// index itself is not checked.
double Entry(int e) { return pFitParams ? D(pFitParams[e]) : 0.0; }

std::string CountersRow() {
  switch (RunningContiSearch()) {
    case ContiSearch::MarquardtLevenberg:
      return StringPrintf("sim #%d, ML step #%d, step #%d         ", FitRun().nSimCount,
                          FitRun().nFitStepCount, FitRun().nFitEvalCount);
    case ContiSearch::Annealing:
      return StringPrintf("sim #%d, SA step #%d, step #%d, T=%.3f        ", FitRun().nSimCount,
                          FitRun().nFitStepCount, FitRun().nFitEvalCount, D(FitRun().xSATemperature));
    // Leaves the switch for the return below it, so the simplex wording is also the fallback for
    // any other value.
    case ContiSearch::Simplex:
      break;
  }
  return StringPrintf("s%d, step #%d        ", FitRun().nFitStepCount, FitRun().nFitEvalCount);
}

// The first flag that matches decides the row, so the order of the tests is a priority: with
// bCsff0 and bCsScalingLaw both set, the ff0 grid is shown and the scaling constants are not. A
// model that matches no test gets the plain frictional ratio.
std::string ModelRow() {
  if (bCsff0 || bCsff0PlusDiscrete)
    return StringPrintf("ff0 min = %f, ff0 max = %f, nff0 = %f        ", D(ff0min), D(ff0max),
                        D(ff0resolution));
  if (bBoundaryAnalysis || bLsGStar || bLsGStarPlusDiscrete) return "";
  if (bCsInvariantD) return StringPrintf("D = %f        ", D(xInvariantD));
  // In this model the value shown as D is held in xFrictionalRatio, unlike the case above, which
  // has its own variable.
  if (bCMInvariantD) return StringPrintf("D = %f        ", D(xFrictionalRatio));
  if (bCsBimodalFf0 || bCsBimodalFf0PlusDiscrete)
    return StringPrintf("frict ratio = %f, except when s is within [%.2f,%.2f]: ff0 = %f",
                        D(xFrictionalRatio), D(xBimodalSLow), D(xBimodalSHigh), D(xFf0Second));
  if (bCsPlusNonidealDiscrete)
    return StringPrintf("frict ratio = %f, log10ks = %f, log10kd = %f        ", D(xFrictionalRatio),
                        D(xLog10Ks), D(xLog10Kd));
  if (bCsWormlikeChain)
    return StringPrintf(
        "persistence length = %.2f nm, dehydr. cross-section = %.2f nm^2, Monomer Mw = %.0f Da, hydration = "
        "%.2f, vbar = %.4f     ",
        D(xWlcPersistenceLength), D(xWlcCrossSection), D(xWlcMonomerMw), D(xWlcHydration), D(VBAR));
  if (bCsScalingLaw || bFMScalingLaw)
    return StringPrintf("Ks = %.3e 1/S, bs = %.3f          ", D(xScalingKs), D(xScalingBs));
  if (bCsFixFf0FloatVbar)
    return StringPrintf("frict ratio = %f, vbar = %.4f        ", D(xFrictionalRatio), D(VBAR));
  if (bCsWithMsTable) return StringPrintf("M(s) as in %s", szMofsFile.c_str());
  return StringPrintf("frict ratio = %f        ", D(xFrictionalRatio));
}

std::string BufferRow() {
  auto fl = [](bool floats) { return floats ? "(fl)" : ""; };
  // The sign is kept apart from the value: xBufSignal = 0.25 with bBufSignalPositive clear prints
  // -0.250.
  std::string row = StringPrintf("buffer: %.3f", bBufSignalPositive ? xBufSignal : -xBufSignal);
  row += fl(pbBufFit[2]);
  // Slot 0 of pbBufFit serves D or Mb, and slot 5 below serves refD or refMb. bFitMAndS selects
  // which of each pair is printed, so a slot's floating mark appears once.
  if (!bFitMAndS) row += StringPrintf(",D=%.2f", xBufD) + fl(pbBufFit[0]);
  row += StringPrintf(",s=%.4f", xBufS) + fl(pbBufFit[1]);
  if (bFitMAndS) row += StringPrintf(", Mb=%.1f", xBufMb) + fl(pbBufFit[0]);
  if (bBufMeniscusDiff || bBufRefDiffers) {
    row += StringPrintf(", meniscus diff (s-r)=%.4f", xBufMeniscusDiff) + fl(pbBufFit[3]);
    row += StringPrintf(", conc. ratio (s/r)=%.3f", xBufConcRatio) + fl(pbBufFit[4]);
  }
  if (bBufRefDiffers) {
    if (!bFitMAndS) row += StringPrintf(", refD=%.2f", xBufRefD) + fl(pbBufFit[5]);
    row += StringPrintf(", refs=%.4f", xBufRefS) + fl(pbBufFit[6]);
    if (bFitMAndS) row += StringPrintf(", refMb=%.2f", xBufRefMb) + fl(pbBufFit[5]);
  }
  return row;
}

// Again the first match wins: an active buffer correction takes this row from the discrete
// species, except in the bCsPlusDiscreteD model. The non-ideal species is tested before the
// general property so that its two extra constants are shown.
std::string DiscreteOrBufferRow() {
  if (bCsPlusDiscreteD)
    return StringPrintf("discrete component s = %.3f, D = %.3f", D(xDiscreteS), D(xDiscreteD));
  if (bBufferSedCorrection) return BufferRow();
  if (bCsPlusNonidealDiscrete)
    return StringPrintf("discrete component s = %.3f, M = %.3f, log(ks) = %.3f, log(kD) = %.3f",
                        D(xDiscreteS), D(xDiscreteM), D(xLog10Ks), D(xLog10Kd));
  if (SelectedModelHas(ModelProperty::DiscreteSpeciesByM))
    return StringPrintf("discrete component s = %.3f, M = %.3f", D(xDiscreteS), D(xDiscreteM));
  return "";
}

std::string VbarRow() {
  // Floating needs both flags; bFloatVbar alone still reports a fixed value. With bApparentVbar
  // set, it is the apparent value that floats and VBAR is reported as fixed.
  if (bFloatVbar && bInhomogeneousSolvent) {
    if (bApparentVbar)
      return StringPrintf("vbar = %.4f (fix), apparent vbar = %.4f (floating)", D(VBAR), D(xApparentVbar));
    return StringPrintf("vbar = %.4f (floating)", D(VBAR));
  }
  if (bApparentVbar)
    return StringPrintf("vbar = %.4f (fix), apparent vbar = %.4f (fix)", D(VBAR), D(xApparentVbar));
  return StringPrintf("vbar = %.4f (fix)", D(VBAR));
}

// One term of the fluorescence row in its floating or fixed form.
std::string Term(bool floats, const char* floating, const char* fixed, double value) {
  // Either string may become the format, so both must hold exactly one floating-point conversion,
  // and a literal percent sign must be written as %%.
  return StringPrintf(floats ? floating : fixed, value);
}

// Unlike the model row, these terms are independent: each active effect appends its own text, and
// the row stays empty when none is active.
std::string FluorescenceRow() {
  std::string row;
  if (bExcitationShadow)
    row += Term(bFitShadowCone, " - excit. cone = %.4f (floating)", " - excit. cone = %.4f (fix)",
                D(xShadowConeRadius));
  if (bTemporalSignalChange && bPhotophysicsExp) {
    row += Term(bFitPhotophysicsRate, " - kbleach = %.4f 1/h (floating)", " - kbleach = %.4f 1/h (fix)",
                D(xPhotophysicsRate));
    // The limit is stored as a fraction and shown in percent: 0.05 prints as 5.0000 %.
    row += Term(bFitPhotophysicsLimit, " - Alim = %.4f %% (floating)", " - Alim = %.4f %% (fix)",
                100 * D(xPhotophysicsLimit));
  }
  if (bTemporalSignalChange && bLinearDrift)
    row += Term(bFitLinearDrift, " - drift = %.3f %%/h (floating)", " - drift = %.3f %%/h (fix)",
                100 * D(xLinearDriftRate));
  // The fixed form shows no value, so this term does not go through Term.
  if (bRadialConvolution)
    row += bFitConvolutionWidth ? StringPrintf(" - w convolution %.4f (floating)", D(xConvolutionWidth))
                                : std::string(" - w convolution (fix)");
  if (bRadialMagGradient)
    row += Term(bFitRadialMagGradient, " - radial mag factor = %.4f (floating)",
                " - radial mag factor = %.4f (fix)", D(xRadialMagFactor));
  if (bNonlinearDetection) {
    row += StringPrintf(bFitNonlinearPower ? " - nonlin coeff = %.4f (floating), nonlin baseline = %f"
                                           : " - nonlin coeff = %.4f (fix), nonlin baseline = %f",
                        D(xNonlinearPower), D(xNonlinearBaseline));
    row += bShowTransformed ? " [showing transformed]" : " [showing non-transformed]";
  }
  if (bJODepletion) {
    row += Term(bFitJOs, " - JO-s = %.4f (float)", " - JO-s = %.4f (fix)", D(xJOs));
    // Scaled for reading: a stored 6e-7 prints as 6.0000.
    row += Term(bFitJOD, " - JO-D = %.4f (float)", " - JO-D = %.4f (fix)", 1e7 * D(xJOD));
    row += Term(bFitJOAmplitude, " - JO-amp = %.4f (float)", " - JO-amp = %.4f (fix)", D(xJOAmplitude));
  }
  return row;
}

// The distribution of the solution in the blocks, its fitted curves and its plot.
void RenewDistribution() {
  if (CalculateppAFit() != 0) return;  // no solved system yet
  // The copy must precede the conversion, which turns the copied amplitudes into the densities
  // that are plotted.
  CopySolutionToValues();
  ConvertAmplitudesToDensity();
  RedrawDistributionDisplayDuringFit();
}

}  // namespace

// Returns the same eight rows at fixed heights on every call, with empty text where a row does not
// apply. The lamella thickness (entry 23) takes the place of the bottom (entry 14) in zone
// centrifugation.
std::vector<FitInfoRow> ComposeContiFitParamRows() {
  return {{70, CountersRow()},
          {90, StringPrintf("rmsd=%e             ", D(xRmsd))},
          {110, ModelRow()},
          {130, bZoneCentrifugation ? StringPrintf("Lamella thickness = %f             ", Entry(23))
                                    : StringPrintf("Bottom = %f             ", Entry(14))},
          {150, StringPrintf("Meniscus = %f           ", Entry(13))},
          {170, DiscreteOrBufferRow()},
          {190, VbarRow()},
          {210, FluorescenceRow()}};
}

// The plots are renewed only on a strict improvement, while the rows are written on every call, so
// the rmsd shown can be above the best. With a best of 0.0052, another 0.0052 redraws nothing and
// 0.0051 does. An rmsd that is not a number fails the comparisons and also leaves the plots alone.
void DisplayBestContiParams() {
  WriteDebugLog("\nStarting DisplayBestContiParams");
  // Only a solved system is shown: not the empty blocks of the fit's set-up, nor a refused run.
  if (xRmsd < FitRun().xStartRmsd && xRmsd < FitRun().xBestRmsd && hNeqBlock && xContiSSR < 1e10) {
    // Display also moves the fit's state: this lowers the mark that later calls must beat, so
    // skipping a call changes what the next one redraws.
    FitRun().xBestRmsd = xRmsd;
    RenewDistribution();
    UpdateDisplaysDuringFit();
  }
  for (const FitInfoRow& row : ComposeContiFitParamRows()) platform::ShowStatusText(10, row.y, row.text);
  WriteDebugLog(" --> DONE");
}

// Unpacking comes first because the rows read the applied values, not the vector. The rmsd and the
// solution blocks stay those of the last evaluation, even when the vector is a different point.
void ApplyAndDisplayContiParams(float* vector) {
  UnpackContiFitParams(vector);
  DisplayBestContiParams();
}
