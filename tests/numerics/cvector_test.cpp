// CVector: views, statistics, labels, smoothing and the one-number-per-line file form.

#include "numerics/cvector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "numerics/nrutil.h"
#include "tests/testkit/core.h"

namespace {
void Fill(CVector& v, std::initializer_list<float> values) {
  for (float x : values) v.Append(x);
}
}  // namespace

// Fixed notation loses small values: 1e-7 is written as 0.000000 and would read back as zero.
TEST(CVector, WritesSixDecimalsPerLine) {
  testkit::TempFolder dir;
  CVector v;
  Fill(v, {1.0f, 0.5f, 1e-7f});
  ASSERT_EQ(v.WriteToFile(dir.file("v.txt").c_str()), 1);
  EXPECT_EQ(testkit::ReadFile(dir.file("v.txt")), "1.000000\n0.500000\n0.000000\n");
}

// An empty line is passed over, but a line that starts with text ends the reading, so the 7 after
// "x" is not stored and the count stays 2.
TEST(CVector, ReadingSkipsEmptyLinesAndTextAfterTheNumberAndStopsAtText) {
  testkit::TempFolder dir;
  testkit::WriteFile(dir.file("v.txt"), "1\n\n2.5 text\nx\n7\n");
  CVector v;
  v.ReadFromFile(dir.file("v.txt").c_str());
  ASSERT_EQ(v.count, 2u);
  EXPECT_EQ(v.data[0], 1.0f);
  EXPECT_EQ(v.data[1], 2.5f);
  EXPECT_TRUE(v.bOwnsData);
}

TEST(CVector, ReadingAcceptsCrLfAndExponents) {
  testkit::TempFolder dir;
  testkit::WriteFile(dir.file("v.txt"), "-0.5\r\n1e-07\r\n3.5E+02 viscosity\r\n");
  CVector v;
  v.ReadFromFile(dir.file("v.txt").c_str());
  ASSERT_EQ(v.count, 3u);
  EXPECT_FLOAT_EQ(v.data[1], 1e-7f);
  EXPECT_EQ(v.data[2], 350.0f);
}

// Reading into a vector that already has elements overwrites from the front without resizing:
// three numbers replace elements 0 to 2, and 3 and 4 keep their 9.
TEST(CVector, ReadingIntoASizedVectorKeepsElementsWithoutANumber) {
  testkit::TempFolder dir;
  testkit::WriteFile(dir.file("v.txt"), "1\n2\n3\n");
  CVector v(5);
  for (int i = 0; i < 5; ++i) v.data[i] = 9.0f;
  v.ReadFromFile(dir.file("v.txt").c_str());
  EXPECT_EQ(v.data[2], 3.0f);
  EXPECT_EQ(v.data[3], 9.0f);
  EXPECT_EQ(v.data[4], 9.0f);

  testkit::WriteFile(dir.file("t.txt"), "viscosity\n1\n");
  v.ReadFromFile(dir.file("t.txt").c_str());
  EXPECT_EQ(v.data[0], 1.0f);  // unchanged from the previous read
}

// The first read takes 100 characters, the 1 and its 99 letters. The remaining "5" is then parsed
// as a line of its own, which gives two elements from one line of the file.
TEST(CVector, LongLineRestIsReadOnAsIfANewLineBegan) {
  testkit::TempFolder dir;
  // 1 followed by 99 characters of text, then a number on the same line.
  testkit::WriteFile(dir.file("v.txt"), "1" + std::string(99, 'a') + "5\n");
  CVector v;
  v.ReadFromFile(dir.file("v.txt").c_str());
  ASSERT_EQ(v.count, 2u);
  EXPECT_EQ(v.data[1], 5.0f);
}

// The scripted host collects the messages so the test can compare them. Text must match exactly:
// the read message begins with a line break, the write message does not.
TEST(CVector, MissingFilesAreReported) {
  testkit::ScriptedDialogHost host;
  CVector v;
  v.ReadFromFile("/no/such/file");
  EXPECT_EQ(v.count, 0u);
  EXPECT_EQ(v.WriteToFile("/no/such/dir/file"), 0);
  ASSERT_EQ(host.messageTexts().size(), 2u);
  EXPECT_EQ(host.messageTexts()[0], "\nAttention: could not open /no/such/file");
  EXPECT_EQ(host.messageTexts()[1], "Attention: could not open /no/such/dir/file");
}

// On Linux fopen can succeed on a directory in read mode, so checking for a null handle is not
// enough to get this message.
TEST(CVector, AFolderIsAFileThatCannotBeOpened) {
  testkit::ScriptedDialogHost host;
  testkit::TempFolder dir;
  CVector v;
  v.ReadFromFile(dir.str().c_str());
  EXPECT_EQ(v.count, 0u);
  EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"\nAttention: could not open " + dir.str()});
}

