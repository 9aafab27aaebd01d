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
enum class ModelProperty : std::uint64_t {
  None = 0,
  SType = 1ull << 0,                     // an s-type distribution (with the buffer's sedimentation, the
                                         // peak conversion to M and the s family of the engines)
  SelfAssociation = 1ull << 1,           // a self-associating system of monomer and oligomers
  ConcentrationDependent = 1ull << 2,    // its Lamm solutions take the concentration-dependent arrays
  NonidealSedimentation = 1ull << 3,     // its species sediment non-ideally (signal per mg/ml shown)
  DiscreteComponent = 1ull << 4,         // its distribution carries a discrete species beside the grid
                                         // (the realtime update shows it, the entropy leaves it out)
  DiscreteSpeciesInFitInfo = 1ull << 5,  // the fit info's f/f0 row names s1 and M1 of its discrete species
  ListedOverGrid = 1ull << 6,            // its distribution is copied over its grid (not over M or D);
                                         // so are its prior's abscissae
  PeakLabels = 1ull << 7,                // its peaks are labelled with their molar mass or sw
  MfReadout = 1ull << 8,                 // the right-button readout gives M and f/f0 of an s, and its
                                         // peaks are labelled with M rather than sw
  SRangeHighlight = 1ull << 9,           // the s range of the fit is highlighted on its distribution
  RealtimeSDistribution = 1ull << 10,    // the realtime update shows an s distribution
  WizardJudgesEnds = 1ull << 11,         // the wizard judges the ends of its distribution ...
  WizardLeavesEnds = 1ull << 12,         // ... unless this holds as well
  KeepsSavedFitParameters = 1ull << 13,  // a data load keeps its saved fit parameters ...
  DropsSavedFitParameters = 1ull << 14,  // ... unless this holds as well (nor does the fit save them)
  NoBufferMismatch = 1ull << 15,         // buffer-mismatch mode is refused for it
  CsFromContinuousBase = 1ull << 16,     // the c(s) command starts from the continuous base, not in place
  GridAbscissa = 1ull << 17,             // besides the s-type ones, its distribution lies over its grid
  SOrOtherAbscissa = 1ull << 18,         // a continuous model whose grid is not in M
  DiscretePointFamily = 1ull << 19,      // its result has a discrete point beside the distribution
  TwoDimensionalGrid = 1ull << 20,       // its grid has two abscissae, s and f/f0
  NonDiffusing = 1ull << 21,             // its grid species do not diffuse (step boundaries)
  LightScatteringDistribution = 1ull << 22,  // a distribution of light-scattering data
  GlobalSolverGeometry = 1ull << 23,         // a cell geometry that only the global-state solvers solve
                                             // (the solver object refuses it)
  AssociationSolver = 1ull << 24,            // its species are solved by the association solvers
  FittedAsOneTerm = 1ull << 25,              // the linear amplitudes fit its species as one term
  SavesFitParameters = 1ull << 26,           // the continuous fit saves its parameters for the next data
                                             // (unless DropsSavedFitParameters holds as well)
  DiscreteSpeciesByM = 1ull << 27,           // its discrete species is given by s and M (fit display)
  OwnMassRelation = 1ull << 28,              // its molar masses come from a relation of its own, not f/f0
  // What the continuous fit packs for it (distrib/conti_fit_params.h), beside TwoDimensionalGrid
  // (f/f0 is an abscissa of its grid: no one f/f0 is fitted):
  DiscreteSpeciesInComponentExtras = 1ull << 29,  // its discrete species is kept in fit-vector
                                                  // entries 16 (M) and 17 (s) and the component
                                                  // extras, not in entries 6 and 10
  FitsScalingLaw = 1ull << 30,                    // the ks and exponent of its scaling law can
                                                  // be fitted (entries 11 and 18)
  FitsSecondFrictionalRatio = 1ull << 31,         // a second f/f0 can be fitted (entry 10)
  FitsFloatingVbar = 1ull << 32,                  // its vbar can be fitted, its f/f0 fixed (entry 11)
  FitsPersistenceLength = 1ull << 33,             // the persistence length of its worm-like chains
                                                  // can be fitted (entry 11)
  FitsDiscreteNonideality = 1ull << 34,           // log10 ks and kD of its non-ideal discrete species
                                                  // can be fitted (entries 20 and 21)
  DiscreteSpeciesByD = 1ull << 35,                // its discrete species is fitted by s and D, not M
  FitsMobilityGridD = 1ull << 36,                 // the one D of its grid of mobilities can be fitted
                                                  // (entry 3)
};
constexpr ModelProperty operator|(ModelProperty a, ModelProperty b) {
  return static_cast<ModelProperty>(static_cast<std::uint64_t>(a) | static_cast<std::uint64_t>(b));
}

// A set of properties: those of a model.
class ModelProperties {
 public:
  constexpr ModelProperties() = default;
  constexpr ModelProperties(ModelProperty p)
      : bits_(static_cast<std::uint64_t>(p)) {}  // NOLINT: a set of one
  static constexpr ModelProperties All() { return ModelProperties(~std::uint64_t{0}); }

  // Whether it has the property; for a set of properties, whether it has any of them.
  constexpr bool Has(ModelProperty p) const { return (bits_ & static_cast<std::uint64_t>(p)) != 0; }
  constexpr ModelProperties operator|(ModelProperties o) const { return ModelProperties(bits_ | o.bits_); }
  constexpr ModelProperties operator&(ModelProperties o) const { return ModelProperties(bits_ & o.bits_); }
  constexpr bool operator==(const ModelProperties&) const = default;
  constexpr std::uint64_t bits() const { return bits_; }

 private:
  constexpr explicit ModelProperties(std::uint64_t bits) : bits_(bits) {}
  std::uint64_t bits_ = 0;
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
