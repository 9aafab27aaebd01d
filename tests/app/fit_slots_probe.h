#pragma once
// What the readers of the fit vector do with its entries, found by watching them rather than by
// reading the catalog: the parameter dialog (command 212) as the user drives it, one control at a
// time; the Fit's packing of the floated parameters; the fit report's text; and the model mapping
// that derives entries from others.  Each probe returns the entries (1..34) that the reader
// touched.  The catalog's slot tables are checked against these.

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "distrib/conti_fit_params.h"
#include "fit/fit_report.h"
#include "fit/floating_parameters.h"
#include "resources/params_dialogs.h"
#include "tests/app/parameters_fixture.h"

namespace slotprobe {

using Slots = std::set<int>;

// The fit vector and its flags, entries 1..34.
struct Vector {
  float value[35] = {};
  int flag[35] = {};
  static Vector Now() {
    Vector v;
    for (int k = 1; k <= 34; ++k) {
      v.value[k] = pFitParams[k];
      v.flag[k] = pbFitParams[k];
    }
    return v;
  }
  void Restore() const {
    for (int k = 1; k <= 34; ++k) {
      pFitParams[k] = value[k];
      pbFitParams[k] = flag[k];
    }
  }
};

// What packing reads besides the vector: the component arrays, the extra terms, the start time.
struct Holders {
  float conc[5] = {}, mOrD[5] = {}, s[5] = {}, extra[5] = {};
  int fitConc[5] = {}, fitMOrD[5] = {}, fitS[5] = {}, fitExtra[5] = {}, included[5] = {};
  ExtraFitParam terms[35] = {};
  float startTime = 0;
  std::uint8_t fitStartTime = 0;
  static Holders Now() {
    Holders h;
    for (int c = 1; c <= 4; ++c) {
      h.conc[c] = pConc[c], h.mOrD[c] = pMorD[c], h.s[c] = pS[c], h.extra[c] = pCompExtra[c];
      h.fitConc[c] = pbFitConc[c], h.fitMOrD[c] = pbFitMorD[c], h.fitS[c] = pbFitS[c];
      h.fitExtra[c] = pbFitCompExtra[c], h.included[c] = pbComponentIncluded[c];
    }
    for (int k = 25; k <= 34; ++k) h.terms[k] = ExtraParams[k];
    h.startTime = xSimStartTime;
    h.fitStartTime = bFitSimStartTime;
    return h;
  }
  void Restore() const {
    for (int c = 1; c <= 4; ++c) {
      pConc[c] = conc[c], pMorD[c] = mOrD[c], pS[c] = s[c], pCompExtra[c] = extra[c];
      pbFitConc[c] = fitConc[c], pbFitMorD[c] = fitMOrD[c], pbFitS[c] = fitS[c];
      pbFitCompExtra[c] = fitExtra[c], pbComponentIncluded[c] = included[c];
    }
    for (int k = 25; k <= 34; ++k) ExtraParams[k] = terms[k];
    xSimStartTime = startTime;
    bFitSimStartTime = fitStartTime;
  }
};

inline bool Same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

inline Slots ValueChanges(const Vector& a, const Vector& b) {
  Slots s;
  for (int k = 1; k <= 34; ++k)
    if (!Same(a.value[k], b.value[k])) s.insert(k);
  return s;
}
inline Slots FlagChanges(const Vector& a, const Vector& b) {
  Slots s;
  for (int k = 1; k <= 34; ++k)
    if ((a.flag[k] != 0) != (b.flag[k] != 0)) s.insert(k);
  return s;
}

// The commands that switch to the D-and-s mode or to the M-and-s mode before they select their
// model: their models are only seen in that mode.
inline int ForcedMode(const ModelRow& row) {
  switch (row.command) {
    case CM_ELECTROPHORESIS_DISCRETE_SPECIES:
    case CM_DLS_DISCRETE_STOKES_RADII:
    case CM_DLS_CUMULANT_ANALYSIS:
    case CM_NONIDEAL_SINGLE_SPECIES:
    case CM_NONIDEAL_MULTIPLE_SPECIES:
      return 0;
    case CM_MONOMER_TETRAMER_OCTAMER:
    case CM_MONOMER_DIMER_TETRAMER:
    case CM_AB_COMPLEX_MODEL:
    case CM_CONTINUOUS_CS_NONIDEAL:
    case CM_CONTINUOUS_CS_WITH_MS_TABLE:
    case CM_CONTINUOUS_CS_FF0:
    case CM_CONTINUOUS_CS_FF0_WITH_DISCRETE:
      return 1;
    default:
      break;
  }
  if (row.condition == ModelCondition::MAndSMode) return 1;
  if (row.condition == ModelCondition::DAndSMode) return 0;
  return -1;
}

// The modes a row is used in.
inline std::vector<bool> Modes(const ModelRow& row) {
  const int forced = ForcedMode(row);
  if (forced >= 0) return {forced == 1};
  return {false, true};
}

// The row's model, as its command leaves the flags (the grid in s for the rows over s).
inline void Choose(const ModelRow& row, bool mAndS) {
  for (std::uint8_t* f : modeltest::ModelFlags()) *f = 0;
  bMCDinS = row.gridInS ? 1 : 0;
  bBufferSedCorrection = 0;
  bFitMAndS = mAndS ? 1 : 0;
  SelectModel(&row, [](int, bool) {});
}

// The probes of one row in one mode, each from the same start: the row chosen, the vector as it
// was at the start of the row's probes, its holders unpacked from it.
class Probe {
 public:
  // The start: the vector as it is, every fit flag cleared (as the model commands leave them),
  // component 1 alone included.
  Probe(paramstest::ParametersTest& t, const ModelRow& row, bool mAndS) : t_(t), row_(row), mAndS_(mAndS) {
    Choose(row_, mAndS_);
    for (int k = 1; k <= 34; ++k) pbFitParams[k] = 0;
    for (int k = 25; k <= 34; ++k) ExtraParams[k].bFit = 0;
    bFitSimStartTime = 0;
    for (int c = 1; c <= 4; ++c) pbComponentIncluded[c] = c == 1;
    CopyFitVectorToParams();
    if (row.command == CM_AB_COMPLEX_MODEL || row.command == CM_EQUILIBRIUM_ANALYSIS_PRESET) {
      // A reaction that has an equilibrium: without loadings the complex is not a number, which
      // the dialog refuses to close on.
      const float loading[5] = {0, 0.5f, 0.4f, 0, 1}, mass[5] = {0, 50000, 40000, 0, 1},
                  s[5] = {0, 4, 3, 6, 5};
      for (int c = 1; c <= 4; ++c) pConc[c] = loading[c], pMorD[c] = mass[c], pS[c] = s[c];
      CopyParamsToFitVector();
    }
    start_ = Vector::Now();
    holders_ = Holders::Now();
  }

