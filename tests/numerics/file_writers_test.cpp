// Every text-file writer of the numerics reports a write that fails (a full disk), and a failed
// write leaves the file it would have replaced as it was.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/matrix_file.h"
#include "numerics/nrutil.h"
#include "tests/testkit/core.h"

namespace {

// One row of the table that both tests loop over. The tests append the path to message and compare
// the result with the whole list of messages shown, so a missing, second or differently worded
// message fails.
struct WriterCase {
  const char* name;
  const char* message;  // the report, before the path
  // Writes a few hundred numbers to path; true when the writer reports success.
  std::function<bool(const char* path)> write;
};

// Each lambda builds its own data on every call, so a case can be run again after a failed write.
// The differing success results, an int equal to 1 or a bool, are reduced to one bool.
std::vector<WriterCase> Writers() {
  return {
      {"CVector::WriteToFile", "Attention: could not write ",
       [](const char* path) {
         CVector v;
         for (int i = 0; i < 300; ++i) v.Append(0.5f * static_cast<float>(i));
         return v.WriteToFile(path) == 1;
       }},
      {"CCurve::WriteToFile", "\n\aAttention: could not write ",
       [](const char* path) {
         CVector x, y;
         for (int i = 0; i < 300; ++i) x.Append(static_cast<float>(i)), y.Append(2.0f * static_cast<float>(i));
         CCurve c(&x, &y);
         return c.WriteToFile(path) == 1;
       }},
      {"WriteXYFile", "\n\aAttention: could not write ",
       [](const char* path) {
         // One element more than the count passed, so index 300 is still inside both vectors.
         std::vector<float> x(301, 1.25f), y(301, -3.5f);
         return WriteXYFile(path, 300, x.data(), y.data());
       }},
      {"WriteMatrixRows", "\n\aAttention: could not write ",
       [](const char* path) {
         float** m = matrix(1, 100, 1, 3);
         for (int r = 1; r <= 100; ++r)
           for (int c = 1; c <= 3; ++c) m[r][c] = static_cast<float>(r * c);
         // The result is held until the matrix is freed with the same bounds it was allocated
         // with; returning directly would leak it.
         const bool ok = WriteMatrixRows(m, 1, 100, 1, 3, path);
         free_matrix(m, 1, 100, 1, 3);
         return ok;
       }},
      {"WriteDMatrixRows", "\n\aAttention: could not write ",
       [](const char* path) {
         double** m = dmatrix(1, 100, 1, 3);
         for (int r = 1; r <= 100; ++r)
           for (int c = 1; c <= 3; ++c) m[r][c] = r * c;
         const bool ok = WriteDMatrixRows(m, 1, 100, 1, 3, path);
         free_dmatrix(m, 1, 100, 1, 3);
         return ok;
       }},
  };
}

}  // namespace

// On Linux /dev/full can be opened, but writing to it fails with "no space left", so the failure
// comes from the write and not from the open.
TEST(FileWriters, AFullDeviceIsReportedAsAFailedWrite) {
  for (const WriterCase& c : Writers()) {
    testkit::ScriptedDialogHost host;
    EXPECT_FALSE(c.write("/dev/full")) << c.name;
    EXPECT_EQ(host.messageTexts(), std::vector<std::string>{std::string(c.message) + "/dev/full"}) << c.name;
  }
}

TEST(FileWriters, ADiskFullPartWayKeepsThePreviousFile) {
  for (const WriterCase& c : Writers()) {
    testkit::TempFolder dir;
    testkit::ScriptedDialogHost host;
    const std::string path = dir.file("table.txt");
    testkit::WriteFile(path, "1.000000\n2.000000\n");
    {
      // The limit lasts only for this block; it must be gone before the last write below, which
      // has to succeed.
      testkit::FileSizeLimit full(512);
      EXPECT_FALSE(c.write(path.c_str())) << c.name;
    }
    EXPECT_EQ(testkit::ReadFile(path), "1.000000\n2.000000\n") << c.name;
    // The old file must be the only entry, so a partly written helper file left behind fails here.
    EXPECT_EQ(testkit::FolderEntries(dir.str()), std::vector<std::string>{"table.txt"}) << c.name;
    EXPECT_EQ(host.messageTexts(), std::vector<std::string>{std::string(c.message) + path}) << c.name;
    // With room on the disk the same writer replaces the file.
    EXPECT_TRUE(c.write(path.c_str())) << c.name;
    // More than 512 bytes shows that the limit above really cut this writer's output part way.
    EXPECT_GT(testkit::ReadFile(path).size(), 512u) << c.name;
  }
}
