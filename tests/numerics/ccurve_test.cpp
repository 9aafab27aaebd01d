// CCurve: the two-column text files, nearest points, windowed extrema and peaks.

#include "numerics/ccurve.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testkit/core.h"

namespace {
// An owning curve over the given points.
CCurve* MakeCurve(std::initializer_list<float> xs, std::initializer_list<float> ys) {
  auto* c = new CCurve(new CVector, new CVector);
  c->bOwnsVectors = 1;
  for (float v : xs) c->x->Append(v);
  for (float v : ys) c->y->Append(v);
  return c;
}
std::vector<float> Values(const CVector* v) { return std::vector<float>(v->data, v->data + v->count); }
}  // namespace

TEST(CCurveFile, SeparatorsCommaSemicolonAndBlanksWithLfOrCrLf) {
  testkit::TempFolder dir;
  for (const char* text :
       {"1,2\n3;4\n5 6\n", "1,2\r\n3;4\r\n5 6\r\n", "1, 2\n3;  4\n\t5 \t6  trailing text\n"}) {
    testkit::WriteFile(dir.file("c.txt"), text);
    CCurve c;
    ASSERT_EQ(c.ReadFromFile(dir.file("c.txt").c_str(), 1, 2), 1) << text;
    EXPECT_TRUE(c.bOwnsVectors);
    EXPECT_EQ(Values(c.x), (std::vector<float>{1, 3, 5})) << text;
    EXPECT_EQ(Values(c.y), (std::vector<float>{2, 4, 6})) << text;
  }
  // Only a separator right after a number is one: a blank before the comma ends the row.
  testkit::WriteFile(dir.file("c.txt"), "1 , 2\n");
  CCurve c;
  EXPECT_EQ(c.ReadFromFile(dir.file("c.txt").c_str(), 1, 2), 0);
}

TEST(CCurveFile, ColumnsOneAndThreeSkipTheMiddleOne) {
  testkit::TempFolder dir;
  testkit::WriteFile(dir.file("c.txt"), "1, 2, 3\n4;5;6\n7 8 9 10\n");
  CCurve c;
  ASSERT_EQ(c.ReadFromFile(dir.file("c.txt").c_str(), 1, 3), 1);
  EXPECT_EQ(Values(c.x), (std::vector<float>{1, 4, 7}));
  EXPECT_EQ(Values(c.y), (std::vector<float>{3, 6, 9}));
  ASSERT_EQ(c.ReadFromFile(dir.file("c.txt").c_str(), 2, 3), 1);  // replaces the owned vectors
  EXPECT_EQ(Values(c.x), (std::vector<float>{2, 5, 8}));
}

TEST(CCurveFile, AnEmptyLastLineCountsAsARowThatFailsToRead) {
  testkit::TempFolder dir;
  testkit::WriteFile(dir.file("c.txt"), "1 2\n3 4\n5 6\n\n");
  CCurve c;
  EXPECT_EQ(c.ReadFromFile(dir.file("c.txt").c_str(), 1, 2), 0);
  ASSERT_EQ(c.Count(), 4u);
  EXPECT_EQ(Values(c.x), (std::vector<float>{1, 3, 5, 0}));
  EXPECT_EQ(Values(c.y), (std::vector<float>{2, 4, 6, 0}));
}

TEST(CCurveFile, ARowWithoutTheSecondColumnFails) {
  testkit::TempFolder dir;
  testkit::WriteFile(dir.file("c.txt"), "1 2\n3\nx 4\n");
  CCurve c;
  EXPECT_EQ(c.ReadFromFile(dir.file("c.txt").c_str(), 1, 2), 0);
  EXPECT_EQ(c.Count(), 3u);
}

TEST(CCurveFile, AMissingFileIsReportedAndLeavesTheCurveAlone) {
  testkit::ScriptedDialogHost host;
  CCurve* c = MakeCurve({1}, {2});
  EXPECT_EQ(c->ReadFromFile("/no/such/file.txt", 1, 2), 0);
  EXPECT_EQ(c->Count(), 1u);
  EXPECT_EQ(c->ReadFromFile("/no/such/file.txt", 2, 2), 0);  // not a column pair: no message
  EXPECT_EQ(c->WriteToFile("/no/such/dir/out.txt"), 0);
  EXPECT_FALSE(WriteXYFile("/no/such/dir/xy.txt", 0, nullptr, nullptr));
  const std::vector<std::string> expected(3, "\n\aAttention: could not open ");
  ASSERT_EQ(host.messageTexts().size(), 3u);
  EXPECT_EQ(host.messageTexts()[0], expected[0] + "/no/such/file.txt");
  EXPECT_EQ(host.messageTexts()[1], expected[1] + "/no/such/dir/out.txt");
  EXPECT_EQ(host.messageTexts()[2], expected[2] + "/no/such/dir/xy.txt");
  delete c;
}

TEST(CCurveFile, WritesExponentialPairsAndReadsThemBack) {
  testkit::TempFolder dir;
  CCurve* c = MakeCurve({1, 6.5f, -1e-5f}, {0.25f, 1234.5f, 3});
  ASSERT_EQ(c->WriteToFile(dir.file("c.txt").c_str()), 1);
  EXPECT_EQ(testkit::ReadFile(dir.file("c.txt")),
            "1.000000e+00 2.500000e-01\n6.500000e+00 1.234500e+03\n-1.000000e-05 3.000000e+00\n");
  CCurve back;
  ASSERT_EQ(back.ReadFromFile(dir.file("c.txt").c_str(), 1, 2), 1);
  EXPECT_TRUE(*back.x == *c->x);
  EXPECT_TRUE(*back.y == *c->y);
  delete c;
}

