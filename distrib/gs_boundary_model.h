#pragma once
// The direct boundary model of a g(s*) table written by a dc/dt analysis (apparent, uncorrected
// s*): every s* bin becomes a non-diffusing step boundary of height Δs·g(s*) at the meniscus moved
// to m·e^(ω²t s*), diluted radially by e^(-2 ω²t s*); the sum of the steps is compared with every
// scan after the systematic noise of the current noise options has been fitted linearly, and the
// result shows as the fit and its rmsd.  With ls-g*(s) selected and its plot shown, the table also
// becomes the distribution shown.
//
// Thread: GUI thread (reads and writes the scan, fit and distribution globals).

// table[1..nColumns][1..nLines] as ReadMatrixColumns returns it: column 1 s* (S, equally spaced,
// increasing), column 2 g(s*); further columns (error estimates) are not read.
// Nothing happens without scans.  Refused with a message, the scans untouched: Meniscus or Bottom
// not set ("set Meniscus and Bottom first"), a table of fewer than two rows or fewer than two
// columns, or an s* column that does not increase (no bin width).
// Otherwise: the fit limits default to the cell, every scan's fit and the component-1 rows on the
// common grid hold the sum of the steps (rows with g ≤ 0 add nothing), the noise is fitted as for a
// one-component discrete model with its amplitude fixed at 1 (TI and RI noise: LinFitTIRINoise; TI
// noise: LinFitTINoise; baseline solved: LinFitBaseline; else the current baseline is added), and
// CalculateRmsd runs.  Model selection, component inclusion, concentrations and the fit vector are
// as before.  Returns 0, or 1 when refused.
int MakeBoundaryModelFromGsStar(float** table, int nColumns, int nLines);

// Adds the step boundaries of the table rows (s* column s[1..n], heights a[1..n], rows of height
// ≤ 0 skipped) at ω²t w2t to out[from..to] over radii r: out[k] += a_i e^(-2 w2t s_i 1e-13) where
// r[k] ≥ Meniscus e^(w2t s_i 1e-13).
void AddGsStarSteps(const float* s, const float* a, int n, float w2t, const float* r, float* out, int from,
                    int to);
