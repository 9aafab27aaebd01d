// The M(s) table: linear interpolation in s20,w, the line from the origin below the first row and
// through the last two beyond the last, kDa to g/mol, and 1.0 without a table.

#include "numerics/mofs_table.h"

#include <gtest/gtest.h>

#include "numerics/globals.h"
#include "platform/core/program_paths.h"
#include "tests/testkit/core.h"
#include "tests/testkit/scripted_dialog_host.h"

namespace {

class MofSTable : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = szMofsFile;
    szMofsFile = folder.file("mofs.dat");
    // Water at 20 C: s20,w equals s.
    VBAR = 0.73f;
    fBufferDensity = STANDARDDENSITY;
    VBARRHO = VBAR * fBufferDensity;
    RELVISCOSITY = 1;
  }
  void TearDown() override {
    FreeMofSTable();
    szMofsFile = saved;
    fBufferDensity = 1;
    VBARRHO = VBAR;
  }
  testkit::TempFolder folder{false};
  testkit::ScriptedDialogHost host;
  std::string saved;
};

TEST_F(MofSTable, LooksUpEveryRangeOfTheTable) {
  testkit::WriteFile(szMofsFile, "2\t20\n4\t60\n8\t100\n");
  ASSERT_TRUE(LoadMofSTable());
  EXPECT_EQ(nMofSTable, 3);
  struct {
    double s, M;
  } cases[] = {{1, 10000}, {2, 20000}, {3, 40000}, {4, 60000}, {6, 80000}, {8, 100000}, {10, 120000}};
  for (const auto& c : cases) EXPECT_NEAR(MFromSTable(c.s, 20), c.M, 1e-6 * c.M) << c.s;
}

TEST_F(MofSTable, AnotherSolventLooksUpTheStandardCoefficient) {
  testkit::WriteFile(szMofsFile, "0\t0\n10\t100\n");
  ASSERT_TRUE(LoadMofSTable());
  RELVISCOSITY = 2;  // twice the viscosity: s20,w = 2 s
  EXPECT_NEAR(MFromSTable(1.0, 20), 20000, 1e-3);
}

TEST_F(MofSTable, WithoutATableEveryLookUpGivesOne) {
  EXPECT_EQ(MFromSTable(5, 20), 1.0);
  EXPECT_FALSE(LoadMofSTable());  // no file: the reader's message
  EXPECT_EQ(host.countContaining("could not open"), 1);
  EXPECT_EQ(bMofSTableLoaded, 0);
  EXPECT_EQ(MFromSTable(5, 20), 1.0);
  testkit::WriteFile(szMofsFile, "3\t30\n");
  ASSERT_TRUE(LoadMofSTable());
  EXPECT_NEAR(MFromSTable(6, 20), 60000, 0.1);  // one row: the line from the origin
  FreeMofSTable();
  EXPECT_EQ(nMofSTable, 0);
  EXPECT_EQ(MFromSTable(6, 20), 1.0);
}

}  // namespace
