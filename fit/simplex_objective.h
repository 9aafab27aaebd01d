#pragma once
// The objective of the discrete fits and the start of their simplex.
//
// SimplexSim evaluates the model at a packed vector of floating parameters (floating_parameters.h):
// one RunDiscreteSed (through the entry pfnRunDiscreteSed) and the rmsd, nothing else.  The global
// Lamm grid (lamm/solver_arrays.h) is rebuilt only when meniscus or bottom changed since the last
// build (xGridMemoMeniscus, xGridMemoBottom; a fit driver sets both to 0 to build it once at the
// start).  It is the objective that the simplex and annealing runs hand their trial points.
//
// Thread: GUI thread; RunDiscreteSed's workers are joined before it returns.

#include "fit/nelder_mead.h"

// Returns the rmsd of the model at the vector (1-based, the packed count of coordinates), or 1e10
// without simulating while bAbortFit is set.  Clamps of the fit-vector entries act on pFitParams
// and the model, not on the coordinate: entries 1-4 negative -> 0 for the discrete species (not
// with equilibrium data) and for self-association (not entry 3, a log K); 9-12 negative -> 0
// (not for the non-ideal single species, whose 10 and 11 are log k); 13 into [MINMENISCUS,
// MAXMENISCUS] -> Meniscus (with electrophoresis Bottom = Meniscus + xElectrophoresisLength);
// 14 into [MINBOTTOM, MAXBOTTOM] -> Bottom (with electrophoresis the column length follows:
// entry 14 holds the bottom, Bottom = Meniscus + length); 16-19, 23, 25, 27, 29, 31, 33 negative
// -> 0; 26, 30, 34 into [0, 1]; 20, 21, 15, 24 -> xLog10Ks, xLog10Kd, xBaseline, xSimStartTime.
// The extra parameters as TakeExtraParametersForEvaluation, which corrects a negative bleach
// rate or limit in the coordinate itself.  1-2-4 and 1-4-8 derive entries 2 and 12 from entry 1.
// nFitEvalCount and nSimCount count the evaluation; the status line "s%d, step #%d    " goes to
// (10, 30).  A key (KeyWasPressed) or bStopRequest is turned into bAbortFit after the
// evaluation: this evaluation still returns its rmsd, the next ones 1e10.  A trial outside the
// model's domain (TrialOutsideDomain, evaluation_steps.h) is refused with kOutsideDomainObjective
// before anything is simulated, and its key or stop request taken as after an evaluation.
float SimplexSim(float* vector);

// Fills vertices 2..n+1 of simplex (rows 1..n+1, columns 1..n) around vertex 1: each coordinate
// moved by a Gaussian deviate (gasdev) of xSimplexRandomization times its value, then per
// floating fit-vector entry: 1-4 negative -> 0 (for self-association only 1-2; not with
// equilibrium data); 9-12 negative -> 0, with the non-ideal single species drawn again with an
// absolute spread of 0.3 xSimplexRandomization as well; with 1-2-4 and 1-4-8 entries 3 and 7 drawn
// so too; 16-19 negative -> 0; 13 and 14 drawn with the spread (MAX - MIN) / 3 of their bounds and
// folded into them by mirroring at the bound (so that no vertex sits on a bound where the clamped
// objective is flat); 15 and 22 drawn with the absolute spread; 23 negative -> 0; 24 (s) drawn with
// its value and 100 s as spreads; 25, 27, 29, 31, 33 negative -> 0; 26, 30, 34 into [0, 1].
// With spread (1-based, n entries), a coordinate's relative spread is widened to spread[i] where
// that is larger: a restart after a run that travelled far along a valley spans the distance it
// travelled, so the next run can go on at the same pace instead of a 1 % crawl.
void MakeInitialSimplex(int n, float** simplex, const float* spread = nullptr);

// The coordinate bounds of a fit over n packed coordinates (nelder_mead.h): entry 13 within
// [MINMENISCUS, MAXMENISCUS], entry 14 within [MINBOTTOM, MAXBOTTOM] (not with electrophoresis,
// where it is a column length), entries 26, 30, 34 within [0, 1]; every other coordinate free.
// These are the clamps of SimplexSim, so a point kept inside them is evaluated where it lies.
SimplexCoordinateBounds FloatingCoordinateBounds(int n);

// The scale of the restart test for fit-vector entry e (1..nFitParams): the width of its bounds
// for the meniscus and the bottom while those are ordered, else 0 (the value itself is the scale).
float RestartTestScale(int e);

// The bounds of the annealing's moves: those of FloatingCoordinateBounds, and for the discrete
// species (not with equilibrium data) every floating M or D (entries 1-4) within [0, 1e9 g/mol]
// or [0, 1000 x 1e-7 cm^2/s] and every floating s (entries 5-8) within [0, s_max], s_max the s
// (in S) that carries a boundary from the meniscus to the bottom by the first scan,
// ln(Bottom / Meniscus) / (omega^2 t of the first scan): beyond it every scan looks alike and a
// hot walk would wander off where one evaluation costs ever more.
SimplexCoordinateBounds AnnealingCoordinateBounds(int n);
