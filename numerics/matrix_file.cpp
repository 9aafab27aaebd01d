/*
 * Moves tables of numbers between text files and 1-based matrices. The two writers share a
 * template that prints the rows to a replacement file and commits it only after the last row. The
 * two readers share ReadTable, which passes over the file twice: first to count lines and size the
 * matrix, then, after a rewind, to parse the numbers. Once the file is open, every failure exit
 * closes it and frees the matrix if there is one.
 */
#include "numerics/matrix_file.h"

#include <cstdio>
#include <string>

#include "numerics/nrutil.h"
#include "platform/core/error_box.h"
#include "platform/core/file_reading.h"
#include "platform/core/replacing_file.h"

namespace {

void Report(const char* what, const char* path) {
  // The path follows directly, so what must end in a space.
  const std::string text = std::string("\n\aAttention: could not ") + what + path;
  ErrorBox(text.c_str(), 0);
}

template <class T>
bool WriteRows(T** m, int r1, int r2, int c1, int c2, const char* path) {
  platform::ReplacingFile out(path);
  if (!out) {
    Report("open ", path);
    return false;
  }
  for (int r = r1; r <= r2; ++r) {
    for (int c = c1; c <= c2; ++c) std::fprintf(out.get(), "\t%f", static_cast<double>(m[r][c]));
    std::fputc('\n', out.get());
  }
  if (!out.Commit()) {
    Report("write ", path);
    return false;
  }
  return true;
}

// Reads the table; element k of file line l goes to m[k][l] (byColumns) or m[l][k].
float** ReadTable(const char* path, int nColumns, int* nLines, bool byColumns) {
  int ignored;
  // Lets the rest of the function store the count without testing for a null pointer.
  if (!nLines) nLines = &ignored;
  *nLines = 0;
  if (nColumns < 1) return nullptr;
  std::FILE* f = platform::OpenFileForReading(path, "r");
  if (!f) {
    Report("open ", path);
    return nullptr;
  }
  // Lines are counted in pieces of at most 998 characters and skipped in pieces of at most 999.
  char buffer[1000];
  int lines = 0;
  while (std::fgets(buffer, 999, f)) ++lines;
  // An empty file still gets a matrix of one line; the first number then fails to parse, so it
  // ends as a read error.
  if (lines < 1) lines = 1;

  float** m = byColumns ? matrix(1, nColumns, 1, lines) : matrix(1, lines, 1, nColumns);
  if (!m) {
    std::fclose(f);
    return nullptr;
  }
  std::rewind(f);
  for (int l = 1; l <= lines; ++l) {
    for (int k = 1; k <= nColumns; ++k) {
      float value;
      // A short line borrows from the next one, so the failure shows up later. With two columns
      // and lines "1", "2 3", "4 5", the rows become (1, 2) and (4, 5), and the third finds no
      // number.
      if (std::fscanf(f, "%f", &value) != 1) {
        if (byColumns)
          free_matrix(m, 1, nColumns, 1, lines);
        else
          free_matrix(m, 1, lines, 1, nColumns);
        std::fclose(f);
        Report("read from ", path);
        return nullptr;
      }
      (byColumns ? m[k][l] : m[l][k]) = value;
    }
    // Drops the rest of the line; otherwise surplus numbers would be taken as the start of the
    // next row.
    if (!std::fgets(buffer, sizeof buffer, f)) buffer[0] = '\0';
  }
  std::fclose(f);
  *nLines = lines;
  return m;
}

}  // namespace

bool WriteMatrixRows(float** m, int r1, int r2, int c1, int c2, const char* path) {
  return WriteRows(m, r1, r2, c1, c2, path);
}
bool WriteDMatrixRows(double** m, int r1, int r2, int c1, int c2, const char* path) {
  return WriteRows(m, r1, r2, c1, c2, path);
}
float** ReadMatrixColumns(const char* path, int nColumns, int* nLines) {
  return ReadTable(path, nColumns, nLines, true);
}
float** ReadMatrixRows(const char* path, int nColumns, int* nLines) {
  return ReadTable(path, nColumns, nLines, false);
}
