/*
 * Expands the options table into a snapshot of the globals, the way back from it, and a list of
 * floats that a caller can compare before and after an edit.
 */
#include "lamm/lamm_options_table.h"

#include <array>

#include "lamm/globals.h"

LammOptionValues CurrentLammOptions() {
  LammOptionValues v;
#define LAMM_TAKE(name, type, start, entry, form, change) v.name = ::name;
  LAMM_OPTION_FIELDS(LAMM_TAKE)
#undef LAMM_TAKE
  return v;
}

// Assigns the globals only: a changed bTimesFromW2t does not rewrite the times in the scan
// headers.
void SetLammOptions(const LammOptionValues& v) {
#define LAMM_PUT(name, type, start, entry, form, change) ::name = v.name;
  LAMM_OPTION_FIELDS(LAMM_PUT)
#undef LAMM_PUT
}

namespace {

constexpr int kRecordSlots = 64;
using RecordSlots = std::array<float, kRecordSlots>;
using RecordMask = std::array<bool, kRecordSlots>;

// Records one row, in the slot of its file entry, when a change of it asks to save.
template <LammOptionChange kChange, int kEntry, LammOptionForm kForm, class T>
void RecordRow(T value, RecordSlots& slots, RecordMask& used) {
  if constexpr (kChange == LammOptionChange::Ask) {
    static_assert(kEntry >= 0 && kEntry < kRecordSlots, "an option that asks to save is in the file");
    const bool flag = kForm == LammOptionForm::Flag || kForm == LammOptionForm::PositiveFlag;
    // Log10 rows are recorded as they are, 1e-6 and not -6, since the list is for comparison.
    slots[kEntry] = flag ? (value ? 1.0f : 0.0f) : static_cast<float>(value);
    used[kEntry] = true;
  }
}

}  // namespace

std::vector<float> LammOptionRecord(const LammOptionValues& v) {
  RecordSlots slots{};
  RecordMask used{};
#define LAMM_RECORD(name, type, start, entry, form, change) \
  RecordRow<LammOptionChange::change, entry, LammOptionForm::form>(v.name, slots, used);
  LAMM_OPTION_FIELDS(LAMM_RECORD)
#undef LAMM_RECORD
  std::vector<float> record;
  // Walking the slots gives file order whatever the order of the rows; the Ask rows fill entries 0
  // to 25, hence 26 values.
  for (int e = 0; e < kRecordSlots; ++e)
    if (used[e]) record.push_back(slots[e]);
  return record;
}
