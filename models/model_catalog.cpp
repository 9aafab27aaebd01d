/*
 * Holds the table of analysis models, kRows, and translates between a row and the global flags
 * that describe the current model. SelectModel clears flags and then raises those of the chosen
 * row; SelectedModel, DispatchedModel and LayoutModel go back from the flags to a row, for the
 * exact model, its engines and its dialog layout in turn. The order of the rows, and of the flags
 * inside a row, carries meaning for these searches. The file also publishes the flag meanings, the
 * run marker and the slot meanings, so that they are in place before main.
 */
#include "models/model_catalog.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "distrib/engine_entries.h"
#include "distrib/globals.h"
#include "equilibrium/engine_entries.h"
#include "fit/engine_entries.h"
#include "fit/globals.h"
#include "fit/model_slot_meanings.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "models/fit_slots.h"
#include "resources/command_ids.h"

namespace {

// ---- What the fit vector's entries mean, shared by the rows of a family ------------------------
// A row lists every entry that its parameter dialog offers, its Fit floats or unpacks into the
// model, or its mapping derives from the others (van Holde-Weischet, with no dialog and nothing to
// fit, none).  The entries of the discrete fit include the start time of the simulations (24,
// floated through its own command); those of the continuous models the general ones that every
// continuous model unpacks (grid, regularization, solvent, f/f0) whether its dialog shows them or
// not.  The texts that code decides by are those of models/fit_slots.h.
// clang-format off
constexpr FitSlot kDiscreteSlots[] = {
    {1, "M or D of species 1"}, {2, "M or D of species 2"}, {3, "M or D of species 3"},
    {4, "M or D of species 4"}, {5, "s of species 1"}, {6, "s of species 2"}, {7, "s of species 3"},
    {8, "s of species 4"}, {9, "loading of species 1"}, {10, "loading of species 2"},
    {11, "loading of species 3"}, {12, "loading of species 4"}, {13, "meniscus"}, {14, "bottom"},
    {15, "baseline"}, {20, "log10 ks of a non-ideal species 1"}, {21, "log10 kD of a non-ideal species 1"},
    {24, "start time of the simulations"}};
// Room for three species, not four: slots 4, 8 and 12 are absent, so SlotMeaning gives nullptr for
// them. Slot 23 carries the exact text of kLamellaWidth, which HasSlot needs for its match.
constexpr FitSlot kZoneSpeciesSlots[] = {
    {1, "M or D of species 1"}, {2, "M or D of species 2"}, {3, "M or D of species 3"},
    {5, "s of species 1"}, {6, "s of species 2"}, {7, "s of species 3"},
    {9, "loading of species 1"}, {10, "loading of species 2"}, {11, "loading of species 3"},
    {13, "meniscus"}, {14, "bottom"}, {15, "baseline"}, {23, "lamella width"},
    {24, "start time of the simulations"}};
// Slots 13 and 14 hold the start and the start plus the length, where the sedimentation tables
// have meniscus and bottom. HasSlot(row, 14, kBottom) is therefore false here, though HasSlot(row,
// 14) is true.
constexpr FitSlot kElectrophoresisSlots[] = {
    {1, "D of species 1"}, {2, "D of species 2"}, {3, "D of species 3"}, {4, "D of species 4"},
    {5, "mobility of species 1"}, {6, "mobility of species 2"}, {7, "mobility of species 3"},
    {8, "mobility of species 4"}, {9, "signal of species 1"}, {10, "signal of species 2"},
    {11, "signal of species 3"}, {12, "signal of species 4"}, {13, "start"},
    {14, "start plus electrophoresis length"}, {15, "baseline"}, {24, "start time of the simulations"}};
// Shared by monomer-dimer and monomer-trimer. The association constant sits in slot 3 as a base-10
// logarithm, so an entry of 5 stands for K = 100000; the single loading is in slot 11, not in 9 as
// for independent species.
constexpr FitSlot kTwoSpeciesAssociationSlots[] = {
    {1, "M or D of the monomer"}, {2, "M or D of the oligomer"}, {3, "log10 K"}, {5, "s of the monomer"},
    {6, "s of the oligomer"}, {11, "loading concentration"}, {13, "meniscus"}, {14, "bottom"},
    {15, "baseline"}, {24, "start time of the simulations"}};
// The largest species is split between slot 8 for its s and slot 12 for its M, and the two
// constants are in slots 3 and 7. Code that takes 7 for an s or 12 for a loading, as in
// kDiscreteSlots, would misread these models.
constexpr FitSlot kThreeSpeciesAssociationSlots[] = {
    {1, "M of the monomer"}, {2, "M of the middle species"}, {3, "log10 K of the first step"},
    {5, "s of the monomer"}, {6, "s of the middle species"}, {7, "log10 K of the second step"},
    {8, "s of the largest species"}, {11, "loading concentration"}, {12, "M of the largest species"},
    {13, "meniscus"}, {14, "bottom"}, {15, "baseline"}, {24, "start time of the simulations"}};
// ks and kD are in slots 10 and 11 here but in 20 and 21 in kNonidealDiscreteSlots, under the same
// texts. A reader has to ask for the slot and the meaning together.
constexpr FitSlot kNonidealSlots[] = {
    {1, "D of species 1"}, {5, "s of species 1"}, {9, "loading of species 1"}, {10, "log10 ks"},
    {11, "log10 kD"}, {13, "meniscus"}, {14, "bottom"}, {15, "baseline"},
    {24, "start time of the simulations"}};
// Repeats the entries of kNonidealSlots, then adds 25 to 34. Species 2 and 3 take four consecutive
// slots apiece, in the order loading, s, D, overlay fraction: 27 to 30 and 31 to 34. Species 1
// keeps 9, 5 and 1, with its fraction in 26. Slot 34 is the last of the fit vector, so no further
// species fits behind it.
constexpr FitSlot kNonidealMultipleSlots[] = {
    {1, "D of species 1"}, {5, "s of species 1"}, {9, "loading of species 1"}, {10, "log10 ks"},
    {11, "log10 kD"}, {13, "meniscus"}, {14, "bottom"}, {15, "baseline"},
    {24, "start time of the simulations"}, {25, "position of the synthetic boundary"},
    {26, "overlay fraction of species 1"}, {27, "loading of species 2"}, {28, "s of species 2"},
    {29, "D of species 2"}, {30, "overlay fraction of species 2"}, {31, "loading of species 3"},
    {32, "s of species 3"}, {33, "D of species 3"}, {34, "overlay fraction of species 3"}};
// Slots 1 to 3 and 5 to 7 run in the order A, B, AB. The signal factors do not sit side by side: A
// has slot 4 and B slot 12.
constexpr FitSlot kReactingSlots[] = {
    {1, "M of A"}, {2, "M of B"}, {3, "M of AB"}, {4, "signal factor of A"}, {5, "s of A"},
    {6, "s of B"}, {7, "s of AB"}, {8, "log10 K"}, {9, "signal of A"}, {10, "signal of B"},
    {11, "complex at loading"}, {12, "signal factor of B"}, {13, "meniscus"}, {14, "bottom"},
    {15, "baseline"}, {24, "start time of the simulations"}};
// The same entries as kDiscreteSlots without slot 24. The texts of 20 and 21 are longer than
// kLog10Ks and kLog10Kd, so HasSlot with those constants is false here, as it is for
// kDiscreteSlots.
constexpr FitSlot kEquilibriumSlots[] = {
    {1, "M or D of species 1"}, {2, "M or D of species 2"}, {3, "M or D of species 3"},
    {4, "M or D of species 4"}, {5, "s of species 1"}, {6, "s of species 2"}, {7, "s of species 3"},
    {8, "s of species 4"}, {9, "loading of species 1"}, {10, "loading of species 2"},
    {11, "loading of species 3"}, {12, "loading of species 4"}, {13, "meniscus"}, {14, "bottom"},
    {15, "baseline"}, {20, "log10 ks of a non-ideal species 1"}, {21, "log10 kD of a non-ideal species 1"}};
// The s entries stay listed although their texts call them fixed at 1, so SlotsOf still returns 5,
// 6 and 7. Being listed thus does not mean that an entry can float.
constexpr FitSlot kEquilibriumReactingSlots[] = {
    {1, "M of A"}, {2, "M of B"}, {3, "M of AB"}, {4, "signal factor of A"}, {5, "s of A (1, fixed)"},
    {6, "s of B (1, fixed)"}, {7, "s of AB (1, fixed)"}, {8, "log10 K"}, {9, "signal of A"},
    {10, "signal of B"}, {11, "complex at loading"}, {12, "signal factor of B"}, {13, "meniscus"},
    {14, "bottom"}, {15, "baseline"}};
// Serves plain c(M) and its power-law and vbar(M) variants. Slots 6, 8 and 10 have no meaning
// here, while several s-based tables give them to extra species or limits.
constexpr FitSlot kMolarMassSlots[] = {
    {1, "lowest M"}, {2, "confidence level"}, {3, "vbar"}, {4, "hydration"}, {5, "highest M"},
    {7, "buffer density"}, {9, "resolution"}, {11, "f/f0"}, {12, "buffer viscosity (P)"},
    {13, "meniscus"}, {14, "bottom"}, {15, "baseline"}};
// Differs from kMolarMassSlots in slot 11 alone. Its text is that of kInvariantDAsFf0, not the
// kInvariantD of kInvariantDSlots, so a test for one does not catch the other.
constexpr FitSlot kMolarMassInvariantDSlots[] = {
    {1, "lowest M"}, {2, "confidence level"}, {3, "vbar"}, {4, "hydration"}, {5, "highest M"},
    {7, "buffer density"}, {9, "resolution"}, {11, "the one D (held as f/f0)"}, {12, "buffer viscosity (P)"},
    {13, "meniscus"}, {14, "bottom"}, {15, "baseline"}};
// The pattern that the other c(s) tables vary: slot 11 holds the parameter that changes from
// variant to variant, here f/f0, and the free slots 6, 8 and 10 take what a variant adds.
constexpr FitSlot kSedimentationSlots[] = {
    {1, "lowest s"}, {2, "confidence level"}, {3, "vbar"}, {4, "hydration"}, {5, "highest s"},
    {7, "buffer density"}, {9, "resolution"}, {11, "f/f0"}, {12, "buffer viscosity (P)"},
    {13, "meniscus"}, {14, "bottom"}, {15, "baseline"}};
// Shared by rows with a discrete species given by M and by D, hence the double text of slot 10.
// That text is not kDiscreteM, so HasSlot with kDiscreteM is false here and true for
// kNonidealDiscreteSlots; slot 6 matches kDiscreteS in both.
constexpr FitSlot kDiscreteComponentSlots[] = {
    {1, "lowest s"}, {2, "confidence level"}, {3, "vbar"}, {4, "hydration"}, {5, "highest s"},
    {6, "s of the discrete species"}, {7, "buffer density"}, {9, "resolution"},
    {10, "M or D of the discrete species"}, {11, "f/f0"}, {12, "buffer viscosity (P)"},
    {13, "meniscus"}, {14, "bottom"}, {15, "baseline"}};
constexpr FitSlot kNonidealDiscreteSlots[] = {
    {1, "lowest s"}, {2, "confidence level"}, {3, "vbar"}, {4, "hydration"}, {5, "highest s"},
    {6, "s of the discrete species"}, {7, "buffer density"}, {9, "resolution"},
    {10, "M of the discrete species"}, {11, "f/f0"}, {12, "buffer viscosity (P)"}, {13, "meniscus"},
    {14, "bottom"}, {15, "baseline"}, {20, "log10 ks"}, {21, "log10 kD"}};
// Slots 6 and 8 bound the s range of the changing species, which has the one M of slot 10; the
// distribution keeps its own range in slots 1 and 5.
constexpr FitSlot kConformationalChangeSlots[] = {
    {1, "lowest s"}, {2, "confidence level"}, {3, "vbar"}, {4, "hydration"}, {5, "highest s"},
    {6, "lowest s of the changing species"}, {7, "buffer density"}, {8, "highest s of the changing species"},
    {9, "resolution"}, {10, "M of the changing species"}, {11, "f/f0"}, {12, "buffer viscosity (P)"},
    {13, "meniscus"}, {14, "bottom"}, {15, "baseline"}};
// Slots 6 and 8 cut the s axis in three: with 2 and 6 in them, a species of s = 1 or s = 7 has the
// first f/f0, from slot 11, and one of s = 4 the second, from slot 10.
constexpr FitSlot kBimodalSlots[] = {
    {1, "lowest s"}, {2, "confidence level"}, {3, "vbar"}, {4, "hydration"}, {5, "highest s"},
    {6, "s below which the first f/f0 holds"}, {7, "buffer density"}, {8, "s above which the first f/f0 holds"},
    {9, "resolution"}, {10, "second f/f0"}, {11, "first f/f0"}, {12, "buffer viscosity (P)"},
    {13, "meniscus"}, {14, "bottom"}, {15, "baseline"}};
// The discrete species is in slots 16 and 17, because the bimodal limits and the second f/f0
// already occupy 6, 8 and 10.
constexpr FitSlot kBimodalDiscreteSlots[] = {
    {1, "lowest s"}, {2, "confidence level"}, {3, "vbar"}, {4, "hydration"}, {5, "highest s"},
    {6, "s below which the first f/f0 holds"}, {7, "buffer density"}, {8, "s above which the first f/f0 holds"},
    {9, "resolution"}, {10, "second f/f0"}, {11, "first f/f0"}, {12, "buffer viscosity (P)"},
    {13, "meniscus"}, {14, "bottom"}, {15, "baseline"}, {16, "M of the discrete species"},
    {17, "s of the discrete species"}};
// vbar and f/f0 trade places against kSedimentationSlots: slot 3 holds the f/f0 and slot 11 the
// vbar. Code that reads slot 3 as vbar for any c(s) model would pick up an f/f0 here.
constexpr FitSlot kFloatingVbarSlots[] = {
    {1, "lowest s"}, {2, "confidence level"}, {3, "f/f0 (fixed)"}, {4, "hydration"}, {5, "highest s"},
    {7, "buffer density"}, {9, "resolution"}, {11, "vbar"}, {12, "buffer viscosity (P)"}, {13, "meniscus"},
    {14, "bottom"}, {15, "baseline"}};
// The two parameters of the scaling law are apart, in slots 11 and 18. Slot 18 has a meaning in
// the two scaling-law tables only, and its text is that of kScalingLawExponent.
constexpr FitSlot kScalingLawSlots[] = {
    {1, "lowest s"}, {2, "confidence level"}, {3, "vbar"}, {4, "hydration"}, {5, "highest s"},
    {7, "buffer density"}, {9, "resolution"}, {11, "scaling-law ks"}, {12, "buffer viscosity (P)"},
    {13, "meniscus"}, {14, "bottom"}, {15, "baseline"}, {18, "scaling-law exponent"}};
constexpr FitSlot kMassScalingLawSlots[] = {
    {1, "lowest M"}, {2, "confidence level"}, {3, "vbar"}, {4, "hydration"}, {5, "highest M"},
    {7, "buffer density"}, {9, "resolution"}, {10, "without diffusional deconvolution (its flag)"},
    {11, "scaling-law ks"}, {12, "buffer viscosity (P)"}, {13, "meniscus"}, {14, "bottom"}, {15, "baseline"},
    {18, "scaling-law exponent"}};
// Two hydrations exist side by side: slot 4, shared with the other c(s) tables, and slot 8 for the
// chain. The texts differ, so a lookup by meaning keeps them apart.
constexpr FitSlot kWormlikeChainSlots[] = {
    {1, "lowest s"}, {2, "confidence level"}, {3, "vbar"}, {4, "hydration"}, {5, "highest s"},
    {6, "monomer M"}, {7, "buffer density"}, {8, "hydration of the chain"}, {9, "resolution"},
    {10, "cross-section"}, {11, "persistence length"}, {12, "buffer viscosity (P)"}, {13, "meniscus"},
    {14, "bottom"}, {15, "baseline"}};
// The grid has two axes: slots 1, 5 and 9 describe s, and slots 10, 6 and 8 describe f/f0. Slot 9
// is thus the resolution of one axis alone.
constexpr FitSlot kSizeAndShapeSlots[] = {
    {1, "lowest s"}, {2, "confidence level"}, {3, "vbar"}, {4, "hydration"}, {5, "highest s"},
    {6, "highest f/f0"}, {7, "buffer density"}, {8, "f/f0 resolution"}, {9, "s resolution"},
    {10, "lowest f/f0"}, {11, "f/f0"}, {12, "buffer viscosity (P)"}, {13, "meniscus"}, {14, "bottom"},
    {15, "baseline"}};
// Slots 6 and 10 hold the f/f0 range, so the discrete species goes to 16 and 17, the same place as
// in kBimodalDiscreteSlots.
constexpr FitSlot kSizeAndShapeDiscreteSlots[] = {
    {1, "lowest s"}, {2, "confidence level"}, {3, "vbar"}, {4, "hydration"}, {5, "highest s"},
    {6, "highest f/f0"}, {7, "buffer density"}, {8, "f/f0 resolution"}, {9, "s resolution"},
    {10, "lowest f/f0"}, {11, "f/f0"}, {12, "buffer viscosity (P)"}, {13, "meniscus"}, {14, "bottom"},
    {15, "baseline"}, {16, "M of the discrete species"}, {17, "s of the discrete species"}};
constexpr FitSlot kInvariantDSlots[] = {
    {1, "lowest s"}, {2, "confidence level"}, {3, "vbar"}, {4, "hydration"}, {5, "highest s"},
    {7, "buffer density"}, {9, "resolution"}, {11, "the one D"}, {12, "buffer viscosity (P)"},
    {13, "meniscus"}, {14, "bottom"}, {15, "baseline"}};
constexpr FitSlot kLinearRodSlots[] = {
    {1, "lowest s"}, {2, "confidence level"}, {3, "vbar"}, {4, "hydration"}, {5, "highest s"},
    {7, "buffer density"}, {9, "resolution"}, {11, "mass per length"}, {12, "buffer viscosity (P)"},
    {13, "meniscus"}, {14, "bottom"}, {15, "baseline"}};
constexpr FitSlot kZoneDistributionSlots[] = {
    {1, "lowest s"}, {2, "confidence level"}, {3, "vbar"}, {4, "hydration"}, {5, "highest s"},
    {7, "buffer density"}, {9, "resolution"}, {11, "f/f0"}, {12, "buffer viscosity (P)"},
    {13, "meniscus"}, {14, "bottom"}, {15, "baseline"}, {23, "lamella width"}};
// There is no bottom, so HasSlot(row, 14) is false. Slot 9 counts grid points, where
// kZoneDistributionSlots has a resolution.
constexpr FitSlot kZoneApparentSlots[] = {
    {1, "lowest s"}, {2, "confidence level"}, {3, "vbar"}, {4, "hydration"}, {5, "highest s"},
    {7, "buffer density"}, {9, "number of grid points"}, {11, "f/f0"}, {12, "buffer viscosity (P)"},
    {13, "meniscus"}, {15, "baseline"}, {23, "lamella width"}};
// Serves both ls-g*(s) and the electrophoretic ls-g*(v), hence the double texts of slots 1 and 5.
constexpr FitSlot kApparentSlots[] = {
    {1, "lowest s (or v)"}, {2, "confidence level"}, {3, "vbar"}, {4, "hydration"}, {5, "highest s (or v)"},
    {7, "buffer density"}, {9, "number of grid points"}, {11, "f/f0"}, {12, "buffer viscosity (P)"},
    {13, "meniscus"}, {15, "baseline"}};
// Unlike kApparentSlots this table has a bottom in slot 14, next to a discrete species in slots 6
// and 10 whose M carries the text of kDiscreteM.
constexpr FitSlot kApparentDiscreteSlots[] = {
    {1, "lowest s"}, {2, "confidence level"}, {3, "vbar"}, {4, "hydration"}, {5, "highest s"},
    {6, "s of the discrete species"}, {7, "buffer density"}, {9, "number of grid points"},
    {10, "M of the discrete species"}, {11, "f/f0"}, {12, "buffer viscosity (P)"}, {13, "meniscus"},
    {14, "bottom"}, {15, "baseline"}};
// The one D appears twice, in slot 3 as D itself and in slot 11 held as f/f0. Slot 3 is therefore
// no vbar, and slot 14 no bottom, as they are in kSedimentationSlots.
constexpr FitSlot kCvSlots[] = {
    {1, "lowest v"}, {2, "confidence level"}, {3, "the one D"}, {4, "hydration"}, {5, "highest v"},
    {7, "buffer density"}, {9, "number of grid points"}, {11, "the one D (held as f/f0)"},
    {12, "buffer viscosity (P)"},
    {13, "meniscus"}, {14, "start plus electrophoresis length"}, {15, "baseline"}};
// Slots 3 and 11 are reused for settings of the extrapolation, so neither may be read as a vbar or
// an f/f0 here.
constexpr FitSlot kExtrapolationSlots[] = {
    {1, "lowest s"}, {2, "confidence level"}, {3, "scans per set"}, {5, "highest s"},
    {9, "number of grid points"}, {11, "boundary fractions"}, {13, "meniscus"}, {15, "baseline"}};
constexpr FitSlot kLightScatteringDistributionSlots[] = {
    {1, "lowest Rh or D"}, {2, "confidence level"}, {3, "vbar"}, {4, "hydration"}, {5, "highest Rh or D"},
    {7, "buffer density"}, {9, "resolution"}, {11, "f/f0"}, {12, "buffer viscosity (P)"}, {15, "baseline"}};
// There is no baseline in slot 15, unlike kLightScatteringDistributionSlots, and slot 11 is a time
// interval instead of f/f0.
constexpr FitSlot kLightScatteringTimeCourseSlots[] = {
    {1, "lowest Rh"}, {2, "confidence level"}, {3, "vbar"}, {4, "hydration"}, {5, "highest Rh"},
    {7, "buffer density"}, {9, "resolution"}, {11, "time interval of the time course"},
    {12, "buffer viscosity (P)"}};
constexpr FitSlot kStokesRadiiSlots[] = {
    {1, "Stokes radius of species 1 (nm)"}, {2, "Stokes radius of species 2 (nm)"},
    {3, "Stokes radius of species 3 (nm)"}, {4, "Stokes radius of species 4 (nm)"},
    {9, "amplitude of species 1"}, {10, "amplitude of species 2"}, {11, "amplitude of species 3"},
    {12, "amplitude of species 4"}, {15, "baseline"}, {24, "start time of the simulations"}};
constexpr FitSlot kCumulantSlots[] = {
    {1, "first cumulant"}, {2, "second cumulant"}, {3, "third cumulant"}, {9, "amplitude"}, {15, "baseline"},
    {24, "start time of the simulations"}};
// clang-format on

using F = ModelFamily;
using C = ModelCondition;
using G = GridPreset;
using E = ModelEngine;
using P = ModelProperty;
// The same pair of engines serves the discrete and interacting rows and two of the
// light-scattering rows. DispatchedModel relies on that, as it may return another row of this
// group than the exact model.
constexpr auto kDiscreteRun = E::RunDiscreteSed;
constexpr auto kDiscreteFit = E::FitDiscreteModel;

// clang-format off
const ModelRow kRows[] = {
    // Discrete species and the special geometries.
    {CM_NON_INTERACTING_DISCRETE_SPECIES, "Non-Interacting Discrete Species", F::Discrete, C::Always,
     {&bDiscreteSpecies}, 0, false, G::Working, kDiscreteSlots, kDiscreteRun, kDiscreteFit, {400, 306}, {573, 574},
     P::None},
    {CM_LINEAR_LAMM_EQUATION, "linear Lamm Equation", F::Discrete, C::Always,
     {&bDiscreteSpecies, &bLinearLammEquation}, 0, false, G::Working, kDiscreteSlots, kDiscreteRun, kDiscreteFit, {400, 306}, {573, 574},
     P::GlobalSolverGeometry},
    {CM_EXTERNAL_LOADING_CELL, "external loading cell", F::Discrete, C::Always,
     {&bDiscreteSpecies, &bExternalLoadingCell}, 0, false, G::Working, kDiscreteSlots, kDiscreteRun, kDiscreteFit, {400, 306}, {573, 574},
     P::NoBufferMismatch | P::GlobalSolverGeometry},
    {CM_CONSTANT_AREA_GEOMETRY, "constant-area geometry", F::Discrete, C::Always,
     {&bDiscreteSpecies, &bSpecialGeometry282}, 0, false, G::Working, kDiscreteSlots, kDiscreteRun, kDiscreteFit, {400, 306}, {573, 574},
     P::GlobalSolverGeometry},
    {CM_ELECTROPHORESIS_DISCRETE_SPECIES, "Electrophoresis: Lamm equation for discrete species", F::Discrete,
     C::Always, {&bDiscreteSpecies, &bElectrophoresis}, 0, false, G::Working, kElectrophoresisSlots, kDiscreteRun,
     kDiscreteFit, {322, 306}, {322, 574},
     P::NoBufferMismatch | P::GlobalSolverGeometry},
    {CM_ZONE_CENTRIFUGATION_SPECIES, "Analytical Zone Centrifugation indep. species", F::Discrete, C::Always,
     {&bDiscreteSpecies, &bZoneCentrifugation}, 0, false, G::Working, kZoneSpeciesSlots, kDiscreteRun, kDiscreteFit, {317, 316}, {0, 0},
     P::NoBufferMismatch},
    // Interacting and non-ideal species.
    {CM_MONOMER_DIMER, "monomer-dimer", F::Interacting, C::Always, {&bMonomerDimer}, 0, false, G::Working,
     kTwoSpeciesAssociationSlots, kDiscreteRun, kDiscreteFit, {307, 308}, {0, 0},
     P::SelfAssociation | P::ConcentrationDependent | P::AssociationSolver | P::FittedAsOneTerm},
    {CM_MONOMER_TRIMER, "monomer-trimer", F::Interacting, C::Always, {&bMonomerTrimer}, 0, false, G::Working,
     kTwoSpeciesAssociationSlots, kDiscreteRun, kDiscreteFit, {309, 310}, {0, 0},
     P::SelfAssociation | P::ConcentrationDependent | P::AssociationSolver | P::FittedAsOneTerm},
    {CM_MONOMER_TETRAMER_OCTAMER, "monomer-tetramer-octamer", F::Interacting, C::Always, {&bMonomer148}, 0, false,
     G::Working, kThreeSpeciesAssociationSlots, kDiscreteRun, kDiscreteFit, {330, 330}, {0, 0},
     P::SelfAssociation | P::ConcentrationDependent | P::AssociationSolver | P::FittedAsOneTerm},
    {CM_MONOMER_DIMER_TETRAMER, "monomer-dimer-tetramer", F::Interacting, C::Always, {&bMonomer124}, 0, false,
     G::Working, kThreeSpeciesAssociationSlots, kDiscreteRun, kDiscreteFit, {331, 331}, {0, 0},
     P::SelfAssociation | P::ConcentrationDependent | P::AssociationSolver | P::FittedAsOneTerm},
    {CM_NONIDEAL_SINGLE_SPECIES, "Nonideal Sedimentation: Single Species", F::Interacting, C::Always,
     {&bNonidealSingle}, 0, false, G::Working, kNonidealSlots, kDiscreteRun, kDiscreteFit, {325, 325}, {0, 0},
     P::ConcentrationDependent | P::NonidealSedimentation | P::AssociationSolver | P::FittedAsOneTerm},
    {CM_NONIDEAL_MULTIPLE_SPECIES, "Nonideal Sedimentation: Multiple Species", F::Interacting, C::Always,
     {&bNonidealMultiSpecies}, 0, false, G::Working, kNonidealMultipleSlots, kDiscreteRun, kDiscreteFit, {892, 892}, {0, 0},
     P::NonidealSedimentation | P::FittedAsOneTerm},
    {CM_AB_COMPLEX_MODEL, "A + B <-> AB", F::Interacting, C::Always, {&bABComplex}, 0, false, G::Working,
     kReactingSlots, kDiscreteRun, kDiscreteFit, {318, 318}, {0, 0},
     P::FittedAsOneTerm},
    // Equilibrium analyses.
    {CM_EQUILIBRIUM_ANALYSIS, "equilibrium analysis", F::Equilibrium, C::Always, {&bEquilibriumAnalysis}, 0, false,
     G::Working, kEquilibriumSlots, E::RunEquilibriumAnalysis, E::FitEquilibriumAnalysis, {400, 306}, {0, 0},
     P::None},
    {CM_EQUILIBRIUM_ANALYSIS_PRESET, "equilibrium analysis of A + B <-> AB at equilibrium", F::Equilibrium,
     C::Always, {&bEquilibriumABAnalysis}, 0, false, G::Working, kEquilibriumReactingSlots, E::RunEquilibriumAnalysis,
     E::FitEquilibriumAnalysis, {318, 318}, {0, 0},
     P::None},
    // c(M) and its models with prior knowledge.
    {CM_CONTINUOUS_CM, "Continuous c(M) Distribution", F::MolarMass, C::Always, {&bContinuousModel}, 0, false,
     G::Continuous, kMolarMassSlots, E::RunContiSed, E::ContiSimplexFit, {311, 311}, {0, 0},
     P::None},
    {CM_CM_INVARIANT_D, "c(M) with one D", F::MolarMass, C::Always, {&bContinuousModel, &bCMInvariantD}, CM_CONTINUOUS_CM, false,
     G::Continuous, kMolarMassInvariantDSlots, E::RunContiSed, E::ContiSimplexFit, {321, 321}, {0, 0},
     P::None},
    {CM_CM_POWER_LAW, "c(M) with power-law s(M)", F::MolarMass, C::Always, {&bContinuousModel, &bCMPowerLaw},
     CM_CONTINUOUS_CM, false, G::Continuous, kMolarMassSlots, E::RunContiSed, E::ContiSimplexFit, {311, 311}, {0, 0},
     P::None},
    {CM_CM_PRIOR_VBAR, "c(M) with vbar(M)", F::MolarMass, C::Always, {&bContinuousModel, &bCMWithVbarPrior},
     CM_CONTINUOUS_CM, false, G::Continuous, kMolarMassSlots, E::RunContiSed, E::ContiSimplexFit, {311, 311}, {0, 0},
     P::DropsSavedFitParameters},
    {CM_F_MVS_M_SCALING_LAW, "f(M) vs M (with scaling law)", F::MolarMass, C::Always,
     {&bContinuousModel, &bFMScalingLaw}, 0, false, G::Continuous, kMassScalingLawSlots, E::RunContiSed,
     E::ContiSimplexFit, {888, 888}, {0, 0},
     P::SavesFitParameters | P::FitsScalingLaw},
    // c(s) and its models with prior knowledge.
    {CM_CONTINUOUS_CS, "Continuous c(s) Distribution", F::Sedimentation, C::Always, {&bContinuousModel}, 0, true,
     G::Continuous, kSedimentationSlots, E::RunContiSed, E::ContiSimplexFit, {320, 320}, {0, 0},
     P::ListedOverGrid | P::KeepsSavedFitParameters | P::PeakLabels | P::SType | P::WizardJudgesEnds |
     P::RealtimeSDistribution | P::MfReadout | P::SRangeHighlight | P::SOrOtherAbscissa | P::SavesFitParameters},
    {CM_CONTINUOUS_CS_WITH_MS_TABLE, "c(s) with M and s of a discrete species", F::Sedimentation, C::Always,
     {&bContinuousModel, &bCsWithMsTable}, 0, false, G::Continuous, kDiscreteComponentSlots, E::RunContiSed,
     E::ContiSimplexFit, {588, 588}, {0, 0},
     P::NoBufferMismatch | P::ListedOverGrid | P::DropsSavedFitParameters | P::PeakLabels | P::SType |
     P::WizardJudgesEnds | P::RealtimeSDistribution | P::DiscreteComponent | P::MfReadout | P::SRangeHighlight |
     P::SOrOtherAbscissa | P::DiscretePointFamily | P::DiscreteSpeciesByM | P::OwnMassRelation},
    {CM_CONTINUOUS_CS_WITH_DISCRETE_COMPONENT, "c(s) with one discrete component (by M)", F::Sedimentation,
     C::MAndSMode, {&bContinuousModel, &bCsPlusDiscrete}, 0, false, G::Continuous, kDiscreteComponentSlots,
     E::RunContiSed, E::ContiSimplexFit, {338, 338}, {0, 0},
     P::NoBufferMismatch | P::ListedOverGrid | P::KeepsSavedFitParameters | P::PeakLabels | P::SType |
     P::WizardLeavesEnds | P::DiscreteSpeciesInFitInfo | P::RealtimeSDistribution | P::DiscreteComponent |
     P::MfReadout | P::SRangeHighlight | P::SOrOtherAbscissa | P::DiscretePointFamily | P::SavesFitParameters |
     P::DiscreteSpeciesByM},
    {CM_CONTINUOUS_CS_WITH_DISCRETE_COMPONENT, "c(s) with one discrete component (by D)", F::Sedimentation,
     C::DAndSMode, {&bContinuousModel, &bCsPlusDiscreteD}, 0, false, G::Continuous, kDiscreteComponentSlots,
     E::RunContiSed, E::ContiSimplexFit, {337, 337}, {0, 0},
     P::NoBufferMismatch | P::ListedOverGrid | P::PeakLabels | P::SType | P::WizardLeavesEnds |
     P::RealtimeSDistribution | P::DiscreteComponent | P::MfReadout | P::SRangeHighlight | P::SOrOtherAbscissa |
     P::DiscretePointFamily | P::DiscreteSpeciesByD},
    {CM_CONTINUOUS_CS_NONIDEAL, "c(s) with a non-ideal discrete species", F::Sedimentation, C::Always,
     {&bContinuousModel, &bCsPlusNonidealDiscrete}, 0, false, G::Continuous, kNonidealDiscreteSlots,
     E::RunContiSed, E::ContiSimplexFit, {586, 586}, {0, 0},
     P::NoBufferMismatch | P::ListedOverGrid | P::DropsSavedFitParameters | P::PeakLabels | P::SType |
     P::WizardLeavesEnds | P::DiscreteSpeciesInFitInfo | P::ConcentrationDependent | P::NonidealSedimentation |
     P::RealtimeSDistribution | P::DiscreteComponent | P::SRangeHighlight | P::SOrOtherAbscissa |
     P::DiscretePointFamily | P::FitsDiscreteNonideality},
    {CM_CONTINUOUS_CS_CONFORMATIONAL_CHANGE, "c(s) with conformational change", F::Sedimentation, C::Always,
     {&bContinuousModel, &bCsConformationalChange}, 0, false, G::Continuous, kConformationalChangeSlots,
     E::RunContiSed, E::ContiSimplexFit, {329, 329}, {0, 0},
     P::ListedOverGrid | P::DropsSavedFitParameters | P::PeakLabels | P::SType | P::WizardJudgesEnds |
     P::RealtimeSDistribution | P::MfReadout | P::SRangeHighlight | P::SOrOtherAbscissa | P::OwnMassRelation},
    {CM_CONTINUOUS_CS_BIMODAL_FF0, "c(s) with bimodal f/f0", F::Sedimentation, C::Always,
     {&bContinuousModel, &bCsBimodalFf0}, 0, false, G::Continuous, kBimodalSlots, E::RunContiSed,
     E::ContiSimplexFit, {340, 340}, {0, 0},
     P::ListedOverGrid | P::DropsSavedFitParameters | P::PeakLabels | P::SType | P::WizardJudgesEnds |
     P::RealtimeSDistribution | P::MfReadout | P::SRangeHighlight | P::SOrOtherAbscissa |
     P::FitsSecondFrictionalRatio},
    {CM_CONTINUOUS_CS_BIMODAL_FF0_WITH_DISCRETE, "c(s) with bimodal f/f0 and a discrete species",
     F::Sedimentation, C::Always, {&bContinuousModel, &bCsBimodalFf0PlusDiscrete}, 0, false, G::Continuous,
     kBimodalDiscreteSlots, E::RunContiSed, E::ContiSimplexFit, {871, 871}, {0, 0},
     P::ListedOverGrid | P::DropsSavedFitParameters | P::PeakLabels | P::SType | P::WizardJudgesEnds |
     P::DiscreteSpeciesInFitInfo | P::RealtimeSDistribution | P::MfReadout | P::SRangeHighlight |
     P::SOrOtherAbscissa | P::DiscretePointFamily | P::DiscreteSpeciesByM | P::FitsSecondFrictionalRatio |
     P::DiscreteSpeciesInComponentExtras},
    {CM_CONTINUOUS_CS_FIX_FF0_FLOATING_VBAR, "c(s) with fixed f/f0 and floating vbar", F::Sedimentation,
     C::Always, {&bContinuousModel, &bCsFixFf0FloatVbar}, 0, false, G::Continuous, kFloatingVbarSlots,
     E::RunContiSed, E::ContiSimplexFit, {604, 604}, {0, 0},
     P::ListedOverGrid | P::DropsSavedFitParameters | P::PeakLabels | P::SType | P::WizardJudgesEnds |
     P::RealtimeSDistribution | P::MfReadout | P::SRangeHighlight | P::SOrOtherAbscissa |
     P::FitsFloatingVbar},
    {CM_CONTINUOUS_CS_SCALING_LAW, "c(s) with scaling law", F::Sedimentation, C::Always,
     {&bContinuousModel, &bCsScalingLaw}, 0, false, G::Continuous, kScalingLawSlots, E::RunContiSed,
     E::ContiSimplexFit, {873, 873}, {0, 0},
     P::ListedOverGrid | P::PeakLabels | P::SType | P::WizardJudgesEnds | P::RealtimeSDistribution |
     P::MfReadout | P::SRangeHighlight | P::SOrOtherAbscissa | P::SavesFitParameters | P::OwnMassRelation |
     P::FitsScalingLaw},
    {CM_CONTINUOUS_CS_WORMLIKE_CHAIN, "c(s) of worm-like chains", F::Sedimentation, C::Always,
     {&bContinuousModel, &bCsWormlikeChain}, 0, false, G::Continuous, kWormlikeChainSlots, E::RunContiSed,
     E::ContiSimplexFit, {605, 605}, {0, 0},
     P::ListedOverGrid | P::DropsSavedFitParameters | P::PeakLabels | P::SType | P::WizardJudgesEnds |
     P::RealtimeSDistribution | P::MfReadout | P::SRangeHighlight | P::SOrOtherAbscissa | P::OwnMassRelation |
     P::FitsPersistenceLength},
    {CM_CONTINUOUS_CS_FF0, "size-and-shape c(s,f/f0)", F::Sedimentation, C::Always,
     {&bContinuousModel, &bCsff0}, 0, false, G::Continuous, kSizeAndShapeSlots, E::RunContiSed,
     E::ContiSimplexFit, {596, 596}, {0, 0},
     P::ListedOverGrid | P::KeepsSavedFitParameters | P::SType | P::WizardLeavesEnds | P::SRangeHighlight |
     P::SOrOtherAbscissa | P::TwoDimensionalGrid | P::SavesFitParameters},
    {CM_CONTINUOUS_CS_FF0_WITH_DISCRETE, "size-and-shape c(s,f/f0) with a discrete species", F::Sedimentation,
     C::Always, {&bContinuousModel, &bCsff0PlusDiscrete}, 0, false, G::Continuous, kSizeAndShapeDiscreteSlots,
     E::RunContiSed, E::ContiSimplexFit, {599, 599}, {0, 0},
     P::ListedOverGrid | P::KeepsSavedFitParameters | P::SType | P::WizardLeavesEnds |
     P::DiscreteSpeciesInFitInfo | P::SRangeHighlight | P::SOrOtherAbscissa | P::DiscretePointFamily |
     P::TwoDimensionalGrid | P::SavesFitParameters | P::DiscreteSpeciesInComponentExtras},
    {CM_CONTINUOUS_CS_INVARIANT_D, "c(s) with one D", F::Sedimentation, C::Always,
     {&bContinuousModel, &bCsInvariantD}, 0, false, G::Continuous, kInvariantDSlots, E::RunContiSed,
     E::ContiSimplexFit, {336, 336}, {0, 0},
     P::ListedOverGrid | P::DropsSavedFitParameters | P::PeakLabels | P::SType | P::WizardJudgesEnds |
     P::RealtimeSDistribution | P::MfReadout | P::SRangeHighlight | P::SOrOtherAbscissa | P::OwnMassRelation},
    {CM_CONTINUOUS_CS_LINEAR_ROD, "c(s) of linear rods", F::Sedimentation, C::Always,
     {&bContinuousModel, &bCsLinearRods}, 0, false, G::Continuous, kLinearRodSlots, E::RunContiSed,
     E::ContiSimplexFit, {332, 332}, {0, 0},
     P::DropsSavedFitParameters | P::PeakLabels | P::SType | P::WizardJudgesEnds | P::RealtimeSDistribution |
     P::MfReadout | P::SRangeHighlight | P::SOrOtherAbscissa | P::OwnMassRelation},
    {CM_ZONE_CENTRIFUGATION_CS, "Analytical Zone Centrifugation c(s)", F::Sedimentation, C::Always,
     {&bContinuousModel, &bZoneCs, &bZoneCentrifugation}, 0, true, G::Continuous, kZoneDistributionSlots,
     E::RunContiSed, E::ContiSimplexFit, {326, 326}, {0, 0},
     P::NoBufferMismatch | P::CsFromContinuousBase | P::SOrOtherAbscissa},
    // The apparent distributions.
    {CM_LSGS, "ls-g*(s)", F::Apparent, C::Always, {&bContinuousModel, &bLsGStar}, 0, true, G::Continuous,
     kApparentSlots, E::RunContiSed, E::ContiSimplexFit, {319, 319}, {0, 0},
     P::CsFromContinuousBase | P::DropsSavedFitParameters | P::WizardLeavesEnds | P::RealtimeSDistribution |
     P::GridAbscissa | P::SOrOtherAbscissa | P::NonDiffusing},
    {CM_LSGS_WITH_DISCRETE_COMPONENT, "ls-g*(s) with 1 discrete Lamm Eq. component", F::Apparent, C::Always,
     {&bContinuousModel, &bLsGStarPlusDiscrete}, 0, true, G::Continuous, kApparentDiscreteSlots, E::RunContiSed,
     E::ContiSimplexFit, {538, 538}, {0, 0},
     P::NoBufferMismatch | P::CsFromContinuousBase | P::DropsSavedFitParameters | P::WizardLeavesEnds |
     P::RealtimeSDistribution | P::DiscreteComponent | P::GridAbscissa | P::SOrOtherAbscissa |
     P::DiscretePointFamily | P::NonDiffusing | P::DiscreteSpeciesByM},
    {CM_ZONE_CENTRIFUGATION_LSGS, "Analytical Zone Centrifugation ls-g*(s)", F::Apparent, C::Always,
     {&bContinuousModel, &bLsGStar, &bZoneCentrifugation, &bZoneLsGStar}, 0, true, G::Continuous,
     kZoneApparentSlots, E::RunContiSed, E::ContiSimplexFit, {327, 327}, {0, 0},
     P::NoBufferMismatch | P::CsFromContinuousBase | P::DropsSavedFitParameters | P::WizardLeavesEnds |
     P::RealtimeSDistribution | P::GridAbscissa | P::SOrOtherAbscissa | P::NonDiffusing},
    {CM_ELECTROPHORESIS_LSGV, "Electrophoresis: ls-g*(v)", F::Apparent, C::Always,
     {&bContinuousModel, &bLsGStar, &bElectrophoresisLsG}, 0, true, G::Continuous, kApparentSlots,
     E::RunContiSed, E::ContiSimplexFit, {323, 323}, {0, 0},
     P::NoBufferMismatch | P::CsFromContinuousBase | P::DropsSavedFitParameters | P::WizardLeavesEnds |
     P::RealtimeSDistribution | P::GridAbscissa | P::SOrOtherAbscissa | P::NonDiffusing},
    {CM_ELECTROPHORESIS_CV, "Electrophoresis: c(v) distribution with constant D", F::Apparent, C::Always,
     {&bContinuousModel, &bElectrophoresisCv, &bCMInvariantD, &bElectrophoresis}, 0, false, G::Static200, kCvSlots,
     E::RunContiSed, E::ContiSimplexFit, {328, 328}, {0, 0},
     P::NoBufferMismatch | P::CsFromContinuousBase | P::DropsSavedFitParameters | P::WizardJudgesEnds |
     P::RealtimeSDistribution | P::GridAbscissa | P::SOrOtherAbscissa | P::GlobalSolverGeometry |
     P::FitsMobilityGridD},
    // Boundary analyses: nothing to fit, their Fit is their Run.  van Holde-Weischet first: Run and
    // Fit take it for a boundary analysis of no other kind.
    {CM_VAN_HOLDE_WEISCHET, "van Holde-Weischet", F::BoundaryAnalysis, C::Always,
     {&bBoundaryAnalysis, &bVanHoldeWeischet}, 0, false, G::Working, {},
     E::RunVanHoldeWeischet, E::RunVanHoldeWeischet, {0, 0}, {0, 0},
     P::NoBufferMismatch | P::CsFromContinuousBase | P::ListedOverGrid | P::RealtimeSDistribution |
     P::GridAbscissa},
    {CM_LSGS_EXTRAPOLATION, "extrapolation of s(app) vs 1/sqrt(time)", F::BoundaryAnalysis, C::Always,
     {&bContinuousModel, &bBoundaryAnalysis, &bLsGExtrapolation}, 0, false, G::Working, kExtrapolationSlots,
     E::RunLsgExtrapolation, E::RunLsgExtrapolation, {324, 324}, {0, 0},
     P::NoBufferMismatch | P::CsFromContinuousBase | P::ListedOverGrid | P::RealtimeSDistribution |
     P::GridAbscissa},
    // Light-scattering data.
    {CM_DLS_I_RH_DISTRIBUTION, "I(Rh) distribution", F::LightScattering, C::Always, {&bContinuousModel, &bDLSIRh},
     0, false, G::Continuous, kLightScatteringDistributionSlots, E::RunContiSed, E::ContiSimplexFit, {333, 333}, {0, 0},
     P::ListedOverGrid | P::SRangeHighlight | P::GridAbscissa | P::SOrOtherAbscissa |
     P::LightScatteringDistribution},
    {CM_DLS_I_RH_TIME_COURSE, "I(Rh) time course", F::LightScattering, C::Always,
     {&bContinuousModel, &bDLSIRhTimeCourse}, 0, false, G::Continuous, kLightScatteringTimeCourseSlots,
     E::RunContiModel, E::ContiSimplexFit, {335, 335}, {0, 0},
     P::SRangeHighlight | P::GridAbscissa | P::SOrOtherAbscissa | P::LightScatteringDistribution},
    {CM_DLS_ID_DISTRIBUTION, "I(D) distribution", F::LightScattering, C::Always, {&bContinuousModel, &bDLSID},
     0, false, G::Continuous, kLightScatteringDistributionSlots, E::RunContiSed, E::ContiSimplexFit, {334, 334}, {0, 0},
     P::SOrOtherAbscissa | P::LightScatteringDistribution},
    {CM_DLS_DISCRETE_STOKES_RADII, "discrete Stokes radii", F::LightScattering, C::Always,
     {&bDiscreteSpecies, &bDlsStokesRadii}, 0, false, G::Working, kStokesRadiiSlots, kDiscreteRun, kDiscreteFit, {339, 306}, {339, 574},
     P::None},
    {CM_DLS_CUMULANT_ANALYSIS, "cumulant analysis", F::LightScattering, C::Always,
     {&bDiscreteSpecies, &bCumulantAnalysis}, 0, false, G::Working, kCumulantSlots, kDiscreteRun, kDiscreteFit, {891, 306}, {891, 574},
     P::None},
};

// Every model flag: those of the rows, and those of the model options that a new model leaves off
// (the non-ideal options of the parameter dialog, the analysis plot of the boundary analyses).
std::uint8_t* const kFlags[] = {
    &bDiscreteSpecies, &bNonidealComponent1, &bLinearLammEquation, &bExternalLoadingCell,
    &bSpecialGeometry282, &bZoneCentrifugation, &bZoneComplement, &bElectrophoresis, &bDlsStokesRadii,
    &bCumulantAnalysis, &bMonomerDimer, &bAssocNonideal, &bMonomerTrimer, &bMonomer148, &bMonomer124,
    &bNonidealSingle, &bNonidealMultiSpecies, &bABComplex, &bContinuousModel, &bCsPlusNonidealDiscrete,
    &bCsWithMsTable, &bCsPlusDiscrete, &bCsPlusDiscreteD, &bElectrophoresisCv, &bCsConformationalChange,
    &bCsBimodalFf0, &bCsBimodalFf0PlusDiscrete, &bCsFixFf0FloatVbar, &bCsScalingLaw, &bFMScalingLaw,
    &bCsWormlikeChain, &bCsff0, &bCsff0PlusDiscrete, &bCsInvariantD, &bCsLinearRods, &bCMInvariantD,
    &bCMWithVbarPrior, &bCMPowerLaw, &bDLSIRh, &bDLSID, &bDLSIRhTimeCourse, &bLsGStar, &bLsGStarPlusDiscrete,
    &bZoneCs, &bZoneLsGStar, &bElectrophoresisLsG, &bBoundaryAnalysis, &bVanHoldeWeischet, &bLsGExtrapolation,
    &bVhwFlotation, &bShowAnalysisPlot, &bEquilibriumAnalysis, &bEquilibriumABAnalysis,
};
// The variants of the continuous models, left in place when one continuous model becomes another.
std::uint8_t* const kDistributionFlags[] = {
    &bCMWithVbarPrior, &bCMInvariantD, &bCMPowerLaw, &bLsGStar, &bLsGStarPlusDiscrete, &bDLSIRh,
    &bDLSIRhTimeCourse, &bDLSID, &bElectrophoresis, &bElectrophoresisLsG, &bZoneCs, &bZoneLsGStar,
    &bElectrophoresisCv, &bCsLinearRods, &bCsConformationalChange, &bCsWithMsTable, &bCsff0,
    &bCsff0PlusDiscrete, &bCsScalingLaw, &bCsWormlikeChain, &bCsFixFf0FloatVbar, &bCsBimodalFf0PlusDiscrete,
    &bCsBimodalFf0, &bCsPlusDiscrete, &bCsPlusNonidealDiscrete, &bCsPlusDiscreteD, &bCsInvariantD,
    &bFMScalingLaw};
// Their items (and that of the discrete electrophoresis, whose geometry flag they share).
const int kDistributionItems[] = {
    CM_ELECTROPHORESIS_DISCRETE_SPECIES, CM_ELECTROPHORESIS_LSGV, CM_CONTINUOUS_CS_INVARIANT_D,
    CM_DLS_I_RH_DISTRIBUTION, CM_DLS_ID_DISTRIBUTION, CM_ZONE_CENTRIFUGATION_CS, CM_ZONE_CENTRIFUGATION_LSGS,
    CM_CONTINUOUS_CS_FF0, CM_CONTINUOUS_CS_FF0_WITH_DISCRETE, CM_CM_INVARIANT_D, CM_CM_POWER_LAW,
    CM_CM_PRIOR_VBAR, CM_LSGS, CM_ELECTROPHORESIS_CV, CM_CONTINUOUS_CS_CONFORMATIONAL_CHANGE,
    CM_CONTINUOUS_CS_WITH_DISCRETE_COMPONENT, CM_CONTINUOUS_CS_WITH_MS_TABLE, CM_CONTINUOUS_CS_NONIDEAL,
    CM_LSGS_WITH_DISCRETE_COMPONENT, CM_CONTINUOUS_CS_LINEAR_ROD, CM_CONTINUOUS_CS_FIX_FF0_FLOATING_VBAR,
    CM_CONTINUOUS_CS_SCALING_LAW, CM_CONTINUOUS_CS_WORMLIKE_CHAIN, CM_CONTINUOUS_CS_BIMODAL_FF0,
    CM_CONTINUOUS_CS_BIMODAL_FF0_WITH_DISCRETE, CM_F_MVS_M_SCALING_LAW};

// The options of a selected model that its commands and dialogs switch (every selection clears them).
std::uint8_t* const kOptions[] = {&bVhwFlotation, &bNonidealComponent1, &bAssocNonideal, &bZoneComplement,
                                  &bShowAnalysisPlot};
// clang-format on

int FlagCount(const ModelRow& row) {
  // Unused places of the flags array are null, so the count of the others measures how specific a
  // row is.
  int n = 0;
  for (std::uint8_t* flag : row.flags)
    if (flag) ++n;
  return n;
}

}  // namespace