  void Reset() {
    Choose(row_, mAndS_);
    holders_.Restore();
    start_.Restore();
    CopyFitVectorToParams();
    Choose(row_, mAndS_);
  }

  // Command 212 answered with the values; the vector after it.
  Vector Dialog(const std::map<int, std::string>& values) {
    Reset();
    t_.program.dialogs.clear();
    t_.program.dialogs.permissive([] { return 1u; }, 20);
    t_.Open(values);
    return Vector::Now();
  }

  // The entries some shown control of the row's layout writes: each edit and each check changed
  // alone, against the dialog closed with OK on what it showed.
  Slots DialogSlots(Slots* flagged = nullptr) {
    Slots s;
    const int layout = row_.layout[mAndS_ ? 1 : 0];
    const platform::DialogResource* resource = ParamsDialogResource(layout);
    if (!resource) return s;
    const Vector plain = Dialog({});
    using Kind = platform::ParamControl::Kind;
    for (const platform::ControlDef& c : resource->controls) {
      if (c.state != platform::ControlState::Shown) continue;
      std::vector<std::string> tries;
      if (c.kind == Kind::Edit) tries = {"3.25", "0.0625"};
      if (c.kind == Kind::Check) tries = {"0", "1"};
      for (const std::string& value : tries) {
        const Vector after = Dialog({{c.id, value}});
        for (int k : ValueChanges(plain, after)) s.insert(k);
        for (int k : FlagChanges(plain, after)) {
          s.insert(k);
          if (flagged) flagged->insert(k);
        }
      }
    }
    return s;
  }

