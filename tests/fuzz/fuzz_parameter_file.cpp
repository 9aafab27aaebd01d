// The per-data-set parameter file: every number the reader takes for an entry is one the entry
// accepts, and the file written from the state it leaves reads back whole, every entry usable,
// the flags and counts unchanged.  Each input starts from the same state.

#include <cstdint>
#include <string>
#include <vector>

#include "app/parameter_file.h"
#include "app/parameter_file_entries.h"
#include "fit/model_parameters.h"
#include "numerics/cvector.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using tmpparams::Entry;
using tmpparams::Kind;

bool Readable(const Entry& e) { return e.kind != Kind::Written && e.kind != Kind::Code; }
bool Whole(const Entry& e) { return e.kind == Kind::Flag || e.kind == Kind::Int || e.kind == Kind::IntFloor; }

// The globals behind the entries as the first input found them.
const std::vector<double>& Initial() {
  static const std::vector<double> values = [] {
    // The model's arrays, as the program makes them at its start.
    InitModelParameters();
    std::vector<double> v;
    for (const Entry& e : tmpparams::Entries()) v.push_back(e.get());
    return v;
  }();
  return values;
}

void Restore() {
  const std::vector<Entry>& entries = tmpparams::Entries();
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (Readable(entries[i])) entries[i].set(Initial()[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet();
  fuzz::ClearWorkFolder();
  Restore();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string in = fuzz::WriteInput("~tmppars.RA1", data, size);
  const std::vector<Entry>& entries = tmpparams::Entries();

  const std::vector<float> numbers = tmpparams::ReadNumbers(in);
  if (static_cast<int>(numbers.size()) >= kTmpParamsMinimum) {
    for (const Entry& e : entries) {
      if (!Readable(e) || e.index >= static_cast<int>(numbers.size())) continue;
      double v = 0;
      if (!tmpparams::Converted(e, numbers[static_cast<std::size_t>(e.index)], &v)) continue;
      fuzz::Check(!e.usable || e.usable(v), "an entry took a number it does not accept");
      e.set(v);
    }
  }

  // The file the writer makes of this state.
  CVector file;
  for (const Entry& e : entries) file.Append(e.index == 0 ? 1.0f : static_cast<float>(e.get()));
  const std::string out = fuzz::WorkFolder() + "~tmppars.out";
  fuzz::Check(file.WriteToFile(out.c_str()) == 1, "the parameter file cannot be written");
  const std::vector<float> back = tmpparams::ReadNumbers(out);
  fuzz::Check(static_cast<int>(back.size()) == kTmpParamsEntries,
              "a written parameter file reads back short");
  for (const Entry& e : entries) {
    if (!Readable(e)) continue;
    double v = 0;
    fuzz::Check(tmpparams::Converted(e, back[static_cast<std::size_t>(e.index)], &v),
                "a written parameter file holds a value its reader refuses");
    if (Whole(e)) fuzz::Check(v == e.get(), "a flag or count does not survive the parameter file");
  }
  fuzz::Check(fuzz::Contents(in) == bytes, "a reader changed its input");
  return 0;
}