std::span<const ModelRow> ModelCatalog() { return kRows; }

// Returns the first row of the command whose condition fits. ModelCondition::Always fits on either
// side: a row with Always answers any request, and a request with Always takes any row.
// CM_CONTINUOUS_CS_WITH_DISCRETE_COMPONENT has two rows, so DAndSMode gives the one by D, while
// Always gives the one by M because it stands first. An unknown command gives nullptr.
const ModelRow* FindModel(int command, ModelCondition condition) {
  for (const ModelRow& row : kRows)
    if (row.command == command && (row.condition == condition || row.condition == ModelCondition::Always ||
                                   condition == ModelCondition::Always))
      return &row;
  return nullptr;
}

std::span<std::uint8_t* const> ModelFlags() { return kFlags; }

// Two rows share CM_CONTINUOUS_CS_WITH_DISCRETE_COMPONENT, so the commands are gathered without
// repeats and SelectModel clears a menu item once. The list is built on the first call and then
// kept, which keeps the returned span valid.
std::span<const int> ModelItems() {
  static const std::vector<int> items = [] {
    std::vector<int> v;
    for (const ModelRow& row : kRows)
      if (std::find(v.begin(), v.end(), row.command) == v.end()) v.push_back(row.command);
    return v;
  }();
  return items;
}