// Appending one element at a time moves the elements only when the capacity doubles: a text file
// of n numbers reads in O(n), not in n reallocations of a growing block.
TEST(CVector, AppendingGrowsGeometricallyAndKeepsEveryElement) {
  CVector v;
  int moves = 0;
  const float* last = nullptr;
  const std::uint32_t n = 100000;
  for (std::uint32_t i = 0; i < n; ++i) {
    v.Append(static_cast<float>(i));
    // A changed data pointer counts as a move, and starting from null makes the first block count
    // too. The final comparison can be exact because a float holds every integer up to 2^24.
    if (v.data != last) ++moves, last = v.data;
  }
  ASSERT_EQ(v.count, n);
  EXPECT_LE(moves, 20);  // 8, 16, ... 131072: 15 blocks
  for (std::uint32_t i = 0; i < n; ++i) ASSERT_EQ(v.data[i], static_cast<float>(i)) << i;
  // A view grows into a block of its own and leaves the outside array alone.
  float outside[3] = {1, 2, 3};
  CVector view;
  view.Attach(outside, 3);
  view.Append(4);
  EXPECT_NE(view.data, outside);
  EXPECT_EQ(view.bOwnsData, 1);
  EXPECT_EQ(view.count, 4u);
  EXPECT_EQ(view.data[0], 1.0f);
  EXPECT_EQ(view.data[3], 4.0f);
  EXPECT_EQ(outside[2], 3.0f);
}

// The array is one-based, so the view starts at a[1] and its element 3 is a[4]. Cleaning writes
// through to the caller's array, which is why the zeros are checked there after the view is gone.
// The array must be freed with the same bounds it was allocated with.
TEST(CVector, AttachZeroesTinyAndNotANumberValuesInTheOutsideArray) {
  float* a = vector(1, 4);
  a[1] = 1e-31f;
  a[2] = -2e-35f;
  a[3] = std::numeric_limits<float>::quiet_NaN();
  a[4] = 2.0f;
  {
    CVector v;
    v.AttachFrom(a, 4, 1);
    EXPECT_EQ(v.count, 4u);
    EXPECT_FALSE(v.bOwnsData);
    EXPECT_EQ(v.GetAt(3), 2.0f);
  }  // the view does not free the array
  EXPECT_EQ(a[1], 0.0f);
  EXPECT_EQ(a[2], 0.0f);
  EXPECT_EQ(a[3], 0.0f);
  EXPECT_EQ(a[4], 2.0f);
  free_vector(a, 1, 4);
}

TEST(CVector, AccessOutsideAndStatistics) {
  CVector v;
  Fill(v, {3.0f, -1.0f, 7.0f, 7.0f, 0.0f});
  EXPECT_EQ(v.GetAt(-1), 0.0f);
  EXPECT_EQ(v.GetAt(5), 0.0f);
  EXPECT_EQ(v.Max(), 7.0f);
  EXPECT_EQ(v.Min(), -1.0f);
  // Both ends are inclusive and are clipped to the vector: -5..1 becomes 0..1 with maximum 3, and
  // 3..100 becomes 3..4 with minimum 0. A reversed range, or one wholly past the end, gives 0.
  EXPECT_EQ(v.MaxInRange(-5, 1), 3.0f);
  EXPECT_EQ(v.MinInRange(3, 100), 0.0f);
  EXPECT_EQ(v.MaxInRange(3, 2), 0.0f);
  EXPECT_EQ(v.MaxInRange(10, 12), 0.0f);
  bool empty = false;
  EXPECT_EQ(v.MinPositiveInRange(0, 4, &empty), 3.0f);
  EXPECT_FALSE(empty);

  CVector z;
  Fill(z, {0.0f, -1.0f, 0.0f});
  // Without a positive element the result falls back to 1, and only the flag tells that apart from
  // a real minimum of 1.
  EXPECT_EQ(z.MinPositiveInRange(0, 2, &empty), 1.0f);
  EXPECT_TRUE(empty);
  CVector none;
  EXPECT_EQ(none.Max(), 0.0f);
}

TEST(CVector, LabelsWriteIntegersAsIntegersAndCut) {
  CVector v;
  Fill(v, {2.0f, 2.5f, 1234.0f, 1.5e-5f});
  char buf[32];
  // The size includes the terminator, so 3 leaves room for "12" out of 1234. The return value is
  // the length written, here 2, not the length the full label would need. The scale multiplies the
  // value first: 2.5 * 2 prints as "5".
  struct Case {
    long i;
    int size;
    float scale;
    const char* text;
  } cases[] = {{0, 32, 1, "2"}, {1, 32, 1, "2.5"}, {2, 3, 1, "12"}, {3, 32, 1, "1.5e-05"}, {1, 32, 2, "5"}};
  for (const Case& c : cases) {
    const int n = v.FormatLabel(c.i, buf, c.size, c.scale);
    EXPECT_STREQ(buf, c.text);
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.text)));
  }
  EXPECT_EQ(v.FormatLabel(9, buf, 32, 1), 0);
  CVector logs;
  Fill(logs, {2.0f, -1.0f});
  // The element is used as an exponent: 2 gives 10^2 = 100 and -1 gives 0.1.
  logs.FormatPow10Label(0, buf, 32, 1);
  EXPECT_STREQ(buf, "100");
  logs.FormatPow10Label(1, buf, 32, 1);
  EXPECT_STREQ(buf, "0.1");
}

