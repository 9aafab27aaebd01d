#pragma once
// Lamm solutions of a list of species on worker threads.
//
// The continuous distributions need one solution per grid value of s, the approach-to-equilibrium
// simulation one per species.  The caller loads one CLammIdeal as a template (calling order of
// lamm_ideal.h up to step 11) and hands it, with the species' s and D (and optionally vbar and
// initial profiles), to CLRunMTList or CLRunMTListWithProfiles.  These make N + 1 workers
// (N = nLammThreads, at least 1 and at most n; element 0 stays idle), start them on std::thread,
// each taking the next untaken species (in the order 1..n) from a shared counter whenever it is
// free, so that species of different cost keep every worker busy to the end; they wait for each
// worker in turn while the calling (GUI)
// thread keeps processing events, so that the window repaints and a key press becomes a stop
// request (platform::JoinWhilePolling).  Each worker solves its species one after the other on
// private copies of the template and writes species i's scans only into outputs[i].  What the
// workers show (status lines through a latest-value channel, live curves, messages) has been
// drawn when the call returns: the launcher drains the hand-offs after the joins.
//
// Arguments (all arrays 1-based): template (read only, not changed or freed); n species;
// s[1..n] in S; D[1..n] in cm^2/s; vbar[1..n] in ml/g or null for the template's; outputs[1..n],
// each the species' output rows float*[1..nScans]; commonRadius[1..nCommon] or null/0 for
// per-scan radii scanRadius[1..nScans] with counts scanPoints[1..nScans].  With profiles:
// m points, profile radii[1..m] (cm) and profiles[1..n] (each float[1..m]).
// Result: 0, or the Solve code of the highest-numbered worker that failed.  Each failing worker
// is reported after the joins in one error box "error #%d in simulation #%d".  A failure or a
// user interruption sets bStopRequest, after which every worker skips its remaining species.
//
// Which worker solves a species changes none of its bits: each species is solved alone on a
// private copy of the template.
//
// Threads: call on the GUI thread.  Workers share no writable state but the stop byte and the
// species counter (atomics) and their own slots of the error arrays, read by the caller after the
// join.

#include <atomic>
#include <functional>
#include <string>

#include "lamm/lamm_job_list.h"
#include "lamm/lamm_live_view.h"
#include "platform/core/latest_value.h"
#include "platform/core/worker_thread.h"

class CLammIdeal;

class MultiThreadCLammIdeal {
 public:
  MultiThreadCLammIdeal() = default;
  ~MultiThreadCLammIdeal();
  MultiThreadCLammIdeal(const MultiThreadCLammIdeal&) = delete;
  MultiThreadCLammIdeal& operator=(const MultiThreadCLammIdeal&) = delete;

  // Thread index 1..N (0 for the idle element) and the number N of workers; opens the log.
  void SetThreadIndex(int i, int nThreads);
  void LoadJob(CLammIdeal* tmpl, int n, const double* s, const double* D, const double* vbar,
               float*** outputs, float* commonRadius, int nCommon, float** scanRadius, int* scanPoints);
  void LoadInitialProfiles(int m, const float* radii, float** profiles);
  // The shared slot arrays [1..N]: each worker writes only its own index.
  void SetErrorSlots(int* errorCodes, int* errorSpecies);
  // The thread body: solves species until none is left or the list has stopped (a failure of this
  // worker or the stop byte, both tested before each species).  Returns 0.
  int Run();
  // The species after `previous` for this worker: the shared counter's next value when one is set
  // (MTpNextSpecies), else the next i with (i mod N) + 1 = this thread's index.  Above n: none left.
  int NextSpecies(int previous) const;
  // Species i (1-based) of the loaded job on the calling thread, as Run solves it: a private copy
  // of the template with the species' s, D, vbar, output rows and initial profile.  Returns Solve's
  // code; *interrupted (optional) tells whether a key stopped the solution.  Touches neither the
  // stop byte nor the error slots, so that a caller that solves whole lists on threads of its own
  // decides what a failure stops.
  int SolveSpecies(int i, bool* interrupted = nullptr);
  // Thread log entry (only with bDebugLammThreads); null opens the log.
  void DebugLog(const char* text);

  void Start();
  // Waits up to the given time for the end of Run; true when it has ended.
  bool WaitFor(int milliseconds) { return MTWorker.WaitFor(milliseconds); }
  void Join() { MTWorker.Join(); }
  bool Finished() const { return MTWorker.Finished(); }
  platform::WorkerThread& Worker() { return MTWorker; }

  int MTnThreadIndex = 0;
  int MTnThreads = 1;
  int* MTpErrorCodes = nullptr;
  int* MTpErrorSpecies = nullptr;
  CLammIdeal* MTpTemplate = nullptr;
  int MTnSpecies = 0;
  const double* MTpS = nullptr;
  const double* MTpD = nullptr;
  const double* MTpVbar = nullptr;
  float*** MTppOutput = nullptr;
  float* MTpCommonRadius = nullptr;
  int MTnCommonRadius = 0;
  float** MTppScanRadius = nullptr;
  int* MTpnScanPoints = nullptr;
  std::string MTpLogText;
  std::string MTpLogFileName;
  bool MTbLogStarted = false;
  int MTnProfilePoints = 0;
  const float* MTpProfileRadius = nullptr;
  float** MTppProfiles = nullptr;
  // The launcher's counter of the next untaken species (null: the fixed deal by i mod N).
  std::atomic<int>* MTpNextSpecies = nullptr;
  // The launcher's channel for the status lines of the workers' solutions (may be null).
  platform::LatestValue<LammStatusValues>* MTpStatusChannel = nullptr;
  // The launcher's hook for every species solved without failure or interruption (may be null).
  const std::function<void(int)>* MTpSpeciesDone = nullptr;

 private:
  platform::WorkerThread MTWorker;
};

// failedSpecies (optional, [1..n], the caller's): entry i is set to the Solve code of species i
// when it failed (other entries are not touched).  speciesDone (optional): called with i on the
// worker that solved species i, right after its rows are stored and only when it neither failed
// nor was interrupted, so that the caller can take what it needs of those rows while they are
// still in that processor's cache; called for different species at once on different workers.
// The value form (lamm_job_list.h): the list's worker count instead of the stored one; the
// forms with the arrays listed run on nLammThreads workers.
int CLRunMTList(CLammIdeal* tmpl, const LammJobList& list);
int CLRunMTList(CLammIdeal* tmpl, int n, double* s, double* D, double* vbar, float*** outputs,
                float* commonRadius, int nCommon, float** scanRadius, int* scanPoints,
                int* failedSpecies = nullptr, const std::function<void(int)>* speciesDone = nullptr);
int CLRunMTListWithProfiles(CLammIdeal* tmpl, int n, double* s, double* D, double* vbar, float*** outputs,
                            float* commonRadius, int nCommon, float** scanRadius, int* scanPoints, int m,
                            float* profileRadius, float** profiles);
int CLRunMTListUniformVbar(CLammIdeal* tmpl, int n, double* s, double* D, float vbar, float*** outputs,
                           float* commonRadius, int nCommon, float** scanRadius, int* scanPoints);
int CLRunMTListWithProfilesUniformVbar(CLammIdeal* tmpl, int n, double* s, double* D, float vbar,
                                       float*** outputs, float* commonRadius, int nCommon, float** scanRadius,
                                       int* scanPoints, int m, float* profileRadius, float** profiles);