// Compares addresses, not values: the argument must be the global flag itself, and a copy or a
// flag outside kOptions is silently ignored. SetModelOption(bLsGStar, true), for example, changes
// nothing, so a flag that defines a model cannot be switched by this route.
void SetModelOption(std::uint8_t& option, bool on) {
  if (std::find(std::begin(kOptions), std::end(kOptions), &option) != std::end(kOptions)) option = on ? 1 : 0;
}

// Clears before it sets, because a new row often shares flags with the old one; in the other order
// the shared ones would end up off. bMCDinS is in neither flag list, so its value passes through
// unchanged, and SelectedModel finds a gridInS row only while that flag is set.
void SelectModel(const ModelRow* row, const ModelMenuMark& mark, ModelReset reset) {
  if (reset == ModelReset::All) {
    // kFlags contains the options too, so a full reset also switches off the non-ideal options,
    // the band complement and the analysis plot.
    for (std::uint8_t* flag : kFlags) *flag = 0;
    for (int item : ModelItems()) mark(item, false);
  } else {
    // Flags outside this list keep their values, among them bContinuousModel, bBoundaryAnalysis
    // and the options. From c(s) with one D, this step lowers bCsInvariantD and leaves
    // bContinuousModel, which amounts to plain c(s) or c(M) depending on bMCDinS.
    for (std::uint8_t* flag : kDistributionFlags) *flag = 0;
    // The discrete zone model uses bZoneCentrifugation as well, and it is not in
    // kDistributionFlags; short of a full reset it is lowered only by this request. It is also the
    // key flag by which FamilyRow picks the zone c(s) row.
    if (reset == ModelReset::DistributionAndBand) bZoneCentrifugation = 0;
    for (int item : kDistributionItems) mark(item, false);
  }
  // A null row means no model: the reset above stands, and nothing is set or marked.
  if (!row) return;
  for (std::uint8_t* flag : row->flags)
    if (flag) *flag = 1;
  mark(row->command, true);
  // A variant of c(M) marks the item of plain c(M) as well; 0 means that there is no second item.
  if (row->alsoChecked) mark(row->alsoChecked, true);
}

