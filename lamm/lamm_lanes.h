#pragma once
// Lamm solutions of a list of ideal species solved side by side, kLammLanes at a time.
//
// The kernels of a continuous distribution are one static-grid solution per grid value of s, and
// neighbouring grid values differ little: their grids ask for nearly the same spacings and their
// step controls for nearly the same steps.  A batch of up to kLammLanes consecutive species is
// solved on one grid and with one sequence of steps, each row of every band and profile holding
// the batch's values next to each other, so that one pass of the right-hand side, one
// substitution, one error estimate and one interpolation onto the scans serve the whole batch.
//
// The batch's grid has, at every radius, the finest spacing any of its species' own resolved grids
// asks for there (radial_grids.h), and each step is the shortest any of them asks for: every
// species is solved at least as finely in space and time as it would be alone, so its accuracy is
// at least that of its own solution (the result differs from it by the discretisation error, not
// by round-off).  The rules of the static-grid engine hold for every species: the Crank-Nicolson
// step with its two damped steps after the start and the end of the acceleration, the adaptive
// step length (relative change and error estimate, taken over the batch), the window that drops
// the depleted region at the meniscus (per species; the batch solves from the lowest) and, when
// every species shuts off back-diffusion, the bottom window with each species' plateau beyond it,
// and the early stop of each species at depletion of the fit range.
//
// What the batch does not take is solved one species at a time by CLammIdeal::Solve, as
// CLRunMTList solves it: any option beyond the plain sedimenting species on the resolved static
// grid (band loading, initial profiles, inhomogeneous solvents, speed schedules, simulated scan
// times or radial resolution, signal corrections, per-scan radii, fixed steps, runs toward
// equilibrium), any species whose own set-up would not take the static grid, and every species of a
// batch whose solution fails (those then get Solve's retries and messages).
//
// Threads: CLRunLanesList on the GUI thread, as CLRunMTList; it shares the batches among
// nLammThreads workers, each taking the next batch from a shared counter.  The batches are fixed
// by the species' order (species 1..kLammLanes, then the next kLammLanes, ...), so no bit of any
// output depends on the number of workers.

#include <functional>

#include "lamm/lamm_job_list.h"
#include "lamm/lamm_live_view.h"
#include "platform/core/latest_value.h"

class CLammIdeal;

inline constexpr int kLammLanes = 4;

// Batches on (the default) or off for every later list (benchmarks and tests compare the two);
// returns the previous setting.
bool SetLammLanes(bool on);

// The rows beyond a batch's bottom window written only when read (the default) or after every step
// (tests compare the two: the same bits); returns the previous setting.
bool SetLammLanesPlateauDeferred(bool on);

// Whether the lists on this template (loaded as for CLRunMTList) may be solved in batches.  Every
// species of such a list is still checked for itself before it joins a batch.
bool LammLanesServe(const CLammIdeal& tmpl);

// As CLRunMTList (lamm_threads.h) with common radii: template (read only), n species, s[1..n] (S),
// D[1..n] (cm^2/s), vbar[1..n] (ml/g, or null for the template's), outputs[1..n] (each the species'
// rows float*[1..nScans] over commonRadius[1..nCommon], written, not added).  failedSpecies
// (optional, [1..n]): entry i is set to the Solve code of a species that failed.  speciesDone
// (optional): called on a worker with i once species i's rows are final, only for species that
// neither failed nor were interrupted.  Result: 0, or the Solve code of a failed species (each
// failure reported after the joins in the box "error #%d in simulation #%d").  A failure or a key
// press sets bStopRequest, after which no further batch is begun.
// The value form (lamm_job_list.h, common radii only): the list's worker count instead of the
// stored nLammThreads, which the form with the arrays listed reads.
int CLRunLanesList(CLammIdeal* tmpl, const LammJobList& list);
int CLRunLanesList(CLammIdeal* tmpl, int n, double* s, double* D, double* vbar, float*** outputs,
                   float* commonRadius, int nCommon, int* failedSpecies = nullptr,
                   const std::function<void(int)>* speciesDone = nullptr);

// One batch on the calling thread: species ids[0..count-1] (1-based indices into the arrays
// above, count 1..kLammLanes) as CLRunLanesList solves them, with the species that cannot join the
// batch (or all of them after a failed batch) solved alone.  codes[0..count-1] receive each
// species' Solve code (0: solved); *interrupted (optional) tells whether a stop request ended it.
// For tests and for the runner.
// status (optional): where the batch publishes its status lines (time, steps, step) at each scan.
void SolveLammLaneBatch(const CLammIdeal& tmpl, const int* ids, int count, const double* s, const double* D,
                        const double* vbar, float*** outputs, float* commonRadius, int nCommon, int* codes,
                        bool* interrupted = nullptr,
                        platform::LatestValue<LammStatusValues>* status = nullptr);