TEST(CCurveFile, XYFileFromOneBasedArraysInFixedNotation) {
  testkit::TempFolder dir;
  const float x[] = {99, 1, 2.5f}, y[] = {99, -0.5f, 1e-7f};
  EXPECT_TRUE(WriteXYFile(dir.file("xy.txt").c_str(), 2, x, y));
  EXPECT_EQ(testkit::ReadFile(dir.file("xy.txt")), "1.000000 -0.500000\n2.500000 0.000000\n");
}

TEST(CCurveFile, BorrowedVectorsOutliveTheCurve) {
  CVector x, y;
  x.Append(1);
  y.Append(2);
  { CCurve c(&x, &y); }
  EXPECT_EQ(x.GetAt(0), 1.0f);  // the curve did not delete its borrowed vectors
  EXPECT_EQ(y.GetAt(0), 2.0f);
}

TEST(CCurveSearch, NearestXTakesTheLowerIndexOnTies) {
  CCurve* c = MakeCurve({1, 2, 4}, {0, 0, 0});
  EXPECT_EQ(c->IndexNearestX(1.5f), 0);
  EXPECT_EQ(c->IndexNearestX(2.9f), 1);
  EXPECT_EQ(c->IndexNearestX(100), 2);
  EXPECT_EQ(c->IndexNearestX(-100), 0);
  delete c;
}

TEST(CCurveSearch, ExtremaInsideAnXWindowAndAnIndexRange) {
  CCurve* c = MakeCurve({0, 1, 2, 3, 4, 5}, {9, 4, -2, 7, 1, 8});
  EXPECT_EQ(c->MaxYInXRangeIdx(1, 4, 0, 6), 7.0f);
  EXPECT_EQ(c->MinYInXRangeIdx(1, 4, 0, 6), -2.0f);
  EXPECT_EQ(c->MinYInXRangeIdx(0, 10, 3, 100), 1.0f);     // i2 lowered to the count
  EXPECT_EQ(c->MaxYInXRangeIdx(0, 10, -5, 2), 9.0f);      // i1 raised to 0, i2 excluded
  EXPECT_EQ(c->MaxYInXRangeIdx(1.2f, 1.8f, 0, 6), 0.0f);  // no point in the window
  EXPECT_EQ(c->MinYInXRangeIdx(0, 10, 4, 4), 0.0f);       // empty index range
  delete c;
}

TEST(CCurveSearch, PeaksHighestFirstWithOneBasedPositions) {
  CCurve* c = MakeCurve({10, 11, 12, 13, 14}, {0, 2, 1, 3, 1});
  float xs[4] = {}, ys[4] = {};
  int pos[4] = {};
  ASSERT_EQ(c->FindPeaks(xs, ys, pos, 3, 1), 2);
  EXPECT_EQ(pos[1], 4);
  EXPECT_EQ(ys[1], 3.0f);
  EXPECT_EQ(xs[1], 13.0f);
  EXPECT_EQ(pos[2], 2);
  EXPECT_EQ(ys[2], 2.0f);
  EXPECT_EQ(c->FindPeaks(xs, ys, nullptr, 1, 1), 1);  // at most maxPeaks, no index array
  EXPECT_EQ(xs[1], 13.0f);
  EXPECT_EQ(c->FindPeaks(xs, ys, pos, 3, 2), 0);  // point 4 has only one point on its right
  EXPECT_EQ(c->FindPeaks(xs, ys, pos, 0, 1), 0);
  EXPECT_EQ(c->FindPeaks(nullptr, ys, pos, 3, 1), 0);
  delete c;
}

TEST(CCurveSearch, PlateausAreNoPeaksAndEqualPeaksKeepTheirOrder) {
  CCurve* plateau = MakeCurve({0, 1, 2, 3}, {0, 2, 2, 0});
  float xs[4], ys[4];
  int pos[4];
  EXPECT_EQ(plateau->FindPeaks(xs, ys, pos, 3, 1), 0);
  CCurve* twins = MakeCurve({0, 1, 2, 3, 4, 5, 6}, {0, 5, 0, 1, 0, 5, 0});
  ASSERT_EQ(twins->FindPeaks(xs, ys, pos, 3, 1), 3);
  EXPECT_EQ(pos[1], 2);
  EXPECT_EQ(pos[2], 6);
  EXPECT_EQ(pos[3], 4);
  delete plateau;
  delete twins;
}

TEST(CCurveFile, HostileInputReadsOrFailsCleanly) {
  // Binary junk, a line far longer than the row buffer, and an oversized number token (run under
  // AddressSanitizer).
  testkit::TempFolder dir;
  std::string junk;
  for (int i = 0; i < 5000; ++i) junk += static_cast<char>((i * 131) % 256);
  const std::string longLine = "1 2 " + std::string(500, 'x') + "\n3 4\n";
  const std::string longToken = std::string(3000, '9') + " 1\n2 3\n";
  for (const std::string& text : {junk, longLine, longToken, std::string()}) {
    testkit::WriteFile(dir.file("h.txt"), text);
    CCurve c;
    c.ReadFromFile(dir.file("h.txt").c_str(), 1, 2);
    EXPECT_GE(c.Count(), 1u);  // at least one row is counted, even for an empty file
    EXPECT_EQ(c.x->count, c.y->count);
  }
  // The long line counts as several rows; its tail is read on as rows of its own and fails.
  testkit::WriteFile(dir.file("h.txt"), longLine);
  CCurve c;
  EXPECT_EQ(c.ReadFromFile(dir.file("h.txt").c_str(), 1, 2), 0);
  EXPECT_EQ(c.x->GetAt(0), 1.0f);
  EXPECT_EQ(c.y->GetAt(0), 2.0f);
}