// Finds the most specific row that the flags allow. A row qualifies when its own flags are all
// set; flags it does not name are no obstacle, so plain c(M) qualifies under every continuous
// variant and the score has to choose. With no qualifying row the result is nullptr.
const ModelRow* SelectedModel() {
  const ModelRow* best = nullptr;
  int bestScore = 0;
  for (const ModelRow& row : kRows) {
    const bool all = std::all_of(std::begin(row.flags), std::end(row.flags),
                                 [](const std::uint8_t* flag) { return !flag || *flag; });
    // Null entries count as fulfilled, being unused places. A row with gridInS needs bMCDinS, but
    // the reverse is not asked: c(s) with one D has gridInS false and qualifies with either grid.
    if (!all || (row.gridInS && !bMCDinS)) continue;
    // c(s) and c(M) share their flags: the grid in s tells them apart.
    const int score = 2 * FlagCount(row) + (row.gridInS ? 1 : 0);
    // Doubling the count lets one flag more outweigh the point for the grid. With
    // bContinuousModel, bCsInvariantD and bMCDinS set, c(M) scores 2, c(s) 3 and c(s) with one D
    // 4, so the variant wins; without bCsInvariantD, c(s) wins with 3. The strict comparison keeps
    // the earlier of two equal rows.
    if (score > bestScore) {
      best = &row;
      bestScore = score;
    }
  }
  return best;
}

