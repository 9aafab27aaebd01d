#pragma once
// Reading the catalog's fit slots: what an entry of the fit vector (1..34) means for a model.
// The parameter dialog, the fit information and the Fit ask a row here instead of keeping a list
// of models of their own; the meanings they decide by are named below, so that a table and its
// readers spell them alike.
//
// GUI thread only (through the rows' readers); the functions themselves only read the rows.

#include <vector>

#include "models/model_catalog.h"

// The meanings that code decides by (the tables use the same texts).
namespace slot_meaning {
inline constexpr char kMeniscus[] = "meniscus";
inline constexpr char kBottom[] = "bottom";
inline constexpr char kLamellaWidth[] = "lamella width";
inline constexpr char kLog10Ks[] = "log10 ks";
inline constexpr char kLog10Kd[] = "log10 kD";
inline constexpr char kLowestFf0[] = "lowest f/f0";
inline constexpr char kDiscreteM[] = "M of the discrete species";
inline constexpr char kDiscreteS[] = "s of the discrete species";
inline constexpr char kScalingLawExponent[] = "scaling-law exponent";
inline constexpr char kInvariantD[] = "the one D";
inline constexpr char kInvariantDAsFf0[] = "the one D (held as f/f0)";
inline constexpr char kSecondFf0[] = "second f/f0";
inline constexpr char kPersistenceLength[] = "persistence length";
inline constexpr char kVbar[] = "vbar";
}  // namespace slot_meaning

// The meaning of a slot for the row; nullptr when the row gives the slot none.
const char* SlotMeaning(const ModelRow& row, int slot);
// The row's slots, ascending, each once.
std::vector<int> SlotsOf(const ModelRow& row);
// Whether the row has the slot (with that meaning, when one is given).
bool HasSlot(const ModelRow& row, int slot, const char* meaning = nullptr);
// The same for a row that may be null (no model): false.
bool HasSlot(const ModelRow* row, int slot, const char* meaning = nullptr);
