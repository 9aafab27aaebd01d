/*
 * Forwards each slot query to one replaceable function pointer and answers nullptr while none is
 * published.
 */
#include "fit/model_slot_meanings.h"

namespace {
ModelSlotMeanings gMeanings = nullptr;
}  // namespace

ModelSlotMeanings PublishModelSlotMeanings(ModelSlotMeanings meanings) {
  const ModelSlotMeanings previous = gMeanings;
  gMeanings = meanings;
  return previous;
}

const char* ModelSlotMeaning(int slot) { return gMeanings ? gMeanings(slot) : nullptr; }
