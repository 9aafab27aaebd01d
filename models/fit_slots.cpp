/*
 * Answers questions about a model's fit slots by scanning the row's table: SlotMeaning gives the
 * text of the first matching entry, and both HasSlot forms build their yes or no on it.
 */
#include "models/fit_slots.h"

#include <algorithm>
#include <cstring>

const char* SlotMeaning(const ModelRow& row, int slot) {
  for (const FitSlot& s : row.fitSlots)
    if (s.slot == slot) return s.meaning;
  return nullptr;
}

std::vector<int> SlotsOf(const ModelRow& row) {
  std::vector<int> slots;
  for (const FitSlot& s : row.fitSlots) slots.push_back(s.slot);
  std::sort(slots.begin(), slots.end());
  slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
  return slots;
}

bool HasSlot(const ModelRow& row, int slot, const char* meaning) {
  const char* m = SlotMeaning(row, slot);
  // The texts are compared by content, not by address.
  return m && (!meaning || std::strcmp(m, meaning) == 0);
}

bool HasSlot(const ModelRow* row, int slot, const char* meaning) {
  return row && HasSlot(*row, slot, meaning);
}
