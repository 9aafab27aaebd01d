// Filling the parameter dialog's buffer from the model, and reading it back after OK: the steps
// that every layout shares.  A control of the buffer holds the base value of its place (a
// component's concentration, M or D, s and their fit flags; the cell and noise options) unless
// the model keeps another value there; the predicates below name those models.

#include <cstdio>
#include <cstdlib>

#include "app/command_window.h"
#include "app/params_box.h"
#include "app/params_text.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "models/fit_slots.h"
#include "models/model_catalog.h"
#include "platform/core/prompts.h"
#include "plot/distribution_plot.h"
#include "scandata/globals.h"

namespace {

// What the model keeps in the places of the component values, read from its fit slots; without a
// model (no layout), from the model flags.
struct Places {
  bool zone = false;                      // the lamella width (slot 23) in place of the fourth s
  bool sizeAndShape = false;              // the f/f0 grid (lowest f/f0 in slot 10): the plot choices
  bool sizeAndShapeWithDiscrete = false;  // ... with its discrete species in slots 16 and 17
  bool scalingLaw = false;                // the scaling law's Ks and exponent (slots 11 and 18)
  bool nonidealDiscreteCs = false;        // log10 ks and kD of a discrete species (slots 20 and 21)
  bool nonidealSpecies = false;           // log10 ks of the non-ideal species (slot 10): "repulsive"
};

// Decides what the shared controls mean, for filling and again for reading back. With a null row
// the model flags decide each time, so they must not change between the two.
// sizeAndShapeWithDiscrete is set only along with sizeAndShape.
Places PlacesOf(const ModelRow* row) {
  namespace m = slot_meaning;
  Places p;
  if (!row) {
    p.zone = bZoneCentrifugation != 0;
    p.sizeAndShape = bCsff0 || bCsff0PlusDiscrete;
    p.sizeAndShapeWithDiscrete = bCsff0PlusDiscrete != 0;
    p.scalingLaw = bCsScalingLaw || bFMScalingLaw;
    p.nonidealDiscreteCs = bCsPlusNonidealDiscrete != 0;
    p.nonidealSpecies = bNonidealSingle || bNonidealMultiSpecies;
    return p;
  }
  p.zone = HasSlot(*row, 23, m::kLamellaWidth);
  p.sizeAndShape = HasSlot(*row, 10, m::kLowestFf0);
  p.sizeAndShapeWithDiscrete = p.sizeAndShape && HasSlot(*row, 16, m::kDiscreteM);
  p.scalingLaw = HasSlot(*row, 18, m::kScalingLawExponent);
  p.nonidealDiscreteCs = HasSlot(*row, 20, m::kLog10Ks);
  p.nonidealSpecies = HasSlot(*row, 10, m::kLog10Ks);
  return p;
}

// CanCloseParams skips its number checks of sz426, sz427 and sz428 under the same condition,
// because these fields may then hold the word "buffer". The two conditions must change together.
bool BufferMode() { return bDiscreteSpecies && bBufferSedCorrection; }
bool Extrapolation() { return bLsGExtrapolation != 0; }
// Asked once to fill sz440 and once to read it. The answers must agree, or xFixedDt would land in
// xSignalPerMgMl.
bool SignalPerMgMlShown() { return bAssocNonideal || ModelHas(ModelProperty::NonidealSedimentation); }
// M and D are shown with decimals where they are D values or grid values.
bool MOrDWithDecimals() { return !bFitMAndS || ModelHas(ModelProperty::SelfAssociation) || bContinuousModel; }

using params_text::Format;
using params_text::Number;
using params_text::State;
void Text(char (&field)[kParamsEditSize], const char* text) { Format(field, "%s", text); }

// Several controls carry a different value by model, and the first matching case wins. ReadChecks
// must test the cases in the same order, or a check would return to another flag than the one it
// showed.
void FillChecks(ParamsTransferBuffer& b, const Places& p) {
  b.st401 = State(pbComponentIncluded[1]);
  b.st408 = State(pbComponentIncluded[2]);
  b.st415 = State(pbComponentIncluded[3]);
  b.st422 = State(pbComponentIncluded[4]);
  b.st402 = State(pbFitConc[1]);
  b.st409 = State(bFMScalingLaw ? bFMNoDiffusion : pbFitConc[2]);
  // For the extrapolation st416 is shown inverted: checked means bSeparateScanSets is off, so
  // ReadChecks inverts it again.
  if (Extrapolation())
    b.st416 = State(!bSeparateScanSets);
  else if (p.sizeAndShapeWithDiscrete)
    b.st416 = State(bFitDiscreteM);
  else if (p.scalingLaw)
    b.st416 = State(bFitScalingKs);
  else
    b.st416 = State(pbFitConc[3]);
  b.st423 = State(pbFitConc[4]);
  b.st403 = State(pbFitMorD[1]);
  b.st417 = State(pbFitMorD[3]);
  b.st424 = State(pbFitMorD[4]);
  if (p.nonidealDiscreteCs)
    b.st410 = State(bFitLog10Ks);
  else if (p.nonidealSpecies)
    b.st410 = State(bNonidealCoeffSign);
  else
    b.st410 = State(pbFitMorD[2]);
  b.st404 = State(pbFitS[1]);
  b.st418 = State(pbFitS[3]);
  b.st411 = State(p.sizeAndShapeWithDiscrete ? bFitDiscreteS : pbFitS[2]);
  b.st425 = State(p.zone ? bFitZoneParam : p.scalingLaw ? bFitScalingBs : pbFitS[4]);
  // Shown checked also when only the automatic variation is on; after OK bFitBaseline takes the
  // state of the check.
  b.st432 = State(bFitBaseline || blocalAutoVaryBaseline);
  b.st434 = State(blocalVaryMeniscus);
  b.st436 = State(blocalVaryBottom);
  if (p.sizeAndShape && !p.zone) {
    b.st429 = State(b2DShowD);
    b.st430 = State(b2DShowMFf0);
  }
  b.st431 = State(blocalFitTimeIndepNoise);
  b.st455 = State(blocalFitRINoise);
  b.st441 = State(bClaverieAlgorithm);
  b.st444 = State(bMovingHatAlgorithm);
  if (Extrapolation())
    b.st442 = State(FitRun().bFitBoundaryFractions);
  else if (p.sizeAndShape)
    b.st442 = State(b2DShowM);
  else
    b.st442 = State(bAutoFEAlgorithm);
  // For the c(s,ff0) models st445 stands for no plot choice at all: it is checked when all four
  // b2DShow flags are 0 and unchecked as soon as one is set.
  if (Extrapolation())
    b.st445 = State(bExtrapResultAsDGds);
  else if (p.sizeAndShape)
    b.st445 = State(!b2DShowM && !b2DShowRh && !b2DShowD && !b2DShowMFf0);
  else if (p.nonidealDiscreteCs)
    b.st445 = State(bFitLog10Kd);
  else
    b.st445 = State(bAutoSGrid);
  b.st446 = State(p.sizeAndShape ? b2DShowRh : bFixedDt);
  b.st447 = State(bLocalBaseline);
  b.st448 = State(!bLocalBaseline);
  if (p.nonidealDiscreteCs) {
    b.st449 = State(bCtotFromData);
    b.st448 = State(!bCtotFromData);
  } else {
    b.st449 = State(bLocalBottom);
    b.st450 = State(!bLocalBottom);
  }
  // Each pair holds a choice and its opposite. ReadChecks takes only the first of the pair, here
  // st451 and st453.
  b.st451 = State(bLocalMeniscus);
  b.st452 = State(!bLocalMeniscus);
  b.st453 = State(bLocalConc);
  b.st454 = State(!bLocalConc);
}

// The text is what returns after OK, so a value keeps only the digits shown even when nobody edits
// it: a concentration of 0.1234567 is shown as 0.12346 and comes back as 0.12346.
void FillTexts(ParamsTransferBuffer& b, const Places& p) {
  Format(b.sz405, "%.5f", static_cast<double>(pConc[1]));
  Format(b.sz412, "%.5f", static_cast<double>(pConc[2]));
  Format(b.sz419, "%.5f", static_cast<double>(pConc[3]));
  if (BufferMode())
    Text(b.sz426, "buffer");
  else
    Format(b.sz426, "%.5f", static_cast<double>(pConc[4]));
  // With %.0f a molar mass of 45000.4 is shown as 45000, which is close enough, but a D value of
  // 0.6 would become 1, so D needs the decimals.
  const char* mOrD = MOrDWithDecimals() ? "%.5f" : "%.0f";
  Format(b.sz406, mOrD, static_cast<double>(pMorD[1]));
  Format(b.sz413, mOrD, static_cast<double>(pMorD[2]));
  Format(b.sz420, mOrD, static_cast<double>(pMorD[3]));
  // This field and sz443 work as a pair: log10 Kd here and log10 Ks there, or s of the discrete
  // species here and its M there.
  if (p.nonidealDiscreteCs)
    Format(b.sz427, "%.3f", static_cast<double>(xLog10Kd));
  else if (p.sizeAndShapeWithDiscrete)
    Format(b.sz427, "%.3f", static_cast<double>(xDiscreteS));
  else if (BufferMode())
    Text(b.sz427, "buffer");
  else
    Format(b.sz427, mOrD, static_cast<double>(pMorD[4]));
  Format(b.sz407, "%.5f", static_cast<double>(pS[1]));
  Format(b.sz414, "%.5f", static_cast<double>(pS[2]));
  Format(b.sz421, "%.5f", static_cast<double>(pS[3]));
  if (BufferMode())
    Text(b.sz428, "buffer");
  else if (p.zone)
    Format(b.sz428, "%.5f", static_cast<double>(xZoneParam));
  else if (p.scalingLaw)
    Format(b.sz428, "%.3e", static_cast<double>(xScalingBs));
  else
    Format(b.sz428, "%.5f", static_cast<double>(pS[4]));
  Format(b.sz433, "%.5f", static_cast<double>(xBaseline));
  Format(b.sz435, "%.4f", static_cast<double>(Meniscus));
  // For electrophoresis the field holds a length, not the position of the bottom; ReadTexts adds
  // the meniscus to it again.
  Format(b.sz437, "%.4f", static_cast<double>(bElectrophoresis ? xElectrophoresisLength : Bottom));
  // Shown in percent: a tolerance of 0.001 appears as 0.100.
  Format(b.sz438, "%.3f", 100.0 * static_cast<double>(xFitTolerance));
  Format(b.sz439, "%.0f", static_cast<double>(nGridSize));
  Format(b.sz440, "%.4f", SignalPerMgMlShown() ? xSignalPerMgMl : xFixedDt);
  if (p.nonidealDiscreteCs)
    Format(b.sz443, "%.3f", static_cast<double>(xLog10Ks));
  else if (p.sizeAndShapeWithDiscrete)
    Format(b.sz443, "%.1f", static_cast<double>(xDiscreteM));
  else
    Format(b.sz443, "%.2f", xAutoSGridValue);
}

// The texts: the component values, the cell and the values other models keep in their places.
void ReadTexts(const ParamsTransferBuffer& b, const Places& p) {
  pConc[1] = Number(b.sz405);
  pConc[2] = Number(b.sz412);
  pConc[3] = Number(b.sz419);
  // In buffer mode the text is a word, which would be read as 0 and wipe the stored concentration.
  if (!BufferMode()) pConc[4] = Number(b.sz426);
  pMorD[1] = Number(b.sz406);
  pMorD[2] = Number(b.sz413);
  pMorD[3] = Number(b.sz420);
  // Each value goes to its own global and to its fit slot, so that the fit vector agrees with it
  // at once. The discrete species has a third copy in pCompExtra.
  if (p.nonidealDiscreteCs) {
    xLog10Kd = Number(b.sz427);
    pFitParams[21] = xLog10Kd;
  } else if (p.sizeAndShapeWithDiscrete) {
    xDiscreteS = Number(b.sz427);
    pCompExtra[2] = xDiscreteS;
    pFitParams[17] = xDiscreteS;
  } else {
    pMorD[4] = Number(b.sz427);
  }
  pS[1] = Number(b.sz407);
  pS[2] = Number(b.sz414);
  pS[3] = Number(b.sz421);
  if (p.zone)
    xZoneParam = Number(b.sz428);
  else if (p.scalingLaw)
    xScalingBs = Number(b.sz428);
  else
    pS[4] = Number(b.sz428);
  xBaseline = Number(b.sz433);
  if (p.nonidealDiscreteCs) {
    xLog10Ks = Number(b.sz443);
    pFitParams[20] = xLog10Ks;
  } else if (p.sizeAndShapeWithDiscrete) {
    xDiscreteM = Number(b.sz443);
    pCompExtra[1] = xDiscreteM;
    pFitParams[16] = xDiscreteM;
  }
  // The old positions must be taken before both are overwritten, for the comparison further down.
  const float meniscus = Meniscus, bottom = Bottom;
  Meniscus = Number(b.sz435);
  // Needs the new Meniscus from the line above: a meniscus of 6.0 and a length of 0.4 put the
  // bottom at 6.4. Fit slot 14 takes the same value.
  if (bElectrophoresis) {
    xElectrophoresisLength = Number(b.sz437);
    Bottom = Meniscus + xElectrophoresisLength;
    pFitParams[14] = Bottom;
  } else {
    Bottom = Number(b.sz437);
  }
  // The comparison is exact, so rounding to the four decimals shown counts as a change too: a
  // meniscus of 6.01234 returns as 6.0123 and sets the flag.
  if (Meniscus != meniscus || Bottom != bottom) bChangedSinceRun = 1;
  if (SignalPerMgMlShown()) xSignalPerMgMl = LeadingNumber(b.sz440);
}

// The chained assignments give a model's own flag, the component array and the fit slot one state,
// since they describe the same fit choice. Any non-zero check counts as set.
void ReadChecks(const ParamsTransferBuffer& b, const Places& p) {
  pbComponentIncluded[1] = b.st401 != 0;
  pbComponentIncluded[2] = b.st408 != 0;
  pbComponentIncluded[3] = b.st415 != 0;
  pbComponentIncluded[4] = b.st422 != 0;
  pbFitConc[1] = b.st402 != 0;
  pbFitConc[2] = b.st409 != 0;
  pbFitConc[4] = b.st423 != 0;
  if (Extrapolation()) {
    bSeparateScanSets = !b.st416;
  } else if (p.sizeAndShapeWithDiscrete) {
    bFitDiscreteM = pbFitCompExtra[1] = pbFitParams[16] = b.st416 != 0;
  } else if (p.scalingLaw) {
    bFitScalingKs = pbFitConc[3] = pbFitParams[11] = b.st416 != 0;
    if (bFMScalingLaw) bFMNoDiffusion = pbFitConc[2] = pbFitParams[10] = b.st409 != 0;
  } else {
    pbFitConc[3] = b.st416 != 0;
  }
  pbFitMorD[1] = b.st403 != 0;
  pbFitMorD[3] = b.st417 != 0;
  pbFitMorD[4] = b.st424 != 0;
  if (p.nonidealDiscreteCs) {
    bFitLog10Ks = pbFitParams[20] = b.st410 != 0;
  } else {
    pbFitMorD[2] = b.st410 != 0;
    // Here the check is a choice of sign, not a fit flag. It passes through pbFitMorD[2] to both
    // sign flags, and the fit flag is then cleared so that M or D of component 2 is not floated.
    if (p.nonidealSpecies) {
      bNonidealCoeffSign = bNonidealKdSign = pbFitMorD[2] != 0;
      pbFitMorD[2] = 0;
    }
  }
  pbFitS[1] = b.st404 != 0;
  pbFitS[3] = b.st418 != 0;
  if (p.sizeAndShapeWithDiscrete)
    bFitDiscreteS = pbFitCompExtra[2] = pbFitParams[17] = b.st411 != 0;
  else
    pbFitS[2] = b.st411 != 0;
  if (p.zone)
    bFitZoneParam = b.st425 != 0;
  else if (p.scalingLaw)
    bFitScalingBs = b.st425 != 0;
  else
    pbFitS[4] = b.st425 != 0;
  bFitBaseline = b.st432 != 0;
  blocalVaryMeniscus = b.st434 != 0;
  blocalVaryBottom = b.st436 != 0;
  blocalFitTimeIndepNoise = b.st431 != 0;
  blocalFitRINoise = b.st455 != 0;
  if (Extrapolation()) {
    FitRun().bFitBoundaryFractions = b.st442 != 0;
    bExtrapResultAsDGds = b.st445 != 0;
  } else if (p.nonidealDiscreteCs) {
    bFitLog10Kd = pbFitParams[21] = b.st445 != 0;
  }
  bLocalBaseline = b.st447 != 0;
  if (p.nonidealDiscreteCs)
    bCtotFromData = b.st449 != 0;
  else
    bLocalBottom = b.st449 != 0;
  bLocalMeniscus = b.st451 != 0;
  bLocalConc = b.st453 != 0;
}

// The plot choices of the c(s,ff0) models; a changed one rebuilds the two-dimensional plot.
void ReadPlotChoice(CommandWindow& w, const ParamsTransferBuffer& b, const ParamsDialogMemory& m,
                    const Places& p) {
  // In other models st442, st445 and st446 stand for other options, so reading them here would
  // alter the plot choices by accident.
  if (!p.sizeAndShape) return;
  b2DShowD = b.st429 != 0;
  b2DShowMFf0 = b.st430 != 0;
  b2DShowM = b.st442 != 0;
  if (b.st445) b2DShowM = b2DShowRh = b2DShowD = b2DShowMFf0 = 0;
  b2DShowRh = b.st446 != 0;
  // Compares with the choices noted when the buffer was filled, so the plot is rebuilt only on a
  // difference. The tests against 0 turn the flags into bool first.
  if ((b2DShowM != 0) != m.showM || (b2DShowRh != 0) != m.showRh || (b2DShowD != 0) != m.showD ||
      (b2DShowMFf0 != 0) != m.showMFf0) {
    Create2DDistributionPlot();
    w.Invalidate(true);
  }
}

}  // namespace

// The plot choices are noted from the globals as they stand before the dialog. The same memory
// must be handed to ReadBackParamsTransfer, which measures a change against it.
void FillParamsTransfer(ParamsTransferBuffer& b, ParamsDialogMemory& m) {
  const Places p = PlacesOf(m.model);
  FillChecks(b, p);
  FillTexts(b, p);
  m.showM = b2DShowM != 0;
  m.showRh = b2DShowRh != 0;
  m.showD = b2DShowD != 0;
  m.showMFf0 = b2DShowMFf0 != 0;
}

// The plot step comes last, so a rebuild starts from texts and checks that are already in the
// model.
void ReadBackParamsTransfer(CommandWindow& w, const ParamsTransferBuffer& b, const ParamsDialogMemory& m) {
  const Places p = PlacesOf(m.model);
  ReadTexts(b, p);
  ReadChecks(b, p);
  ReadPlotChoice(w, b, m, p);
}
