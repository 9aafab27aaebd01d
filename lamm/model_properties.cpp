/*
 * Keeps the published flag table and recorder callback in two globals, and rereads the flags on
 * each query, so a changed flag shows at once.
 */
#include "lamm/model_properties.h"

namespace {

// Static storage of the catalog (models/model_catalog.cpp); empty until it publishes.
std::span<const ModelFlagMeaning> gMeanings;

}  // namespace

void PublishModelFlagMeanings(std::span<const ModelFlagMeaning> meanings) { gMeanings = meanings; }

bool ModelFlagMeaningsPublished() { return !gMeanings.empty(); }

ModelProperties SelectedModelProperties() {
  ModelProperties p;
  for (const ModelFlagMeaning& m : gMeanings)
    if (*m.flag) p = p | m.tells;
  return p;
}

namespace {

// Null until published; marks made before then are dropped, not queued.
ModelRunMarker gMarker = nullptr;

}  // namespace

void PublishModelRunMarker(ModelRunMarker marker) { gMarker = marker; }

void MarkModelRun(ModelRunMark mark) {
  if (gMarker) gMarker(mark);
}
