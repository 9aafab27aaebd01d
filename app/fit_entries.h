#pragma once
// The fit vector's entries as the model commands and the M* tools set them.

namespace model_commands {

// Fit-vector entry k (1..34) with or without its fit flag; ApplyEntries unpacks the vector.
void SetEntry(int k, float value);
void SetEntry(int k, float value, int flag);
void ApplyEntries();

}  // namespace model_commands
