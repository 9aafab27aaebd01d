#pragma once
// The non-linear fit of a continuous model (c(s), c(M), c(s,f/f0) and their variants): the
// Fit command's engine (the entry pfnContiSimplexFit) whenever a continuous model is selected.
//
// The distribution values are solved linearly by every evaluation; this fit refines the model's
// non-linear parameters (meniscus, bottom, f/f0 and the terms of conti_fit_params.h) by the rmsd
// of the scans.  One evaluation (ContiSimplexSim) is one distribution run on the grid and blocks
// set up at the start (conti_run.h, with the settings of a fit's evaluation): kernels, normal equations and
// the unregularized non-negative solution; only the evaluation after the search (bContiFitFinalRun) is
// regularized.  The search is restarted Nelder-Mead (fit/nelder_mead.h) until the rmsd and every parameter
// settle within xFitTolerance, then its end is refined at a tolerance of the noise (1 / (40 N) of the rmsd, N
// the points; see ContiPolishPath), which brings it to the least rmsd the data resolve, as the fit report's
// line (szFitPolishReport) states; simulated annealing and Marquardt-Levenberg (ContiAnnealFit, MLContiFit)
// are the other searches.  While the search runs, the simplex's best vertex is applied and shown at each
// iteration (conti_fit_display.h).  The loaded scans are only read.
//
// Thread: GUI thread; the distribution run's workers are joined inside each evaluation.  A stop
// request (a key or click while the fit is busy) ends the search with its best point.

#include <functional>

// The fit.  In order:
//  - bContiFitFinalRun = 0, bComputing cleared for the fit (restored on every exit);
//  - false, with nothing changed, when CheckFitPrerequisites (fit/fit_driver.h) refuses or the
//    grid cannot be set up (SetupContiGrid and its messages);
//  - bFitInProgress, counters 0, xStartRmsd = xBestRmsd = 1e10, DisplayBestContiParams;
//  - nothing floats: the model is evaluated once as a Run does it (grid, kernels, regularized
//    distribution, curves, xRmsd of the fitted curves); true;
//  - the method: annealing (pfnContiAnnealFit) while bSimulatedAnnealing and xSATemperature > 0;
//    Marquardt-Levenberg (pfnMLContiFit) with bMarquardtLevenberg, or after annealing with
//    bSAFinalML; each only while its entry is filled, else the simplex search:
//  - the simplex: vertex 1 the packed values, vertices 2..n+1 each entry moved by a Gaussian
//    deviate of 0.1 ContiFitInitialStep(i) times its value (an entry of 0 never moves); NelderMead
//    to the tolerance 0.005; then restarts around the best vertex until |best - previous best| /
//    previous best and every parameter's change (relative to the value before; the value itself
//    when that was 0; a negative value before always passes) are within xFitTolerance;
//  - a stop: bUserInterrupted, bFitInterrupted, bAbortFit cleared, the grid set up again;
//  - the end: the best vertex evaluated with the regularization, the packed values applied, the
//    rows shown, the fitted curves and distribution of a Run (FinishContiRun), and for the saved
//    models (IsSavedContiModel) the data set's parameter file written (SaveBestParams(false),
//    while bSaveFitParamsAllowed), xRmsd the rmsd of the fitted curves (CalculateRmsd) and the
//    curves and residuals drawn over their panes (DrawFitOverlay); true.
bool ContiSimplexFit();

// The objective.  1e10 at once while bAbortFit is set.  Otherwise the vector is applied
// (UnpackContiFitParams), xContiSSR = 1e10, the distribution run as a fit's evaluation and its
// fitted curves (CalculateppAFit); a stop request pending before or raised during the run sets
// bUserInterrupted, bFitInterrupted and bAbortFit and is cleared.  Returns and stores in xRmsd
// sqrt(xContiSSR / ((nGridFitLast - nGridFitFirst + 1) nScans)) (the untransformed rmsd with
// nonlinear detection), so a run that ends before its solution scores sqrt(1e10 / points), as
// does a run whose residuals are not a number.  nFitEvalCount advances by two, nSimCount by one;
// the status lines go to (10, 30) (the search's counters) and (10, 50) ("testrmsd=%e             ").
float ContiSimplexSim(float* vector);

// The models whose fitted parameters go to the data set's parameter file at the end of a fit:
// c(s) with or without a discrete species, c(s,ff0) with or without one and the scaling-law
// models, unless one of ls-g*(s), linear rods, invariant D, the M(s) table, the non-ideal
// discrete species, the conformational change, fixed f/f0 with floating vbar, the worm-like
// chain, the bimodal f/f0 models, c(M) with a vbar prior, light-scattering, electrophoresis c(v)
// or equilibrium data is selected.
bool IsSavedContiModel();

// Simulated annealing (fit/simulated_annealing.h) of the non-linear parameters: vertices as the
// simplex search draws them, the temperatures of xSAStartTemp / nSANumberOfTemps with nSAItMax
// counted steps each and the tolerance 0.005, ending early at a temperature that converges with
// budget left.  The best point ever is evaluated regularized and applied (a stop: bUserInterrupted,
// bFitInterrupted, the grid set up again); unless stopped, bSAFinalML or bSARefine then refine it
// through ContiSimplexFit at temperature 0.  Otherwise the final save and the curves drawn.
// xSATemperature is xSAStartTemp again at the end.  False only when the start refuses.
bool ContiAnnealFit();

// Marquardt-Levenberg (fit/marquardt_levenberg.h) over ContiSimplexSim with the derivative steps
// of FillContiDerivativeSteps.  The last accepted point is evaluated regularized and applied; a
// normal end writes the parameter table with the covariance (WriteParameterTableOrReport: a
// table that cannot be written is reported, not during a batch fit) and the final save, and
// returns true.  A stop ends as the simplex's does and returns false; so does a failed
// allocation of the work arrays ("could not allocate arrays in Marquard Levenberg routine,
// increase memory").
bool MLContiFit();

// How the simplex search's end is refined at the tolerance of the noise.  LocalQuadraticModel
// (the default) fits a quadratic to the rmsd of the points the search evaluated nearest to its
// end and evaluates the quadratic's least value, a step or two until a step no longer lowers the
// rmsd by more than that tolerance (conti_fit_local_model.h); where no quadratic with a bowl's
// curvature fits, or the steps do not settle, the simplex's own polish follows from the point
// reached.  FromTheSearchsSimplex goes on from the simplex the search ended with, and checks the
// end by restarts drawn a few times as far as the simplex then reaches; QuarterSpreadRestarts
// draws every restart a quarter as far as the search's own restarts.  The three end at the same
// point within what the objective resolves, after fewer evaluations in that order from the last;
// the simplex ways are kept to compare.  Returns the previous way.
enum class ContiPolishPath { FromTheSearchsSimplex, QuarterSpreadRestarts, LocalQuadraticModel };
ContiPolishPath SetContiPolishPath(ContiPolishPath path);

// The evaluations of the last simplex search by its stages: the start simplex, the first
// Nelder-Mead run, the restarts, the polish of the end point, and the regularized final
// evaluation.
struct ContiFitEvaluationCounts {
  int start = 0, firstRun = 0, restarts = 0, polish = 0, final = 0;
};
ContiFitEvaluationCounts LastContiFitEvaluationCounts();

// The entries of the other searches (ContiAnnealFit, MLContiFit; tests may replace them); empty
// entries fall back to the simplex.
extern std::function<bool()> pfnContiAnnealFit;
extern std::function<bool()> pfnMLContiFit;