namespace {

// What each flag tells of the model: the properties that every row owning it has (a row owns its
// flags besides the continuous and the discrete base; c(s), which has none, owns the grid in s).
// A flag no row owns tells nothing.
std::vector<ModelFlagMeaning> BuildFlagMeanings() {
  // Plain c(M) and the plain discrete model own no flag and so contribute nothing; c(s)
  // contributes through bMCDinS alone.
  const auto own = [](const ModelRow& row, auto&& each) {
    if (row.command == CM_CONTINUOUS_CS) return each(&bMCDinS);
    for (const std::uint8_t* flag : row.flags)
      if (flag && flag != &bContinuousModel && flag != &bDiscreteSpecies) each(flag);
  };
  std::vector<ModelFlagMeaning> meanings;
  for (const ModelRow& row : kRows)
    own(row, [&](const std::uint8_t* flag) {
      const auto known = std::find_if(meanings.begin(), meanings.end(),
                                      [&](const ModelFlagMeaning& m) { return m.flag == flag; });
      // The first owner sets the properties and later owners can only take some away.
      // bZoneCentrifugation is owned by the three zone models, whose one common property is
      // NoBufferMismatch, so CsFromContinuousBase and SOrOtherAbscissa of zone c(s) drop out.
      // Adding a row that reuses a flag can therefore withdraw properties from that flag.
      if (known == meanings.end())
        meanings.push_back({flag, row.properties});
      else
        known->tells = known->tells & row.properties;
    });
  return meanings;
}

std::span<const ModelFlagMeaning> FlagMeanings() {
  // Built on the first call, which is the publication further down, and kept until the program
  // ends, so the published span stays valid. kRows stands above in the same file and is
  // initialized by then.
  static const std::vector<ModelFlagMeaning> meanings = BuildFlagMeanings();
  return meanings;
}

// What the engines' runs leave in the model's state.
void RecordRun(ModelRunMark mark) {
  // Flags that define a model are written directly here, since SetModelOption ignores what is not
  // in kOptions; the two options go through it. Paired marks share a branch, and the comparison
  // yields on or off.
  switch (mark) {
    case ModelRunMark::LsgEvaluations:
      // No mark lowers bLsGStar again; it stays up until a SelectModel call, whose resets all
      // clear it.
      bLsGStar = 1;
      break;
    case ModelRunMark::AnalysisPlotShown:
    case ModelRunMark::AnalysisPlotReleased:
      SetModelOption(bShowAnalysisPlot, mark == ModelRunMark::AnalysisPlotShown);
      break;
    case ModelRunMark::EquilibriumAnalysis:
    case ModelRunMark::EquilibriumAnalysisLeft:
      // While this is 1, LayoutModel gives the equilibrium row whatever other flags are set;
      // EquilibriumAnalysisLeft ends that.
      bEquilibriumAnalysis = mark == ModelRunMark::EquilibriumAnalysis ? 1 : 0;
      break;
    case ModelRunMark::BandInverted:
    case ModelRunMark::BandNotInverted:
      SetModelOption(bZoneComplement, mark == ModelRunMark::BandInverted);
      break;
  }
}

// What an entry of the fit vector means for the model the flags describe (the Fit's engine is
// that of its family's row, DispatchedModel; the meanings are the model's own).
const char* SelectedSlotMeaning(int slot) {
  // Goes through the exact model, not the row of DispatchedModel: for zone ls-g*(s) on the s grid
  // the two differ, and slot 14 is a bottom in one table and absent from the other.
  const ModelRow* row = SelectedModel();
  return row ? SlotMeaning(*row, slot) : nullptr;
}

// Published before main: the engines below read the columns and record their runs from the first
// call on.
[[maybe_unused]] const bool kMeaningsPublished =
    (PublishModelFlagMeanings(FlagMeanings()), PublishModelRunMarker(RecordRun),
     PublishModelSlotMeanings(SelectedSlotMeaning), true);

}  // namespace

