// The distribution-grid file "sdist": one value per line, read back as a 1-based array.

#include "scandata/sdist_file.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "numerics/nrutil.h"
#include "scandata/globals.h"
#include "tests/testkit/core.h"
#include "tests/testkit/scripted_dialog_host.h"

namespace {

// Writes and reads the grid file through the global path szSdistFile, which SetUp points into a
// temporary folder and TearDown empties, so no path into that folder outlives the test.
class SdistFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::snprintf(szSdistFile, sizeof szSdistFile, "%s", folder.file("sdist.ra1").c_str());
  }
  void TearDown() override { szSdistFile[0] = '\0'; }
  testkit::TempFolder folder{false};
  testkit::ScriptedDialogHost host;
};

TEST_F(SdistFile, WritesOneValuePerLineAndReadsThemBack) {
  // Element 0 is filler for the 1-based layout, so the count of 3 covers 0.5, 1.25 and 3.0.
  float grid[] = {0, 0.5f, 1.25f, 3.0f};
  ASSERT_TRUE(WriteSdistFile(grid, 3));
  EXPECT_EQ(testkit::ReadFile(szSdistFile), "0.500000\n1.250000\n3.000000\n");
  int n = 0;
  float* back = ReadSdistFile(&n);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(back[1], 0.5f);
  EXPECT_EQ(back[3], 3.0f);
  free_vector(back, 1, n);
}

TEST_F(SdistFile, AMissingOrEmptyFileGivesNothingAndKeepsTheCount) {
  // An arbitrary count that a failed read must leave as it is.
  int n = 17;
  EXPECT_EQ(ReadSdistFile(&n), nullptr);
  EXPECT_EQ(n, 17);
  EXPECT_EQ(host.countContaining("could not open"), 1);
  testkit::WriteFile(szSdistFile, "");
  EXPECT_EQ(ReadSdistFile(&n), nullptr);
  EXPECT_EQ(n, 17);
}

}  // namespace
