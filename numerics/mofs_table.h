#pragma once
// The M(s) table of the c(s) model with an M(s) table: a two-column text file "mofs.dat" in the
// program folder (szMofsFile) of s20,w (S) and molar mass (kDa), s ascending, which replaces the
// hydrodynamic relation between s and M for the grid of that model.  The grid set-up loads it;
// the end of the model's run frees it.  The table lives in numerics/globals.h.
//
// Thread: GUI thread (the table is global state).

// Frees a loaded table, then reads szMofsFile (ReadMatrixColumns, 2 columns).  False, with no
// table, when the file cannot be read (the reader has shown its message); true otherwise.
bool LoadMofSTable();
// M in g/mol of a species of sedimentation coefficient s (S, in the current solvent): s is
// converted to s20,w and the table interpolated linearly (below its first row on the line from
// the origin, beyond its last on the line through the last two rows; a one-row table on the line
// from the origin throughout), times 1000.  1.0 without a table or when the segment's two s values
// are equal.  temperatureC is not used (the conversion takes the solvent globals).
double MFromSTable(double s, double temperatureC);
// Releases the table; nMofSTable = 0, bMofSTableLoaded = 0.
void FreeMofSTable();
