// The layouts of the parameter dialog for the continuous distributions and the boundary
// analyses: most are the c(s) layout with a few controls relabelled, added or left out.

#include "resources/params_dialogs.h"
#include "resources/params_layout.h"

namespace params_layout {

namespace {

// Shared by layouts 337, 338, 586 and 588, so the title does not tell them apart; the id does.
const char* const kCsDiscrete = "Sedimentation Coefficient Distribution c(s) with 1 discrete component";

// The continuous model's grid (pair 0), solvent and frictional ratio (pair 1), grid spacing
// (pair 2; its rows 2-4 are free for the variants), the noise and the cell below.
Layout Cs() {
  // The column given to LabeledEdit, Pair and WideCheck counts label-and-field pairs, while Radio
  // counts single grid columns, so pair 3 begins at column 6. The variants refer to these controls
  // by id, so an id changed here must be changed in their Relabel and Remove calls too.
  Layout l;
  l.push_back(LabeledEdit(405, "resolution", 0, 0));
  l.push_back(LabeledEdit(406, "s min", 0, 1));
  l.push_back(LabeledEdit(407, "s max", 0, 2));
  l.push_back(LabeledEdit(413, "confidence level (F-ratio)", 0, 3));
  l.push_back(LabeledEdit(420, "partial spec. volume", 1, 0));
  l.push_back(LabeledEdit(421, "buffer density", 1, 1));
  l.push_back(LabeledEdit(426, "buffer viscosity (Poise)", 1, 2));
  // Check box 416 carries the label and 419 is the edit, so variants rename the pair through 416.
  Pair(l, 416, 419, "frictional ratio", 1, 3);
  l.push_back(WideCheck(417, "s grid from file", 2, 0));
  l.push_back(WideCheck(424, "log spaced s grid", 2, 1));
  AddOptions(l, 5, {.ti = "Fit Time Independent Noise"});
  return l;
}

void Range(Layout& l, const char* low, const char* high) {
  Relabel(l, 406, low);
  Relabel(l, 407, high);
}
void NoGridChecks(Layout& l) { Remove(l, {417, 424}); }
void NoSolvent(Layout& l) { Remove(l, {420, 421, 426}); }
void NoBottom(Layout& l) { Remove(l, {436, 437}); }

// A discrete component beside the distribution: its M or D and its s.
void DiscreteComponent(Layout& l, const char* mOrD) {
  // Takes rows 2 and 3 of pair 2, which Cs leaves empty, so nothing has to be removed first.
  Pair(l, 409, 412, mOrD, 2, 2);
  Pair(l, 411, 414, "s of discrete comp", 2, 3);
}

Layout BimodalFf0() {
  Layout l = Cs();
  // Check box 411 goes with edit 412 here, not with 414 as in DiscreteComponent, since 414 is
  // taken by s-min*.
  Pair(l, 411, 412, "f/f0*", 2, 2);
  l.push_back(LabeledEdit(414, "s-min* ", 2, 3));
  l.push_back(LabeledEdit(428, "s-max*", 2, 4));
  return l;
}

// c(s,ff0): the f/f0 axis beside the s grid, the weight of the 2-D regularization in the place
// of the frictional ratio, and the plot choices (one of them).
Layout Csff0() {
  Layout l = Cs();
  Relabel(l, 405, "resolution s");
  // Has to come before 419 is added again: removing afterwards would delete the new weight field,
  // and not removing would leave 419 in the layout twice.
  Remove(l, {416, 419});
  l.push_back(LabeledEdit(419, "2d reg", 1, 3));
  l.push_back(LabeledEdit(412, "f/f0 min ", 2, 2));
  l.push_back(LabeledEdit(414, "f/f0 max", 2, 3));
  l.push_back(LabeledEdit(428, "resolution f/f0", 2, 4));
  constexpr int kPlotChoice = 2;
  l.push_back(Radio(445, "plot s-ff0", kPlotChoice, 6, 0));
  l.push_back(Radio(442, "plot s-M", kPlotChoice, 6, 1));
  l.push_back(Radio(446, "plot s-R", kPlotChoice, 6, 2));
  l.push_back(Radio(429, "plot s-D", kPlotChoice, 6, 3));
  l.push_back(Radio(430, "plot M-ff0", kPlotChoice, 6, 4));
  return l;
}

Layout LsgStar() {
  Layout l = Cs();
  NoSolvent(l);
  // Together with NoSolvent this empties rows 0-3 of pair 1, where layouts 327 and 538 put their
  // extra pairs.
  Remove(l, {416, 419});
  NoBottom(l);
  return l;
}

// Light scattering: Rh or D grid, integration scale and grid spacing; baseline only.
Layout Dls(const char* low, const char* high) {
  Layout l = Cs();
  Range(l, low, high);
  // Frees rows 0 and 1 of pair 2 for the two scale buttons: radio column 4 is the first column of
  // pair 2, and a span of 2 covers both its columns.
  NoGridChecks(l);
  Remove(l, {431, 455, 434, 435});
  NoBottom(l);
  constexpr int kScale = 3;
  l.push_back(Radio(447, "integrate linear scale", kScale, 4, 0));
  l.push_back(Radio(448, "or integrate log scale", kScale, 4, 1));
  l.push_back(WideCheck(450, "equidistant 1/tau grid", 2, 2));
  l.push_back(WideCheck(451, "equidistant log(1/tau) grid", 2, 3));
  Find(l, 447)->span = 2;
  Find(l, 448)->span = 2;
  return l;
}

Layout VanHoldeWeischet() {
  // Starts empty instead of from Cs, because three ids have other roles here: 416 is a check box
  // of its own, 419 an edit with its own label, and 420 a scan count.
  Layout l;
  l.push_back(LabeledEdit(405, "gofs resolution", 0, 0));
  l.push_back(LabeledEdit(406, "s min", 0, 1));
  l.push_back(LabeledEdit(407, "s max", 0, 2));
  l.push_back(LabeledEdit(413, "confidence level (F-ratio)", 0, 3));
  l.push_back(LabeledEdit(420, "#scans for g*(s)", 1, 0));
  l.push_back(WideCheck(416, "slide frame", 1, 1));
  l.push_back(WideCheck(442, "fit boundary fractions", 1, 2, kDisabled));
  l.push_back(LabeledEdit(419, "vHW resolution", 1, 3));
  AddOptions(l, 5, {.ti = "Fit Time Independent Noise", .bottom = false});
  // 434 comes from AddOptions, so its state can be set only after that call.
  SetState(l, 434, kDisabled);
  return l;
}

}  // namespace

// Appends to out without clearing it. Each block edits its own copy, as the layout functions
// return by value, so no change reaches another layout. The order of the blocks does not matter to
// ParamsDialogResource, which searches by id, as long as no id occurs twice; the first match would
// hide the second.
void AddContinuousLayouts(std::vector<platform::DialogResource>& out) {
  out.push_back(Build(320, "Continuous Sedimentation Coefficient Distribution c(s)", Cs()));
  {
    Layout l = Cs();
    Pair(l, 425, 428, "lamella width", 2, 2);
    out.push_back(
        Build(326, "Analytical Zone Centrifugation Sedimentation Coefficient Distribution c(s)", l));
  }
  {
    Layout l = Cs();
    Range(l, "M min", "M max");
    NoGridChecks(l);
    out.push_back(Build(311, "Continuous Molar Mass Distribution", l));
  }
  {
    Layout l = Cs();
    Range(l, "Mb min", "Mb max");
    Relabel(l, 416, "D");
    NoGridChecks(l);
    out.push_back(Build(321, "Continuous Buoyant Mass Distribution c(Mb) with Prior D", l));
  }
  {
    Layout l = Cs();
    Relabel(l, 416, "D (1e-7cm^2/s)");
    out.push_back(Build(336, "Continuous s Distribution c(s) with Prior D", l));
  }
  {
    Layout l = Cs();
    Relabel(l, 416, "mass/length (Da/nm)");
    out.push_back(Build(332, "Continuous c(s) for linear rods", l));
  }
  {
    Layout l = Cs();
    // The two roles are exchanged: vbar becomes the value with the check box, in 416/419, and the
    // frictional ratio the plain edit 420. Code that reads these fields has to know the layout.
    Relabel(l, 416, "vbar");
    Relabel(l, 420, "frictional ratio");
    out.push_back(Build(604, "Continuous c(s) with fix f/f0 and floating vbar", l));
  }
  {
    Layout l = Cs();
    Relabel(l, 416, "Ks");
    Pair(l, 425, 428, "bs", 2, 2);
    out.push_back(Build(873, "c(s) for ideal sedimentation with general scaling law s=Ks*M^bs", l));
  }
  {
    Layout l = Cs();
    Range(l, "M min", "M max");
    Relabel(l, 416, "Ks");
    // bs is a plain edit here, unlike in layout 873, because 425 serves as the calibrate box.
    l.push_back(LabeledEdit(428, "bs", 2, 2));
    l.push_back(WideCheck(425, "calibrate", 2, 3));
    l.push_back(WideCheck(409, "no diffusional deconvolution (i.e., ls-g*(s))", 0, 4));
    Find(l, 409)->span = 4;
    out.push_back(Build(888, "c(M) for ideal sedimentation with general scaling law s=Ks*M^bs", l));
  }
  {
    Layout l = Cs();
    Relabel(l, 416, "persistence length (nm)");
    l.push_back(LabeledEdit(412, "dehydrated cross- section (nm^2)", 2, 2));
    l.push_back(LabeledEdit(414, "monomer Mw (Da)", 2, 3));
    l.push_back(LabeledEdit(428, "hydration (g/g)", 2, 4));
    out.push_back(Build(605, "Continuous c(s) for worm-like chains", l));
  }
  {
    Layout l = Cs();
    l.push_back(LabeledEdit(412, " Mw ", 2, 2));
    l.push_back(LabeledEdit(414, "s-min ", 2, 3));
    l.push_back(LabeledEdit(428, "s-max", 2, 4));
    out.push_back(Build(329, "Continuous c(s) with Conformational Change", l));
  }
  out.push_back(Build(340, "Continuous c(s) with Bimodal Frictional Ratio", BimodalFf0()));
  {
    Layout l = BimodalFf0();
    // 411, 412, 414 and 428 already belong to the bimodal fields, so the species takes other ids,
    // in the free rows of pair 3.
    Pair(l, 445, 443, "M of discrete comp", 3, 0);
    Pair(l, 418, 438, "s of discrete comp", 3, 1);
    out.push_back(
        Build(871, "Continuous c(s) with Bimodal Frictional Ratio and 1 Extra Discrete Species", l));
  }
  {
    Layout l = Cs();
    DiscreteComponent(l, "D of discrete comp");
    out.push_back(Build(337, kCsDiscrete, l));
  }
  {
    Layout l = Cs();
    DiscreteComponent(l, "M of discrete comp");
    out.push_back(Build(338, kCsDiscrete, l));
  }
  {
    Layout l = Cs();
    DiscreteComponent(l, "M of discrete comp");
    Remove(l, {416, 419});
    l.push_back(Text(kMofsTableTextId, "M(s) (kDa/S) in c:\\ravlen\\mofs.dat", 0, 4));
    Find(l, kMofsTableTextId)->span = 6;
    out.push_back(Build(588, kCsDiscrete, l));
  }
  {
    Layout l = Cs();
    DiscreteComponent(l, "M of discrete comp");
    Pair(l, 410, 443, "log(ks/(mg/ml))", 3, 0);
    Pair(l, 445, 427, "log(kD/(mg/ml))", 3, 1);
    l.push_back(Text(kFirstStaticId, "nonideal sedimentation estimate based on ", 3, 2));
    // Columns 6 and 7 are the two halves of pair 3, so both buttons stand in one row below the
    // text.
    constexpr int kEstimate = 4;
    l.push_back(Radio(449, "data", kEstimate, 6, 3));
    l.push_back(Radio(448, "fit", kEstimate, 7, 3));
    l.push_back(LabeledEdit(440, "signal/(mg/ml)", 3, 4));
    out.push_back(Build(586, kCsDiscrete, l));
  }
  out.push_back(Build(596, "Continuous c(s,ff0)", Csff0()));
  {
    Layout l = Csff0();
    // Reuses 416, which Csff0 took out. Its usual edit 419 holds the 2-D weight there, so 443 is
    // the edit. Likewise 411 goes with 427, as 414 is the f/f0 maximum.
    Pair(l, 416, 443, "Mapp discrete species", 0, 4);
    Pair(l, 411, 427, "s discrete species", 1, 4);
    out.push_back(Build(599, "Continuous c(s) with 1 discrete species", l));
  }
  {
    Layout l = Cs();
    Range(l, "v min [um/sec]", "v max [um/sec]");
    NoSolvent(l);
    NoGridChecks(l);
    NoBottom(l);
    // 417 and 420 were taken out above and return here as one pair. NoGridChecks and NoSolvent
    // must run first, or they would delete it.
    Pair(l, 417, 420, "D (constant)", 2, 0);
    SetState(l, 434, kDisabled);
    out.push_back(
        Build(328, "Continuous c(v) for linear geometry (Electrophoretic Mobility Distribution)", l));
  }
  out.push_back(Build(319, "least-squares g*(s)", LsgStar()));
  {
    Layout l = LsgStar();
    Pair(l, 409, 412, "M of discrete comp", 1, 0);
    Pair(l, 411, 414, "s of discrete comp", 1, 1);
    Pair(l, 436, 437, "Bottom", 2, 6);
    out.push_back(Build(538, "least-squares g*(s) with 1 discrete component", l));
  }
  {
    Layout l = LsgStar();
    Range(l, "v min [um/sec]", "v max [um/sec]");
    NoGridChecks(l);
    out.push_back(Build(323, "least-squares g*(s) for linear force (electrophoresis)", l));
  }
  {
    Layout l = LsgStar();
    Pair(l, 425, 428, "lamella width", 1, 0);
    out.push_back(Build(327, "least-squares g*(s) for analytical zone centrifugation ", l));
  }
  out.push_back(Build(324, "direct boundary van Holde-Weischet", VanHoldeWeischet()));
  out.push_back(
      Build(333, "Continuous Hydrodynamic Radius Distribution (for DLS)", Dls("Rh min (nm)", "Rh max (nm)")));
  out.push_back(Build(334, "Continuous Diffusion Coefficient Distribution (for DLS)", Dls("D min", "D max")));
  {
    Layout l = Dls("Rh min (nm)", "Rh max (nm)");
    Relabel(l, 416, "time interval (min)");
    // Dls keeps the baseline pair 432/433; the time course goes without it.
    Remove(l, {432, 433});
    out.push_back(Build(335, "Time Course Rh-Distribution(t) (for DLS)", l));
  }
}

}  // namespace params_layout