// Named by the catalog library's link options so that every program linking it takes this file in
// (and with it the publication above), whether or not it calls the catalog itself.
extern "C" void ravlen_model_catalog_linked() {}

bool ModelHas(ModelProperty p) { return SelectedModelProperties().Has(p); }

namespace {

// The flag must not be null, because unused entries are null and would count as a hit.
bool Has(const ModelRow& row, const std::uint8_t* flag) {
  return std::find(std::begin(row.flags), std::end(row.flags), flag) != std::end(row.flags);
}

// The flag that tells a row from the others of its family: its last one.
const std::uint8_t* KeyFlag(const ModelRow& row) {
  // Later entries overwrite earlier ones, so the order inside a row's flags matters: zone c(s)
  // lists bContinuousModel, bZoneCs, bZoneCentrifugation, and its key is bZoneCentrifugation.
  // Reordering the flags leaves SelectedModel unaffected but can change what FamilyRow returns.
  const std::uint8_t* key = nullptr;
  for (const std::uint8_t* flag : row.flags)
    if (flag) key = flag;
  return key;
}

// Of a family's rows, the first whose key flag is set; else the family's first row.
template <typename InFamily>
const ModelRow* FamilyRow(InFamily inFamily) {
  // Table order decides, not the number of flags. With zone ls-g*(s) selected this yields the zone
  // c(s) row, which stands earlier and whose key bZoneCentrifugation is set too; both name
  // RunContiSed and ContiSimplexFit, so the engines agree. A row with other engines needs a key of
  // its own, as the I(Rh) time course has for RunContiModel.
  const ModelRow* first = nullptr;
  for (const ModelRow& row : kRows) {
    if (!inFamily(row)) continue;
    if (!first) first = &row;
    const std::uint8_t* key = KeyFlag(row);
    // Plain c(M) and c(s) have bContinuousModel as their key, which is set for the whole
    // continuous family; without the exception c(M), the first of them, would hide its variants.
    // It remains the fallback through first. The key is read without a null test, so a row must
    // name at least one flag.
    if (key != &bContinuousModel && *key) return &row;
  }
  return first;
}

}  // namespace

