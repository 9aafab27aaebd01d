#pragma once
// What an entry of the fit vector means for the model the flags describe (the one the Fit fits),
// as the model catalog (models/fit_slots.h) gives it.  The catalog sits above this library and publishes its
// reader at program start; the fit code asks here for the names of the entries it reports instead of keeping
// a list of models of its own.  Without a published reader (a program that does not link the catalog) every
// entry has no meaning and the callers keep their own words.
//
// Thread: GUI thread (the reader follows the model flags).

// The meaning of entry slot (1..34) for the model; nullptr when the model gives it none.
using ModelSlotMeanings = const char* (*)(int slot);

// Installs the reader; returns the one before (tests plant a model of their own with it).
ModelSlotMeanings PublishModelSlotMeanings(ModelSlotMeanings meanings);
// The meaning of the entry for the model; nullptr for none (or no reader).
const char* ModelSlotMeaning(int slot);
