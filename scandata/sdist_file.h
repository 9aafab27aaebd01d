#pragma once
// The per-data-set distribution-grid file "sdist" (szSdistFile: data folder + "sdist" + data
// extension, built by the loaders): one grid value per line in the CVector text form.  The
// continuous-distribution set-up writes the grid it built and, with "s grid from file", reads it.
//
// Thread: GUI thread.

// Writes values[1..n] to szSdistFile, one "%f" line each.  True on success; false after the
// writer's message ("Attention: could not open <path>") when the file cannot be written, or when
// no path is set (no message).
bool WriteSdistFile(float* values, int n);

// Reads szSdistFile.  Returns a new float[1..*count] (vector() of numerics/nrutil.h; the caller
// frees it with free_vector(p, 1, *count)), or null when the file is missing, unreadable or holds
// no number (the reader reports a file it cannot open); *count is then unchanged.
float* ReadSdistFile(int* count);
