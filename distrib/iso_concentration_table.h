#pragma once

class ScanSetView;
// The total-concentration level table of the c(s) model with a non-ideal discrete component
// (storage and profile: lammsystems/ctot_table.h), built from the loaded scans by the
// iso-concentration method.  The grid set-up of that model builds it, and a Run of it builds it
// again at its end when TI or RI noise is fitted or the estimate rests on the data (bCtotFromData).
//
// The values are either the gridded signal inside the fit limits (bCtotFromData) or each scan's
// fit values over its own fit range, less the fitted systematic noise of the model's noise options
// (TI and RI, TI, RI, or else the baseline solved in the linear step), subtracted as the values are
// read: the loaded scans, their fits and the noise estimates are not changed.
//
// Thread: GUI thread.

// Builds the table: allocates it when absent or made for another scan count or Lamm grid size;
// levels c_min + (j - 1) delta, delta = (c_max - c_min) / L, c_min = the baseline (0 once the
// solved baseline is taken out), c_max the largest value (at least c_min); per scan in time order
// each level's radius is that of the first point at or above it (Meniscus for a level below the
// first value, Bottom for one above every value), written to "ppBoundaryFracts.dat"; the table's
// times j t_last / 100; up to the first scan's time the level radii follow a least-squares
// parabola (more than 5 accepted early points, vertex before t = 0), else the line through the
// origin (2 or more), else Meniscus or Bottom by the mean displacement; later times linear in time
// between the scans around them; the table written to "ppNonIdCtotTable.dat".  Both files go to
// the temp folder, one row per line, "\t%f" per value; a file that cannot be written is reported
// and the build goes on.  Returns 0, or 1 when the table cannot be allocated (no scans, no
// memory): nothing is built then and bCtotTableAllocated is clear.
int BuildIsoConcentrationTable(const ScanSetView& scans);
// The same over the set loaded now.
int BuildIsoConcentrationTable();
