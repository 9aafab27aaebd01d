#pragma once
// What the engines decide from the model alone, as one value: the properties of the selected
// model.  The rows of the model catalog (models/model_catalog.h) list them; the engines sit below
// the catalog and cannot include it, so the catalog publishes, once at program start, what each
// of its model flags tells of the model (the properties every row owning the flag has), and
// SelectedModelProperties() gathers them from the flags that are set now.  Thus the engines read
// the catalog's columns and never a list of model flags of their own: a new model's row reaches
// them with no engine edit.
//
// The answer follows the flags, not the last selection: a flag a test sets alone counts as the
// model whose flag it is, and a refined model as its base where its base's flag is set.
//
// Thread: the flags are GUI-thread state; read it there (or before a worker starts).

#include <cstdint>
#include <span>

// One column of the catalog each.
enum class ModelProperty : std::uint32_t {
  None = 0,
  SType = 1u << 0,                         // an s-type distribution (with the buffer's sedimentation, the
                                           // peak conversion to M and the s family of the engines)
  SelfAssociation = 1u << 1,               // a self-associating system of monomer and oligomers
  ConcentrationDependent = 1u << 2,        // its Lamm solutions take the concentration-dependent arrays
  NonidealSedimentation = 1u << 3,         // its species sediment non-ideally (signal per mg/ml shown)
  DiscreteComponent = 1u << 4,             // its distribution carries a discrete species beside the grid
                                           // (the realtime update shows it, the entropy leaves it out)
  DiscreteSpeciesInFitInfo = 1u << 5,      // the fit info's f/f0 row names s1 and M1 of its discrete species
  ListedOverGrid = 1u << 6,                // its distribution is copied over its grid (not over M or D);
                                           // so are its prior's abscissae
  PeakLabels = 1u << 7,                    // its peaks are labelled with their molar mass or sw
  MfReadout = 1u << 8,                     // the right-button readout gives M and f/f0 of an s, and its
                                           // peaks are labelled with M rather than sw
  SRangeHighlight = 1u << 9,               // the s range of the fit is highlighted on its distribution
  RealtimeSDistribution = 1u << 10,        // the realtime update shows an s distribution
  WizardJudgesEnds = 1u << 11,             // the wizard judges the ends of its distribution ...
  WizardLeavesEnds = 1u << 12,             // ... unless this holds as well
  KeepsSavedFitParameters = 1u << 13,      // a data load keeps its saved fit parameters ...
  DropsSavedFitParameters = 1u << 14,      // ... unless this holds as well (nor does the fit save them)
  NoBufferMismatch = 1u << 15,             // buffer-mismatch mode is refused for it
  CsFromContinuousBase = 1u << 16,         // the c(s) command starts from the continuous base, not in place
  GridAbscissa = 1u << 17,                 // besides the s-type ones, its distribution lies over its grid
  SOrOtherAbscissa = 1u << 18,             // a continuous model whose grid is not in M
  DiscretePointFamily = 1u << 19,          // its result has a discrete point beside the distribution
  TwoDimensionalGrid = 1u << 20,           // its grid has two abscissae, s and f/f0
  NonDiffusing = 1u << 21,                 // its grid species do not diffuse (step boundaries)
  LightScatteringDistribution = 1u << 22,  // a distribution of light-scattering data
  GlobalSolverGeometry = 1u << 23,         // a cell geometry that only the global-state solvers solve
                                           // (the solver object refuses it)
  AssociationSolver = 1u << 24,            // its species are solved by the association solvers
  FittedAsOneTerm = 1u << 25,              // the linear amplitudes fit its species as one term
  SavesFitParameters = 1u << 26,           // the continuous fit saves its parameters for the next data
                                           // (unless DropsSavedFitParameters holds as well)
  DiscreteSpeciesByM = 1u << 27,           // its discrete species is given by s and M (fit display)
  OwnMassRelation = 1u << 28,              // its molar masses come from a relation of its own, not f/f0
};
constexpr ModelProperty operator|(ModelProperty a, ModelProperty b) {
  return static_cast<ModelProperty>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

// A set of properties: those of a model.
class ModelProperties {
 public:
  constexpr ModelProperties() = default;
  constexpr ModelProperties(ModelProperty p)
      : bits_(static_cast<std::uint32_t>(p)) {}  // NOLINT: a set of one
  static constexpr ModelProperties All() { return ModelProperties(~0u); }

  // Whether it has the property; for a set of properties, whether it has any of them.
  constexpr bool Has(ModelProperty p) const { return (bits_ & static_cast<std::uint32_t>(p)) != 0; }
  constexpr ModelProperties operator|(ModelProperties o) const { return ModelProperties(bits_ | o.bits_); }
  constexpr ModelProperties operator&(ModelProperties o) const { return ModelProperties(bits_ & o.bits_); }
  constexpr bool operator==(const ModelProperties&) const = default;
  constexpr std::uint32_t bits() const { return bits_; }

 private:
  constexpr explicit ModelProperties(std::uint32_t bits) : bits_(bits) {}
  std::uint32_t bits_ = 0;
};

// What a model flag tells of the model: the properties of every catalog row that owns it.
struct ModelFlagMeaning {
  const std::uint8_t* flag;
  ModelProperties tells;
};

// The catalog's meanings of its flags (the span must outlive the program: static storage).
void PublishModelFlagMeanings(std::span<const ModelFlagMeaning> meanings);
// Whether the catalog has published them (a program that runs the engines links the catalog).
bool ModelFlagMeaningsPublished();

// The properties of the model the flags describe now.
ModelProperties SelectedModelProperties();
// SelectedModelProperties().Has(p).
inline bool SelectedModelHas(ModelProperty p) { return SelectedModelProperties().Has(p); }

// ---- What a run leaves in the model's state ---------------------------------------------------
// The model flags have one writer, the catalog.  What an engine's run leaves in them (stored state
// that the window and the next command read) the engine has the catalog record.
enum class ModelRunMark {
  LsgEvaluations,           // the s(app) extrapolation computes its sets' ls-g*(s): the ls-g*(s)
                            // flag is set from then on
  AnalysisPlotShown,        // a boundary analysis made its analysis plot ...
  AnalysisPlotReleased,     // ... or released that of an earlier run
  EquilibriumAnalysis,      // the equilibrium analysis ran: its flag is set (also for the preset)
  EquilibriumAnalysisLeft,  // light-scattering data were loaded: no equilibrium analysis
  BandInverted,             // the answer to "invert band initial distribution?": yes ...
  BandNotInverted,          // ... no, or no band loading
};
using ModelRunMarker = void (*)(ModelRunMark mark);
// The catalog's recorder (published with the flags' meanings).
void PublishModelRunMarker(ModelRunMarker marker);
// Has the catalog record the mark (nothing without a catalog).
void MarkModelRun(ModelRunMark mark);
