#pragma once
// The entries of the per-data-set parameter file (app/parameter_file.h), one row per entry: its
// number, how it is stored, the global behind it and, for the optional entries (95 on), what a
// file without it does.  The writer and the reader both walk these rows.
//
// GUI thread only.

#include <functional>
#include <string>
#include <vector>

namespace tmpparams {

enum class Kind {
  Flag,      // written 1 or 0; read as set only when exactly 1
  Int,       // a count or fit flag, read by truncation toward zero
  IntFloor,  // read as the largest integer not above the number
  Value,     // a number, kept in single precision
  Code,      // entry 72, the continuous model: the reader selects the model itself
  Written,   // written only (entries 0, 84, 187)
};

enum class Missing {
  Unchanged,  // the global keeps its value
  Zero,
  One,
};

struct Entry {
  int index = 0;
  Kind kind = Kind::Value;
  std::function<double()> get;      // the number written
  std::function<void(double)> set;  // the global from the number read (Int kinds: already whole)
  Missing missing = Missing::Unchanged;
  // A number the dialogs accept for this global; empty: any finite number.
  std::function<bool(double)> usable;
  const char* name = "";  // what the notice of unusable values calls it
};

// Every entry in file order, 0..187.
const std::vector<Entry>& Entries();

// The continuous model code of entry 72: 0 no continuous model, 1 c(s) (and every continuous
// model without a code of its own), 2 c(s) with one discrete component, 3 c(s,ff0), 4 c(s,ff0)
// with a discrete species, 5 c(s) with a scaling law, 6 f(M) with a scaling law.
int ContinuousModelCode();

// The numbers of a parameter file in order (the CVector text form); none when it cannot be read.
std::vector<float> ReadNumbers(const std::string& path);

// Whether a number fits the integer range (before it is converted to an integer).
bool InIntRange(double v);

// The number an entry's global takes from the number stored, or false when the program's dialogs
// would refuse it (not a number, beyond the integer range, outside the entry's usable values).
bool Converted(const Entry& e, float stored, double* value);

}  // namespace tmpparams
