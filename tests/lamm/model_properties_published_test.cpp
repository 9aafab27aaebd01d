// The solver library reads the model's properties that the catalog publishes: also in a program
// that never calls the catalog (this one), linking it is enough for the solver object to know
// which cell geometries it must refuse.

#include <gtest/gtest.h>

#include <cstdint>

#include "lamm/globals.h"
#include "lamm/model_properties.h"

namespace model_properties_published_test {

TEST(ModelPropertiesPublished, TheSolverObjectKnowsTheGeometriesItRefuses) {
  ASSERT_TRUE(ModelFlagMeaningsPublished());
  EXPECT_FALSE(SpecialGeometrySelected());
  for (std::uint8_t* geometry :
       {&bLinearLammEquation, &bExternalLoadingCell, &bSpecialGeometry282, &bElectrophoresis}) {
    *geometry = 1;
    EXPECT_TRUE(SpecialGeometrySelected());
    *geometry = 0;
  }
  EXPECT_FALSE(SpecialGeometrySelected());
}

}  // namespace model_properties_published_test
