#pragma once
// The catalog of the models: one row per model with its menu command, its name and family, the
// model flags it sets (the flags every engine reads to know the model), the working grid it
// presets, what the entries of the fit vector mean for it, and the engines its Run and Fit hand
// over to.  SelectModel is the one place that writes the model flags: it clears every one of
// them, unchecks every model's menu item through the caller's callback, then sets the row's
// flags and checks its item.  A new model is a new row here plus its evaluation in the engines.
//
// GUI thread only (the flags are the program's globals).

#include <cstdint>
#include <functional>
#include <span>

#include "lamm/model_properties.h"

// The families of the menu; the parameter dialogs choose their layout by family.
enum class ModelFamily {
  Discrete,          // non-interacting discrete species, in any cell geometry
  Interacting,       // associating, reacting and non-ideal species
  Equilibrium,       // sedimentation equilibrium analyses
  MolarMass,         // c(M) and the c(M) models with prior knowledge
  Sedimentation,     // c(s) and its models with prior knowledge
  Apparent,          // ls-g*(s) and its zone and electrophoresis forms
  BoundaryAnalysis,  // model-free boundary analyses
  LightScattering,   // models of light-scattering data
};

// The engines a model's Run and Fit hand over to (EngineEntry gives each one's entry).
enum class ModelEngine {
  RunDiscreteSed,
  FitDiscreteModel,
  RunContiSed,
  RunContiModel,
  ContiSimplexFit,
  RunEquilibriumAnalysis,
  FitEquilibriumAnalysis,
  RunLsgExtrapolation,
  RunVanHoldeWeischet,
};

// The working grid of the Lamm solutions that a model presets.
enum class GridPreset {
  Working,     // the user's grid size (nGridSize), back when a continuous model is left
  Continuous,  // nContiLammGrid points while the model is selected
  Static200,   // the static grid of 200 points of the electrophoretic c(v)
};

// When one command chooses between two rows.
enum class ModelCondition {
  Always,
  MAndSMode,  // components described by M and s (bFitMAndS)
  DAndSMode,  // components described by D and s
};

// What code decides from the model alone is a column of the catalog: a row has the properties it
// lists (ModelProperty, lamm/model_properties.h, where the engines below the catalog read them).
// ModelHas answers for the model the flags describe.

// What an entry of the fit vector (1..34) means for a model: every entry that the model's
// parameter dialog offers, its Fit floats or unpacks, or its mapping derives from the others
// (models/fit_slots.h reads them).
struct FitSlot {
  int slot;
  const char* meaning;
};

struct ModelRow {
  int command;  // the menu command that selects it (resources/command_ids.h); also its menu item
  const char* name;
  ModelFamily family;
  ModelCondition condition;
  std::uint8_t* flags[4];  // the model flags it sets, nullptr after the last
  int alsoChecked;         // the item of the model it refines, checked beside its own (0: none)
  bool gridInS;            // the distribution's grid is in s (bMCDinS), not in M
  GridPreset grid;
  std::span<const FitSlot> fitSlots;  // (not "slots": a Qt keyword where Qt is included)
  ModelEngine run;
  ModelEngine fit;
  int layout[2];        // its parameter dialog's layout, components by D and s [0] or M and s [1]
  int bufferLayout[2];  // the same in buffer-mismatch mode (0: as without)
  ModelProperty properties;

  bool Has(ModelProperty p) const { return ModelProperties(properties).Has(p); }
};

// Every row, in the order of the menu families.
std::span<const ModelRow> ModelCatalog();
// The row of a command (for the two-row commands the row of the condition); nullptr for none.
const ModelRow* FindModel(int command, ModelCondition condition = ModelCondition::Always);
// Every model flag of the catalog (the ones no row sets are cleared by every selection too).
std::span<std::uint8_t* const> ModelFlags();
// Every model's menu item, each once.
std::span<const int> ModelItems();

// Checks or unchecks a menu item (the window's CheckMenuItem, or a test's record).
using ModelMenuMark = std::function<void(int item, bool checked)>;

// What a selection clears before it sets the row's flags.
enum class ModelReset {
  All,                  // every model flag and option, every model item
  Distribution,         // within the continuous models: only the flags and items of the distributions'
                        // variants (the continuous model, its band loading and boundary analysis stay)
  DistributionAndBand,  // the same and the band loading of zone centrifugation
};

// The flags (and items) that the reset clears (unchecks); then, with a row, its flags set and its
// item checked (and the item of the model it refines).  The only writer of the model flags.
void SelectModel(const ModelRow* row, const ModelMenuMark& mark, ModelReset reset = ModelReset::All);

// Switches an option flag of the selected model (flotation of the van Holde-Weischet analysis, the
// non-ideal options and the inverted band of the parameter dialogs, the boundary analyses' plot);
// other flags are left.
void SetModelOption(std::uint8_t& option, bool on);

// The row the model flags describe now: of the rows whose flags are all set (and, for a row with
// its grid in s, bMCDinS), the one with the most flags, the grid in s deciding between c(s) and
// c(M); nullptr when none is (no model flag set).
const ModelRow* SelectedModel();

// Whether the model the flags describe has the property: whether a flag is set that only rows
// with the property have among their own flags (those besides the continuous and the discrete
// base; for c(s), which has none, the grid in s).  Thus a flag that an engine switches on for one
// computation, or a test sets alone, counts as the model whose flag it is, and a refined model
// as its base where its base's flag is set (the zone ls-g*(s) is an ls-g*(s)).  For a set of
// properties: whether it has any of them.
bool ModelHas(ModelProperty p);

// The row whose engines Run and Fit take: the family by the family flags, in the order continuous
// model (not a boundary analysis), equilibrium analysis, boundary analysis, discrete; in it the
// first row whose own (last) flag is set, else the family's first row.  Any state of the flags
// thus has one, also one that no command makes.
const ModelRow* DispatchedModel();

// The row whose parameter dialog opens: the first in a fixed order of the flags that choose a
// layout (equilibrium analysis, the discrete species and their geometries, the interacting
// systems, the continuous models with their variants before their base, the reacting system);
// nullptr when no model has a dialog (van Holde-Weischet).
const ModelRow* LayoutModel();
// Its layout in the components' mode and the buffer-mismatch mode (0: none).
int ParamsLayout(bool mAndS, bool bufferMismatch);

// An engine's name (for the box when it is missing) and its entry.
struct ModelEngineEntry {
  const char* name;
  const std::function<void()>* entry;
};
ModelEngineEntry EngineEntry(ModelEngine engine);
