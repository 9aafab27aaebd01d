// The environment that CTest gives every test: each entry of the list arrives, not only the first.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/testkit/testkit.h"

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

TEST(TestEnvironment, EveryEntryOfTheListReachesTheTests) {
  if (Env("RAVLEN_CTEST").empty()) GTEST_SKIP() << "run outside CTest";
  EXPECT_EQ(Env("QT_QPA_PLATFORM"), "offscreen");
  EXPECT_EQ(Env("RAVLEN_SOURCE_DIR"), testkit::SourceDir());
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_NE(Env("ASAN_OPTIONS").find("allocator_may_return_null=1"), std::string::npos);
#endif
#if defined(__SANITIZE_THREAD__)
  EXPECT_NE(Env("TSAN_OPTIONS").find("suppressions="), std::string::npos);
#endif
}