// Never null: each of the four groups has rows and FamilyRow falls back to the group's first, so
// with no flag set the answer is the Non-Interacting Discrete Species row, where SelectedModel
// gives nullptr. The extrapolation model sets bContinuousModel as well as bBoundaryAnalysis;
// without the second condition of the first test it would be taken for a continuous model.
const ModelRow* DispatchedModel() {
  if (bContinuousModel && !bBoundaryAnalysis)
    return FamilyRow([](const ModelRow& r) {
      // The extrapolation row names bContinuousModel too and has to be kept out by its family.
      return Has(r, &bContinuousModel) && r.family != ModelFamily::BoundaryAnalysis;
    });
  if (bEquilibriumAnalysis || bEquilibriumABAnalysis)
    return FamilyRow([](const ModelRow& r) { return r.family == ModelFamily::Equilibrium; });
  if (bBoundaryAnalysis)
    return FamilyRow([](const ModelRow& r) { return r.family == ModelFamily::BoundaryAnalysis; });
  return FamilyRow([](const ModelRow& r) {
    return !Has(r, &bContinuousModel) && r.family != ModelFamily::Equilibrium &&
           r.family != ModelFamily::BoundaryAnalysis;
  });
}

namespace {

// One step of the layout choice: the first step whose flag is set names the row.
struct LayoutStep {
  const std::uint8_t* flag;
  int command;
  // Needed where one command has two rows; the default lets FindModel take the first.
  ModelCondition condition = ModelCondition::Always;
};

// The order of the steps is the priority when several flags are up. The first set flag ends the
// search, even if FindModel has no row for its command, and a flag pointer must not be null.
const ModelRow* FirstSet(std::initializer_list<LayoutStep> steps) {
  for (const LayoutStep& step : steps)
    if (*step.flag) return FindModel(step.command, step.condition);
  return nullptr;
}

}  // namespace

