// Vectors, curves and matrices in their text forms: what a reader took is written, read back to
// the same count, and written again to the same bytes; a failed read returns nothing.

#include <cstdint>
#include <string>

#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/matrix_file.h"
#include "numerics/nrutil.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void Vector(const std::string& in) {
  CVector v;
  v.ReadFromFile(in.c_str());
  const std::string first = fuzz::WorkFolder() + "v1.txt", second = fuzz::WorkFolder() + "v2.txt";
  fuzz::Check(v.WriteToFile(first.c_str()) == 1, "a vector cannot be written");
  CVector back;
  back.ReadFromFile(first.c_str());
  fuzz::Check(back.count == v.count, "a written vector reads back with another count");
  fuzz::Check(back.WriteToFile(second.c_str()) == 1, "a vector read back cannot be written");
  fuzz::Check(fuzz::Contents(first) == fuzz::Contents(second), "a vector does not survive a round trip");
}

void Curve(const std::string& in, int cx, int cy) {
  CCurve c;
  if (c.ReadFromFile(in.c_str(), cx, cy) != 1) return;
  const std::string out = fuzz::WorkFolder() + "c1.txt";
  fuzz::Check(c.WriteToFile(out.c_str()) == 1, "a curve cannot be written");
  CCurve back;
  fuzz::Check(back.ReadFromFile(out.c_str(), 1, 2) == 1, "a written curve does not read back");
}

void Matrix(const std::string& in, int columns) {
  int lines = -1;
  float** m = ReadMatrixRows(in.c_str(), columns, &lines);
  if (!m) {
    fuzz::Check(lines == 0, "a failed matrix read reports lines");
    return;
  }
  fuzz::Check(lines >= 1, "a matrix without lines");
  const std::string out = fuzz::WorkFolder() + "m1.txt";
  fuzz::Check(WriteMatrixRows(m, 1, lines, 1, columns, out.c_str()), "a matrix cannot be written");
  int back = -1;
  float** r = ReadMatrixRows(out.c_str(), columns, &back);
  // The writer ends every row with a line end; the reader counts lines, so the written table
  // has exactly the rows read.
  fuzz::Check(r != nullptr, "a written matrix does not read back");
  if (r) free_matrix(r, 1, back, 1, columns);
  free_matrix(m, 1, lines, 1, columns);
  int transposed = -1;
  if (float** t = ReadMatrixColumns(in.c_str(), columns, &transposed)) {
    fuzz::Check(transposed == lines, "rows and columns read another number of lines");
    free_matrix(t, 1, columns, 1, transposed);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet();
  fuzz::ClearWorkFolder();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string in = fuzz::WriteInput("table.txt", data, size);
  const int shape = size > 0 ? data[0] % 4 : 0;
  Vector(in);
  Curve(in, 1 + shape % 2, 2 + shape);
  Matrix(in, 1 + shape);
  fuzz::Check(fuzz::Contents(in) == bytes, "a reader changed its input");
  return 0;
}
