#pragma once
// Diagnostic export of the normal equations and of the solution ("Export Matrices", command 877:
// bExportMatrices), as text files in the program's temp folder: "grid.txt" (the grid, or s and
// f/f0 of every 2-D point), "dim.txt", "npoints.txt" (data values of the common grid), "ngrid.txt",
// "sumsquaredata.txt" (yy), "vector.txt" (b), "matrix.txt" (A, one row per line), and
// "RAVLENsolution.txt" (the distribution).  A file that cannot be opened is reported
// ("\n\aAttention: could not open <path>") and ends that export; the run is not affected.
//
// Thread: GUI thread.

void ExportNormalEquations();
void ExportSolution();