// Tests the flags in a fixed order and returns at the first hit, unlike SelectedModel, which
// weighs them. Some variants have no step and get the row of their base model, with the same
// layout numbers: on a grid in M, c(M) with power-law s(M) gives plain c(M), both 311. Where no
// test applies, as for van Holde-Weischet, the result is nullptr.
const ModelRow* LayoutModel() {
  if (bEquilibriumAnalysis) return FindModel(CM_EQUILIBRIUM_ANALYSIS);
  if (bDiscreteSpecies) {
    const ModelRow* geometry = FirstSet({{&bElectrophoresis, CM_ELECTROPHORESIS_DISCRETE_SPECIES},
                                         {&bZoneCentrifugation, CM_ZONE_CENTRIFUGATION_SPECIES},
                                         {&bDlsStokesRadii, CM_DLS_DISCRETE_STOKES_RADII},
                                         {&bCumulantAnalysis, CM_DLS_CUMULANT_ANALYSIS}});
    // The linear, external-loading and constant-area models are not among the steps and land here;
    // their layouts, 400 and 306 or 573 and 574, equal those of this row.
    return geometry ? geometry : FindModel(CM_NON_INTERACTING_DISCRETE_SPECIES);
  }
  if (const ModelRow* interacting = FirstSet({{&bMonomerDimer, CM_MONOMER_DIMER},
                                              {&bMonomer148, CM_MONOMER_TETRAMER_OCTAMER},
                                              {&bMonomer124, CM_MONOMER_DIMER_TETRAMER},
                                              {&bNonidealSingle, CM_NONIDEAL_SINGLE_SPECIES},
                                              {&bNonidealMultiSpecies, CM_NONIDEAL_MULTIPLE_SPECIES},
                                              {&bMonomerTrimer, CM_MONOMER_TRIMER}}))
    return interacting;
  if (bContinuousModel) {
    // The variants before the models they refine.
    if (const ModelRow* variant = FirstSet(
            {{&bElectrophoresisCv, CM_ELECTROPHORESIS_CV},
             {&bCsff0PlusDiscrete, CM_CONTINUOUS_CS_FF0_WITH_DISCRETE},
             {&bCsff0, CM_CONTINUOUS_CS_FF0},
             {&bCsBimodalFf0, CM_CONTINUOUS_CS_BIMODAL_FF0},
             {&bCsBimodalFf0PlusDiscrete, CM_CONTINUOUS_CS_BIMODAL_FF0_WITH_DISCRETE},
             {&bCsFixFf0FloatVbar, CM_CONTINUOUS_CS_FIX_FF0_FLOATING_VBAR},
             {&bFMScalingLaw, CM_F_MVS_M_SCALING_LAW},
             {&bCsScalingLaw, CM_CONTINUOUS_CS_SCALING_LAW},
             {&bCsWormlikeChain, CM_CONTINUOUS_CS_WORMLIKE_CHAIN},
             {&bCsConformationalChange, CM_CONTINUOUS_CS_CONFORMATIONAL_CHANGE},
             {&bCsPlusDiscreteD, CM_CONTINUOUS_CS_WITH_DISCRETE_COMPONENT, ModelCondition::DAndSMode},
             {&bCsPlusDiscrete, CM_CONTINUOUS_CS_WITH_DISCRETE_COMPONENT, ModelCondition::MAndSMode},
             {&bCsWithMsTable, CM_CONTINUOUS_CS_WITH_MS_TABLE},
             {&bCsPlusNonidealDiscrete, CM_CONTINUOUS_CS_NONIDEAL},
             {&bCsInvariantD, CM_CONTINUOUS_CS_INVARIANT_D},
             {&bCsLinearRods, CM_CONTINUOUS_CS_LINEAR_ROD}}))
      return variant;
    // Asked before bLsGStar, which a run can raise through RecordRun; the other way round the
    // extrapolation would then get layout 319 of ls-g*(s) instead of its own 324.
    if (bBoundaryAnalysis && bLsGExtrapolation) return FindModel(CM_LSGS_EXTRAPOLATION);
    if (bLsGStarPlusDiscrete) return FindModel(CM_LSGS_WITH_DISCRETE_COMPONENT);
    if (bLsGStar)
      return FindModel(bElectrophoresisLsG ? CM_ELECTROPHORESIS_LSGV
                       : bZoneLsGStar      ? CM_ZONE_CENTRIFUGATION_LSGS
                                           : CM_LSGS);
    // Comes after the variants and the ls-g*(s) models, which can also have the grid in s; asked
    // earlier, it would hide them behind plain c(s). The c(M) and light-scattering steps below are
    // thus reached only with bMCDinS at 0.
    if (bMCDinS) return FindModel(bZoneCs ? CM_ZONE_CENTRIFUGATION_CS : CM_CONTINUOUS_CS);
    const ModelRow* other = FirstSet({{&bCMInvariantD, CM_CM_INVARIANT_D},
                                      {&bDLSID, CM_DLS_ID_DISTRIBUTION},
                                      {&bDLSIRh, CM_DLS_I_RH_DISTRIBUTION},
                                      {&bDLSIRhTimeCourse, CM_DLS_I_RH_TIME_COURSE}});
    return other ? other : FindModel(CM_CONTINUOUS_CM);
  }
  return FirstSet(
      {{&bABComplex, CM_AB_COMPLEX_MODEL}, {&bEquilibriumABAnalysis, CM_EQUILIBRIUM_ANALYSIS_PRESET}});
}

// Index 1 of a pair is used when mAndS is true, and bufferLayout counts only where it is not 0.
// With both arguments true, the plain discrete model gives 574, while monomer-dimer, with {307,
// 308} and {0, 0}, stays at 308. A result of 0 means that there is no layout, either because no
// row was found or because the row has none.
int ParamsLayout(bool mAndS, bool bufferMismatch) {
  const ModelRow* row = LayoutModel();
  if (!row) return 0;
  const int k = mAndS ? 1 : 0;
  return bufferMismatch && row->bufferLayout[k] ? row->bufferLayout[k] : row->layout[k];
}

// Pairs an engine's name with the address of its pfn entry; the two have to be kept in step when
// an engine is added.
ModelEngineEntry EngineEntry(ModelEngine engine) {
  switch (engine) {
    case ModelEngine::RunDiscreteSed:
      return {"RunDiscreteSed", &pfnRunDiscreteSed};
    case ModelEngine::FitDiscreteModel:
      return {"FitDiscreteModel", &pfnFitDiscreteModel};
    case ModelEngine::RunContiSed:
      return {"RunContiSed", &pfnRunContiSed};
    case ModelEngine::RunContiModel:
      return {"RunContiModel", &pfnRunContiModel};
    case ModelEngine::ContiSimplexFit:
      return {"ContiSimplexFit", &pfnContiSimplexFit};
    case ModelEngine::RunEquilibriumAnalysis:
      return {"RunEquilibriumAnalysis", &pfnRunEquilibriumAnalysis};
    case ModelEngine::FitEquilibriumAnalysis:
      return {"FitEquilibriumAnalysis", &pfnFitEquilibriumAnalysis};
    case ModelEngine::RunLsgExtrapolation:
      return {"RunLsgExtrapolation", &pfnRunLsgExtrapolation};
    case ModelEngine::RunVanHoldeWeischet:
      return {"RunVanHoldeWeischet", &pfnRunVanHoldeWeischet};
  }
  // A value without a case gets the discrete run, so a new engine left out of the switch would go
  // by the name RunDiscreteSed.
  return {"RunDiscreteSed", &pfnRunDiscreteSed};
}
