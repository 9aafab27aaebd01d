// The distribution's side files: synthetic distributions (sdist), integration ranges (a pointer
// file naming a table) and boundary-element output.  A read that fails leaves the previous
// state; what is read keeps the documented limits.

#include <cmath>
#include <cstdint>
#include <string>

#include "distrib/distribution_ranges.h"
#include "distrib/globals.h"
#include "distrib/synthetic_distribution.h"
#include "numerics/hydrodynamics_programs.h"
#include "platform/core/program_paths.h"
#include "tests/fuzz/fuzz_support.h"

// Feeds the same bytes to three readers in turn: as a file to the first, as the table named by a
// pointer file to the second, and as a string in memory to the third.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet();
  fuzz::ClearWorkFolder();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string in = fuzz::WriteInput("dist.sdist", data, size);

  SyntheticDistribution d;
  if (ReadSyntheticDistribution(in, &d)) {
    fuzz::Check(d.x.size() >= 2 && d.x.size() == d.c.size(), "a distribution of fewer than two rows");
    // Strictly increasing: two equal neighbours, such as 1.0 followed by 1.0, already break the
    // rule.
    for (std::size_t k = 1; k < d.x.size(); ++k)
      fuzz::Check(d.x[k] > d.x[k - 1], "an abscissa that does not increase");
  } else {
    fuzz::Check(d.x.empty() && d.c.empty(), "a failed read left rows");
  }

  // The pointer file's content is the path of the input file, so the fuzzed bytes serve as the
  // range table itself.
  const std::string pointer = fuzz::WorkFolder() + "ranges.txt";
  const std::uint8_t* name = reinterpret_cast<const std::uint8_t*>(in.c_str());
  fuzz::WriteInput("ranges.txt", name, in.size());
  szIntegrationRangeFile = pointer;
  // Only success is checked, because these globals outlive the call and a failed load may leave
  // the ranges of an earlier input in place.
  if (LoadIntegrationRanges()) {
    fuzz::Check(bIntegrationRangesLoaded && nIntegrationRanges >= 1 && ppIntegrationRanges,
                "ranges loaded without a table");
  }

  const std::vector<BoundaryElementModel> models = ReadBoundaryElementModels(bytes);
  fuzz::Check(models.size() <= 100, "more than 100 boundary-element models");
  for (const BoundaryElementModel& m : models)
    fuzz::Check(m.triangles >= 1 && std::isfinite(m.triangles) && std::isfinite(m.d),
                "a model beyond its range");
  // Runs on an empty list too; only then is the number of models used left unchecked.
  const BoundaryElementExtrapolation e = ExtrapolateBoundaryElementModels(models);
  if (!models.empty()) fuzz::Check(e.used >= 1 && e.used <= static_cast<int>(models.size()), "no model used");
  fuzz::Check(fuzz::Contents(in) == bytes, "a reader changed its input");
  return 0;
}
