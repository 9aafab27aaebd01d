/*
 * Sets single fit-vector entries; the model parameters change only when ApplyEntries unpacks the
 * vector, so call it last.
 */
#include "app/fit_entries.h"

#include "fit/globals.h"
#include "fit/model_parameters.h"

namespace model_commands {

void SetEntry(int k, float value) { pFitParams[k] = value; }

void SetEntry(int k, float value, int flag) {
  pFitParams[k] = value;
  pbFitParams[k] = flag;
}

void ApplyEntries() { CopyFitVectorToParams(); }

}  // namespace model_commands
