// The layouts of the parameter dialog for the discrete species and the interacting systems.

#include "resources/params_dialogs.h"
#include "resources/params_layout.h"

namespace params_layout {

namespace {

// Titles shared by several layouts, M and D variants alike, so only the id identifies one.
const char* const kNoninteracting = "noninteracting species model";
const char* const kZone = "analytical zone centrifugation for non-interacting species";

// The four components of the discrete family and the options below them.  mOrD: "M" or "D".
Layout Discrete(const char* mOrD, const char* fourth, ControlState fourthState) {
  Layout l;
  Component(l, 1, "Component 1", "c tot", mOrD, "s", 0);
  Component(l, 2, "Component 2", "c", mOrD, "s", 1);
  Component(l, 3, "Component 3", "c", mOrD, "s", 2);
  // fourthState reaches only this component, so a caller can disable it while its fields stay in
  // the layout.
  Component(l, 4, fourth, "c", mOrD, "s", 3, fourthState);
  AddOptions(l, 4, {});
  return l;
}

Layout DiscreteDAndS(ControlState fourthState) {
  Layout l = Discrete("D", "Comp.4/Buffer", fourthState);
  l.push_back(WideCheck(450, "c1 nonideal", 2, 4));
  return l;
}

// Components 1-3 and the lamella of the zone models.
Layout Zone(const char* mOrD) {
  Layout l;
  Component(l, 1, "Component 1", "c tot", mOrD, "s", 0);
  Component(l, 2, "Component 2", "c", mOrD, "s", 1);
  Component(l, 3, "Component 3", "c", mOrD, "s", 2);
  // 425/428 are the ids of the fourth component's s, free here because the zone models have only
  // three components.
  Pair(l, 425, 428, "lamella width", 3, 1);
  AddOptions(l, 4, {});
  return l;
}

Layout Electrophoresis() {
  Layout l;
  Component(l, 1, "Component 1", "c tot", "D", "v", 0);
  Component(l, 2, "Component 2", "c", "D", "v", 1);
  Component(l, 3, "Component 3", "c", "D", "v", 2);
  Component(l, 4, "Component 4", "c", "D", "v", 3);
  AddOptions(l, 4, {.bottom = false});
  // The bottom option is left out so that its ids 436/437 can serve as the cell length; with it,
  // both ids would be in the layout twice.
  Pair(l, 436, 437, "Length", 2, 5);
  SetState(l, 436, kDisabled);
  return l;
}

Layout StokesRadii() {
  Layout l;
  for (int k = 1; k <= 4; ++k) {
    Component(l, k, "Component " + std::to_string(k), k == 1 ? "I tot" : "I", "R", "s", k - 1);
    // The ids advance by 7 per component, so s has check box 404, 411, 418 or 425, and its edit is
    // 3 higher, up to 428 for component 4. Both are disabled, which leaves s visible but closed to
    // input.
    const int s = 401 + 7 * (k - 1) + 3;
    SetState(l, s, kDisabled);
    SetState(l, s + 3, kDisabled);
  }
  AddOptions(l, 4, {.ti = nullptr, .ri = nullptr, .meniscus = false, .bottom = false});
  return l;
}

Layout Cumulants() {
  Layout l;
  Pair(l, 402, 405, "I tot", 0, 0);
  Pair(l, 403, 406, "mu1/S^2 = Dz (F)", 0, 1);
  Pair(l, 410, 413, "mu2/S^4  (F^2)", 0, 2);
  Pair(l, 417, 420, "mu3/S^6 (F^3)", 0, 3);
  Pair(l, 432, 433, "Baseline", 0, 4);
  return l;
}

// Two-species self-association: monomer and oligomer, total concentration and log10 K.
Layout TwoSpecies(const char* mOrD, const char* oligomer, const char* logK) {
  Layout l;
  l.push_back(Text(kFirstStaticId, "Monomer", 0, 0));
  Pair(l, 403, 406, mOrD, 0, 1);
  Pair(l, 404, 407, "s", 0, 2);
  l.push_back(Text(kFirstStaticId + 1, oligomer, 1, 0));
  // Starts disabled: M or D is entered for the monomer alone, s for both species.
  Pair(l, 410, 413, mOrD, 1, 1, kDisabled);
  Pair(l, 411, 414, "s", 1, 2);
  Pair(l, 416, 419, "ctot", 2, 1);
  Pair(l, 417, 420, logK, 2, 2);
  AddOptions(l, 4, {});
  return l;
}

// Three-species self-association: monomer, two oligomers, total concentration and two log10 K.
Layout ThreeSpecies(const char* second, const char* third, const char* logK1, const char* logK2) {
  Layout l;
  l.push_back(Text(kFirstStaticId, "Monomer", 0, 0));
  Pair(l, 403, 406, "M", 0, 1);
  Pair(l, 404, 407, "s", 0, 2);
  l.push_back(Text(kFirstStaticId + 1, second, 1, 0));
  Pair(l, 410, 413, "M", 1, 1, kDisabled);
  Pair(l, 411, 414, "s", 1, 2);
  l.push_back(Text(kFirstStaticId + 2, third, 2, 0));
  // The third species' M and s go to 423/426 and 425/428, because 416-421 hold the total
  // concentration and the two constants in pair 3.
  Pair(l, 423, 426, "M", 2, 1, kDisabled);
  Pair(l, 425, 428, "s", 2, 2);
  Pair(l, 416, 419, "ctot", 3, 0);
  Pair(l, 417, 420, logK1, 3, 1);
  Pair(l, 418, 421, logK2, 3, 2);
  AddOptions(l, 4, {});
  return l;
}

Layout NonidealSingle() {
  Layout l;
  Pair(l, 402, 405, "cload", 0, 0);
  Pair(l, 404, 407, "s", 0, 1);
  Pair(l, 403, 406, "D", 0, 2);
  // ks in 409/412, kd in 416/419, the repulsive switch 410 and the signal 440 have the same ids in
  // NonidealMultiSpecies, so a change of id concerns both.
  Pair(l, 409, 412, "log10 (ks)", 1, 0);
  Pair(l, 416, 419, "log10 (kd)", 1, 1);
  l.push_back(WideCheck(410, "repulsive", 1, 2));
  l.push_back(WideCheck(411, "Polynomial s(c) and D(c)", 2, 0));
  l.push_back(WideCheck(424, "CsCl s(c) and D(c) (molar)", 2, 1));
  l.push_back(LabeledEdit(440, "Signal per mg/ml", 2, 2));
  AddOptions(l, 4, {.ti = "Fit Time Independent Noise"});
  return l;
}

// Check box and edit ids are matched by hand, with no fixed distance between them: c of species 2
// is 442/443, because 409/412 hold ks. An id cannot be computed from the species number, so look
// each one up here.
Layout NonidealMultiSpecies() {
  Layout l;
  Pair(l, 402, 405, "cload 1 (weight)", 0, 0);
  Pair(l, 404, 407, "s1", 0, 1);
  Pair(l, 403, 406, "D1", 0, 2);
  // Pair takes the check box first and the edit second, whichever id is larger: here 423 is the
  // check box and 420 the edit.
  Pair(l, 423, 420, "overlay concentration fract", 0, 3);
  Pair(l, 442, 443, "cload 2 (weight)", 1, 0);
  Pair(l, 411, 414, "s2", 1, 1);
  Pair(l, 418, 413, "D2", 1, 2);
  Pair(l, 446, 428, "overlay concentration fract.", 1, 3);
  Pair(l, 422, 426, "cload 3 (weight)", 2, 0);
  Pair(l, 445, 421, "s3", 2, 1);
  Pair(l, 415, 427, "D3", 2, 2);
  Pair(l, 408, 438, "overlay concentration fract", 2, 3);
  Pair(l, 409, 412, "log10 (ks)", 3, 0);
  Pair(l, 416, 419, "log10 (kd)", 3, 1);
  l.push_back(WideCheck(410, "repulsive", 3, 2, kDisabled));
  l.push_back(LabeledEdit(440, "(weight) signal per mg/ml", 3, 3));
  l.push_back(WideCheck(424, "with synthetic boundary ", 0, 4));
  Pair(l, 401, 439, "at position", 1, 4);
  // Row 5 rather than 4, since row 4 holds the synthetic boundary controls.
  AddOptions(l, 5, {});
  return l;
}

Layout ReactingAB() {
  Layout l;
  l.push_back(Text(kFirstStaticId, "Component A", 0, 0));
  Pair(l, 402, 405, "atot", 0, 1);
  Pair(l, 403, 406, "Ma", 0, 2);
  Pair(l, 404, 407, "sa", 0, 3);
  l.push_back(Text(kFirstStaticId + 1, "Component B", 1, 0));
  Pair(l, 409, 412, "btot", 1, 1);
  Pair(l, 410, 413, "Mb", 1, 2);
  Pair(l, 411, 414, "sb", 1, 3);
  l.push_back(Text(kFirstStaticId + 2, "Complex AB", 2, 0));
  Pair(l, 416, 419, "ab(0)", 2, 1, kDisabled);
  Pair(l, 417, 420, "Mab", 2, 2, kDisabled);
  Pair(l, 418, 421, "sab", 2, 3);
  l.push_back(Text(kFirstStaticId + 3, "Interaction Parameters", 3, 0));
  Pair(l, 425, 428, "log(Ka)", 3, 1);
  // The order is easily misread: 427 belongs to component A and 426, the lower id, to component B.
  l.push_back(LabeledEdit(427, "extico a", 3, 2));
  l.push_back(LabeledEdit(426, "extico b", 3, 3));
  AddOptions(l, 4, {});
  // Radio counts single grid columns and LabeledEdit counts pairs, so the buttons at 0 and 2 with
  // spans of 2 fill pairs 0 and 1, and the grid size at pair 2 follows in the same row. This
  // button starts disabled, which leaves 430 as the one open choice.
  l.push_back(Radio(429, "Experimental Initial Distribution", 1, 0, 6, kDisabled));
  l.push_back(Radio(430, "Constant Initial Distribution", 1, 2, 6));
  Find(l, 429)->span = 2;
  Find(l, 430)->span = 2;
  l.push_back(LabeledEdit(439, "Grid Size", 2, 6));
  l.push_back(LabeledEdit(440, "max dc/c", 3, 6));
  l.push_back(WideCheck(441, "Claverie Simulations", 0, 7, kDisabled));
  Pair(l, 444, 443, "move hat", 1, 7, kDisabled);
  l.push_back(WideCheck(445, "auto s hat", 2, 7));
  l.push_back(WideCheck(446, "fixed dt", 3, 7));
  return l;
}

}  // namespace

// Appends to out without clearing it, so AddContinuousLayouts can add to the same vector. Layouts
// 306 and 574 differ only in the state of component 4, and so do 400 and 573; a change to Discrete
// or DiscreteDAndS thus reaches both of a pair.
void AddDiscreteLayouts(std::vector<platform::DialogResource>& out) {
  out.push_back(Build(306, kNoninteracting, Discrete("M", "Comp. 4/Buffer", kShown)));
  out.push_back(Build(400, kNoninteracting, DiscreteDAndS(kShown)));
  out.push_back(Build(573, kNoninteracting, DiscreteDAndS(kDisabled)));
  out.push_back(Build(574, kNoninteracting, Discrete("M", "Comp. 4/Buffer", kDisabled)));
  {
    Layout l = Zone("M");
    l.push_back(WideCheck(446, "invert band (buffer lamella over sample)", 3, 2));
    out.push_back(Build(316, kZone, l));
  }
  out.push_back(Build(317, kZone, Zone("D")));
  out.push_back(Build(322, "constant force in linear geometry (electrophoresis model) with v (um/sec)",
                      Electrophoresis()));
  out.push_back(Build(339, "Discrete Stokes Radii", StokesRadii()));
  out.push_back(Build(891, "Cumulant Analysis", Cumulants()));

  out.push_back(Build(307, "rapid monomer-dimer self-association", TwoSpecies("D", "Dimer", "log10(Ka)")));
  {
    Layout l = TwoSpecies("M", "Dimer", "log10(Ka)");
    // TwoSpecies leaves pair 3 empty above the options, so the nonideality fields fit in without
    // moving anything.
    Pair(l, 425, 428, "non-ideality log10(ks)", 3, 1);
    l.push_back(LabeledEdit(440, "Signal/(mg/ml)", 3, 2));
    out.push_back(Build(308, "rapid monomer-dimer self-association", l));
  }
  out.push_back(
      Build(309, "rapid monomer-trimer self-association", TwoSpecies("D", "Trimer", "log10(Ka13)")));
  out.push_back(
      Build(310, "rapid monomer-trimer self-association", TwoSpecies("M", "Trimer", "log10(Ka13)")));
  // The same log10(Ka14) sits in different fields: here it is the first constant, 417/420, but in
  // layout 331 the second, 418/421. Code using these fields must tell the two schemes apart.
  out.push_back(Build(330, "Fit and Simulation Parameters for 1-4-8 rapid self-association",
                      ThreeSpecies("Tetramer", "Octamer", "log10(Ka14)", "log10(Ka18)")));
  out.push_back(Build(331, "Fit and Simulation Parameters for 1-2-4 rapid self-association",
                      ThreeSpecies("Dimer", "Tetramer", "log10(Ka12)", "log10(Ka14)")));
  out.push_back(Build(325, "Non-Ideal Sedimentation", NonidealSingle()));
  out.push_back(
      Build(892, "Non-Ideal Sedimentation of Mulitple Species s=s0(1-ks*c), D0=D(1+kd*c) [no backdiffusion]",
            NonidealMultiSpecies()));
  out.push_back(Build(318, "A + B <--> AB", ReactingAB()));
}

}  // namespace params_layout