  // The entries the row's Fit floats once every flag the dialog offers is set (and the start time
  // of the simulations floated through its command, for the discrete fit): the entries whose
  // value a change of a packed coordinate changes.
  Slots FitSlots(const Slots& flaggable) {
    Reset();
    for (int k : flaggable) pbFitParams[k] = 1;
    CopyFitVectorToParams();
    Slots s;
    const ModelEngine fit = DispatchedModel()->fit;
    if (fit == ModelEngine::FitDiscreteModel) {
      bFitSimStartTime = 1;
      CopyParamsToFitVector();
      bFitSimStartTime = 0;
      for (int k = 1; k <= 34; ++k)
        if (PackedPositionOfEntry(k)) s.insert(k);
    } else if (fit == ModelEngine::ContiSimplexFit) {
      const int n = PackContiFitParams(0, nullptr);
      std::vector<float> v(static_cast<std::size_t>(n) + 1);
      PackContiFitParams(n, v.data());
      const Vector before = Vector::Now();
      for (int j = 1; j <= n; ++j) {
        std::vector<float> moved = v;
        moved[static_cast<std::size_t>(j)] = moved[static_cast<std::size_t>(j)] * 1.25f + 0.125f;
        before.Restore();
        UnpackContiFitParams(moved.data());
        for (int k : ValueChanges(before, Vector::Now())) s.insert(k);
      }
      before.Restore();
    } else if (fit == ModelEngine::FitEquilibriumAnalysis) {
      // The equilibrium fit floats the first component's M alone, when its flag is set.
      if (pbFitParams[1] == 1) s.insert(1);
    }
    return s;
  }

  // The entries whose value or flag the fit report's text shows, with the components included
  // that the row's dialog lets the user include.
  Slots ReportSlots() {
    Reset();
    const platform::DialogResource* resource = ParamsDialogResource(row_.layout[mAndS_ ? 1 : 0]);
    for (int c = 1; c <= 4; ++c) {
      pbComponentIncluded[c] = 0;
      if (resource)
        for (const platform::ControlDef& d : resource->controls)
          if (d.id == 401 + 7 * (c - 1) && d.state != platform::ControlState::Hidden)
            pbComponentIncluded[c] = 1;
    }
    const Vector before = Vector::Now();
    const std::string plain = FitReportText(false) + FitReportText(true);
    Slots s;
    for (int k = 1; k <= 34; ++k) {
      for (int what = 0; what < 2; ++what) {
        before.Restore();
        if (what == 0)
          pFitParams[k] = pFitParams[k] * 1.5f + 0.75f;
        else
          pbFitParams[k] = pbFitParams[k] ? 0 : 1;
        if (FitReportText(false) + FitReportText(true) != plain) s.insert(k);
      }
    }
    before.Restore();
    CopyFitVectorToParams();
    return s;
  }

  // The entries the model mapping writes from the others when the vector is unpacked.
  Slots DerivedSlots() {
    Reset();
    const Vector before = Vector::Now();
    Slots s;
    for (int k = 1; k <= 34; ++k) {
      before.Restore();
      pFitParams[k] = pFitParams[k] * 1.5f + 0.75f;
      const Vector put = Vector::Now();
      CopyFitVectorToParams();
      for (int j : ValueChanges(put, Vector::Now()))
        if (j != k) s.insert(j);
    }
    before.Restore();
    CopyFitVectorToParams();
    return s;
  }

 private:
  paramstest::ParametersTest& t_;
  const ModelRow& row_;
  bool mAndS_;
  Vector start_;
  Holders holders_;
};

inline std::string Text(const Slots& s) {
  std::string t;
  for (int k : s) t += (t.empty() ? "" : " ") + std::to_string(k);
  return t;
}

}  // namespace slotprobe
