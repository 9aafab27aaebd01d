// Matrix text files: exact round trips, the two reading directions, and short or broken tables.

#include "numerics/matrix_file.h"

#include <gtest/gtest.h>

#include <string>

#include "numerics/nrutil.h"
#include "tests/testkit/core.h"

namespace {
// The value at row r, column c is 3 * (r - 1) + c, which the loops in the tests below recompute,
// so the text and that formula must change together. A tab stands before each number, including
// the first of a row.
const std::string kTwoByThree = "\t1.000000\t2.000000\t3.000000\n\t4.000000\t5.000000\t6.000000\n";
}

TEST(MatrixFile, WritesTabLedFixedNotationRows) {
  testkit::TempFolder dir;
  float** m = matrix(1, 2, 1, 3);
  double** d = dmatrix(1, 2, 1, 3);
  // The double is assigned first and then narrowed to float. These small whole numbers are exact
  // in both types, so both writers must give identical text; r = 2, c = 1 gives 4.
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 3; ++c) m[r][c] = static_cast<float>(d[r][c] = 3 * (r - 1) + c);
  ASSERT_TRUE(WriteMatrixRows(m, 1, 2, 1, 3, dir.file("m.txt").c_str()));
  EXPECT_EQ(testkit::ReadFile(dir.file("m.txt")), kTwoByThree);
  ASSERT_TRUE(WriteDMatrixRows(d, 1, 2, 1, 3, dir.file("d.txt").c_str()));
  EXPECT_EQ(testkit::ReadFile(dir.file("d.txt")), kTwoByThree);
  // A sub-block: row 2, columns 2..3.
  ASSERT_TRUE(WriteMatrixRows(m, 2, 2, 2, 3, dir.file("s.txt").c_str()));
  EXPECT_EQ(testkit::ReadFile(dir.file("s.txt")), "\t5.000000\t6.000000\n");
  free_dmatrix(d, 1, 2, 1, 3);
  free_matrix(m, 1, 2, 1, 3);
}

TEST(MatrixFile, ReadsBackAsRowsOrAsColumnsWithLfOrCrLf) {
  testkit::TempFolder dir;
  std::string crlf;
  // Only the line ends differ between the two inputs, so one set of expected values serves both.
  for (char ch : kTwoByThree) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  for (const std::string& text : {kTwoByThree, crlf}) {
    testkit::WriteFile(dir.file("m.txt"), text);
    int lines = -1;
    float** rows = ReadMatrixRows(dir.file("m.txt").c_str(), 3, &lines);
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(lines, 2);
    for (int r = 1; r <= 2; ++r)
      for (int c = 1; c <= 3; ++c) EXPECT_EQ(rows[r][c], 3 * (r - 1) + c);
    free_matrix(rows, 1, lines, 1, 3);

    float** cols = ReadMatrixColumns(dir.file("m.txt").c_str(), 3, &lines);
    ASSERT_NE(cols, nullptr);
    ASSERT_EQ(lines, 2);
    EXPECT_EQ(cols[2][1], 2.0f);
    EXPECT_EQ(cols[1][2], 4.0f);
    EXPECT_EQ(cols[3][2], 6.0f);
    // The bounds follow the swapped layout, columns first and then lines, and must match those of
    // the allocation.
    free_matrix(cols, 1, 3, 1, lines);
  }
}

TEST(MatrixFile, ExtraNumbersOnALineAreSkipped) {
  testkit::TempFolder dir;
  // With two values wanted per line, 3 and 4 are dropped and the second row starts at 5.
  testkit::WriteFile(dir.file("m.txt"), "1 2 3 4\n5\t6 text\n");
  int lines = 0;
  float** m = ReadMatrixRows(dir.file("m.txt").c_str(), 2, &lines);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(lines, 2);
  EXPECT_EQ(m[1][2], 2.0f);
  EXPECT_EQ(m[2][1], 5.0f);
  EXPECT_EQ(m[2][2], 6.0f);
  free_matrix(m, 1, 2, 1, 2);
}

