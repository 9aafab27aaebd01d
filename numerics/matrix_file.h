#pragma once
// Matrix text files: one matrix row per line.
//
// Error surfaces, exported matrices and tables of the program folder (the M(s) table, its
// calibration files, the worm-like-chain table) are stored as plain text, each line a tab-led
// list of "%f" numbers.  The writers take 1-based matrices of nrutil.h; the readers return a new
// float matrix that the caller releases with free_matrix and the bounds given at each reader.
// Lines may end in LF or CR LF.
// Threads: no state; any thread.

// Writes rows r1..r2 of m, each line holding columns c1..c2 as "\t%f" (a tab before every
// value), then a line end.  Returns true; false when the file cannot be made ("\n\aAttention:
// could not open <path>" through ErrorBox) or a write fails ("\n\aAttention: could not write
// <path>"; the file it would have replaced is left as it was, platform/core/replacing_file.h).
bool WriteMatrixRows(float** m, int r1, int r2, int c1, int c2, const char* path);
bool WriteDMatrixRows(double** m, int r1, int r2, int c1, int c2, const char* path);

// Reads a table of nColumns numbers per line.  The number of lines L is the number of lines of
// the file (a line of more than 998 characters counts once per 998 characters; an empty line,
// also an empty last line, counts too).  Numbers are read with "%f", which skips blanks, tabs and
// line ends before each of them; after the nColumns numbers the rest of the line is skipped, so
// extra numbers are ignored.  *nLines receives L.
// ReadMatrixColumns returns m[1..nColumns][1..L] (file line l is matrix column l);
// ReadMatrixRows returns m[1..L][1..nColumns] (file line l is matrix row l).
// On failure the result is null, *nLines is 0 and nothing stays allocated or open:
//  - the file cannot be opened: "\n\aAttention: could not open <path>" through ErrorBox;
//  - a number cannot be read (a short line, an empty line, text):
//    "\n\aAttention: could not read from <path>" through ErrorBox;
//  - the matrix cannot be had (reported by the allocator);
//  - nColumns < 1 (no message).
float** ReadMatrixColumns(const char* path, int nColumns, int* nLines);
float** ReadMatrixRows(const char* path, int nColumns, int* nLines);