TEST(CVector, EqualityComparesCountsAndElements) {
  CVector a, b;
  Fill(a, {1, 2});
  Fill(b, {1, 2});
  EXPECT_TRUE(a == b);
  b.data[1] = 3;
  EXPECT_TRUE(a != b);
  b.Append(4);
  EXPECT_FALSE(a == b);
}

// Each average divides by the points really in the window. Index 0 sees elements 0 to 2 and gives
// 5/3, index 1 sees 0 to 3 and gives 5/4, and only index 2 has all five and gives 5/5.
TEST(CVector, MovingAverageShrinksItsWindowAtTheEnds) {
  CVector v;
  Fill(v, {0, 0, 5, 0, 0});
  EXPECT_EQ(v.Smooth(2, 2, 1), 1);
  const float expected[] = {5.0f / 3, 1.25f, 1.0f, 1.25f, 5.0f / 3};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(v.data[i], expected[i], 1e-6f) << i;
}

TEST(CVector, QuadraticSmoothingReproducesAParabolaEverywhere) {
  // A least-squares quadratic fits a quadratic exactly, over the full and the shrunken end windows.
  CVector v;
  // The smallest end window has four points, still enough for the three coefficients of a
  // parabola. Values reach about 125, so the tolerance leaves room for float rounding.
  for (int i = 0; i < 20; ++i) v.Append(0.5f * i * i - 3.0f * i + 2.0f);
  EXPECT_EQ(v.Smooth(3, 3, 2), 1);
  for (int i = 0; i < 20; ++i) EXPECT_NEAR(v.data[i], 0.5f * i * i - 3.0f * i + 2.0f, 2e-3f) << i;
}

TEST(CVector, OrderAboveTheEndWindowIsRejectedAndChangesNothing) {
  // Order 4 with three points on either side: the first end window (0 left, 3 right) is too small.
  testkit::ScriptedDialogHost host;
  CVector v;
  for (int i = 0; i < 20; ++i) v.Append(static_cast<float>(i % 3));
  CVector original;
  for (int i = 0; i < 20; ++i) original.Append(v.data[i]);
  // Order 4 has five coefficients, but that window holds only 0 + 1 + 3 = 4 points. Comparing with
  // the copy shows that a refused call leaves no partly smoothed elements behind.
  EXPECT_EQ(v.Smooth(3, 3, 4), 0);
  EXPECT_EQ(host.messageTexts().at(0), "bad args in savgol");
  EXPECT_TRUE(v == original);
}

TEST(CVector, TooBigWindowIsReportedAndChangesNothing) {
  testkit::ScriptedDialogHost host;
  CVector v;
  Fill(v, {1, 2, 3, 4, 5, 6});
  // Three points on each side plus the centre make 7, more than the 6 elements present.
  EXPECT_EQ(v.Smooth(3, 3, 1), 0);
  ASSERT_EQ(host.messageTexts().size(), 1u);
  EXPECT_EQ(host.messageTexts()[0], "window for smoothing too big!\n3+3+1<6");
  EXPECT_EQ(v.data[0], 1.0f);
  EXPECT_EQ(v.Smooth(0, 0, 1), 0);
}

TEST(CVector, SmoothingOnAnEvenGridLeavesAStraightLineOnItsLine) {
  CVector x, y;
  for (int i = 0; i < 200; ++i) {
    // The spacing grows from about 3e-5 at the start to 0.012 at the end, so points crowd near 6.0
    // and the even grid differs clearly from x.
    const float r = 6.0f + 1.2f * std::pow(i / 199.0f, 2.0f);  // an uneven grid
    x.Append(r);
    y.Append(2.0f * r - 1.0f);
  }
  EXPECT_EQ(y.SmoothOnEvenGrid(1000, x, 5, 5, 2), 1);  // a quadratic fit keeps a line, ends included
  for (int i = 0; i < 200; ++i) EXPECT_NEAR(y.data[i], 2.0f * x.data[i] - 1.0f, 2e-4f) << i;
  // The x vector must pair with y element by element; one value against 200 is refused with 0.
  CVector shorter;
  shorter.Append(1);
  EXPECT_EQ(y.SmoothOnEvenGrid(1000, shorter, 5, 5, 1), 0);
}