TEST(MatrixFile, ShortAndEmptyLinesFailWithAReport) {
  testkit::TempFolder dir;
  testkit::ScriptedDialogHost host;
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"empty_last.txt", "1 2\n3 4\n\n"},    // the empty last line counts and has no numbers
      {"empty_middle.txt", "1 2\n\n3 4\n"},  // the numbers slide up and the table runs short
      {"short_line.txt", "1\n2 3\n"},        // line 1 takes 2 as its second value
      {"text.txt", "1 2\nthree 4\n"},       {"empty_file.txt", ""},
  };
  // Two values are needed for each counted line: the short_line.txt case has two lines and so
  // needs four, but holds three.
  for (const Case& c : cases) {
    testkit::WriteFile(dir.file(c.name), c.text);
    // Starting from 99 shows that a failed read itself sets the count to 0.
    int lines = 99;
    EXPECT_EQ(ReadMatrixRows(dir.file(c.name).c_str(), 2, &lines), nullptr) << c.name;
    EXPECT_EQ(lines, 0) << c.name;
    // Stops the test before back() is called on an empty list, which would be undefined.
    ASSERT_FALSE(host.messageTexts().empty());
    EXPECT_EQ(host.messageTexts().back(), "\n\aAttention: could not read from " + dir.file(c.name)) << c.name;
    lines = 99;
    EXPECT_EQ(ReadMatrixColumns(dir.file(c.name).c_str(), 2, &lines), nullptr) << c.name;
    EXPECT_EQ(lines, 0);
  }
}

TEST(MatrixFile, MissingFilesAreReported) {
  testkit::ScriptedDialogHost host;
  int lines = 5;
  EXPECT_EQ(ReadMatrixColumns("/no/such/table.dat", 2, &lines), nullptr);
  EXPECT_EQ(lines, 0);
  float** m = matrix(1, 1, 1, 1);
  m[1][1] = 1;
  EXPECT_FALSE(WriteMatrixRows(m, 1, 1, 1, 1, "/no/such/dir/m.txt"));
  free_matrix(m, 1, 1, 1, 1);
  // One message per failed call, in call order; the size check must come before the indexing.
  ASSERT_EQ(host.messageTexts().size(), 2u);
  EXPECT_EQ(host.messageTexts()[0], "\n\aAttention: could not open /no/such/table.dat");
  EXPECT_EQ(host.messageTexts()[1], "\n\aAttention: could not open /no/such/dir/m.txt");
}

TEST(MatrixFile, HostileInputNeverReadsOutOfBounds) {
  // Binary junk, an oversized line and an oversized number token: each either reads or fails
  // cleanly (run under AddressSanitizer).
  testkit::TempFolder dir;
  testkit::ScriptedDialogHost host;
  std::string junk;
  // 131 is odd, so each run of 256 bytes takes every byte value once, zero and newline included.
  for (int i = 0; i < 5000; ++i) junk += static_cast<char>((i * 131) % 256);
  const std::string longLine = "1 2 " + std::string(5000, ' ') + "7 8\n3 4\n";
  const std::string longToken = std::string(3000, '9') + " 1\n";
  for (const std::string& text : {junk, longLine, longToken}) {
    testkit::WriteFile(dir.file("h.txt"), text);
    int lines = 0;
    // Either outcome is accepted; a matrix is freed only when one came back, with the reported
    // line count as its last row.
    if (float** m = ReadMatrixRows(dir.file("h.txt").c_str(), 2, &lines)) free_matrix(m, 1, lines, 1, 2);
  }
  // A line of more than 998 characters counts as several lines, so the table it starts runs
  // short: the read fails (as documented) instead of reading past anything.
  testkit::WriteFile(dir.file("h.txt"), longLine);
  int lines = 3;
  // The text holds six numbers, enough for three lines of two at most.
  EXPECT_EQ(ReadMatrixRows(dir.file("h.txt").c_str(), 2, &lines), nullptr);
  EXPECT_EQ(lines, 0);
}
