/*
 * Solves a list of independent Lamm equations, one per species, on several worker threads. The
 * CLRunMTList entry points gather their arguments into one job list and pass it to RunList, which
 * gives each worker the same arrays, a shared species counter and a pair of error slots of its
 * own. A worker draws a species number, solves it on a private copy of the template, writes the
 * rows to the caller's output and draws again. A failure or an interruption sets the global
 * bStopRequest, which every worker tests before its next draw. The calling thread polls keys and
 * events until all workers are joined, then reports the errors.
 */
#include "lamm/lamm_threads.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

#include "lamm/globals.h"
#include "lamm/lamm_ideal.h"
#include "platform/core/error_box.h"
#include "platform/core/gui_thread.h"
#include "platform/core/interrupt.h"
#include "platform/core/services.h"

// The thread runs on this object's members, so it must be joined before any of them is destroyed.
MultiThreadCLammIdeal::~MultiThreadCLammIdeal() {
  MTWorker.Join();
  DebugLog("\ndeleting MultiThreadCLammIdeal");
}

// The index must be set before Start: it picks the worker's error slots, its share of a fixed deal
// and its log file name. The null DebugLog call writes just the log's opening line.
void MultiThreadCLammIdeal::SetThreadIndex(int i, int nThreads) {
  MTnThreadIndex = i;
  MTnThreads = nThreads < 1 ? 1 : nThreads;
  DebugLog(nullptr);
}

// Only the pointers are stored, so the template and the caller's 1-based arrays must stay alive
// and unchanged until the worker has been joined.
void MultiThreadCLammIdeal::LoadJob(CLammIdeal* tmpl, int n, const double* s, const double* D,
                                    const double* vbar, float*** outputs, float* commonRadius, int nCommon,
                                    float** scanRadius, int* scanPoints) {
  MTpTemplate = tmpl;
  MTnSpecies = n;
  MTpS = s;
  MTpD = D;
  MTpVbar = vbar;
  MTppOutput = outputs;
  MTpCommonRadius = commonRadius;
  MTnCommonRadius = nCommon;
  MTppScanRadius = scanRadius;
  MTpnScanPoints = scanPoints;
}

void MultiThreadCLammIdeal::LoadInitialProfiles(int m, const float* radii, float** profiles) {
  MTnProfilePoints = m;
  MTpProfileRadius = radii;
  MTppProfiles = profiles;
}

void MultiThreadCLammIdeal::SetErrorSlots(int* errorCodes, int* errorSpecies) {
  MTpErrorCodes = errorCodes;
  MTpErrorSpecies = errorSpecies;
}

// Builds a fresh solver for each species, so nothing carries over from the one before. The
// template is read by all workers at once and must not be changed while they run.
int MultiThreadCLammIdeal::SolveSpecies(int i, bool* interrupted) {
  CLammIdeal L;
  L.CopySettings(*MTpTemplate);
  L.CLbInWorkerThread = true;
  L.CLpStatusChannel = MTpStatusChannel;
  L.CLnSpecies = i;
  L.CLnThread = MTnThreadIndex;
  L.LoadSpeciesJob(MTpS[i], MTpD[i], MTppOutput[i], MTpCommonRadius, MTnCommonRadius, MTppScanRadius,
                   MTpnScanPoints);
  L.LoadSolvent(MTpTemplate->CLxTemperature, MTpVbar ? MTpVbar[i] : MTpTemplate->CLxVbar,
                MTpTemplate->CLxDensity, MTpTemplate->CLxViscosity);
  if (MTnProfilePoints > 0 && MTpProfileRadius && MTppProfiles)
    L.LoadInitialProfile(MTnProfilePoints, MTpProfileRadius, MTppProfiles[i]);
  const int code = L.Solve();
  if (interrupted) *interrupted = L.CLbInterrupted;
  return code;
}

// With the shared counter each call returns a different number and the previous one is not used;
// relaxed order is enough because only the uniqueness of the number matters. The counter runs past
// the last species, which is how each worker learns that the list is empty. Without it the species
// are dealt by index: of 3 workers, worker 2 gets species 1, 4, 7 and worker 1 gets 3, 6, 9.
int MultiThreadCLammIdeal::NextSpecies(int previous) const {
  if (MTpNextSpecies) return MTpNextSpecies->fetch_add(1, std::memory_order_relaxed);
  for (int i = previous + 1; i <= MTnSpecies; ++i)
    if ((i % MTnThreads) + 1 == MTnThreadIndex) return i;
  return MTnSpecies + 1;
}

int MultiThreadCLammIdeal::Run() {
  DebugLog("\nstart MultiThreadCLammIdeal::Run()");
  const int me = MTnThreadIndex;
  MTpErrorCodes[me] = MTpErrorSpecies[me] = 0;
  if (MTpS && MTpD && MTppOutput && MTpTemplate) {
    // A species is taken only while nothing has stopped the list, so that a stop leaves the
    // untaken species untouched rather than half of them.
    for (int i = 0;;) {
      // The stop is tested before the draw, so a species already being solved is not cut short
      // here. This worker's own error code also ends its loop, which leaves at most one failed
      // species per worker.
      if (MTpErrorCodes[me] > 0 || bStopRequest.load()) break;
      i = NextSpecies(i);
      if (i > MTnSpecies) break;
      char text[160];
      // D is printed in Fick units of 1e-7 cm^2/s, so 6e-7 appears as 6.000.
      std::snprintf(text, sizeof text,
                    "\nstarting new debugging session for Lamm equation #%d (s = %.4f S, D = %.3f F)", i,
                    MTpS[i], MTpD[i] * 1e7);
      DebugLog(text);
      bool interrupted = false;
      const int code = SolveSpecies(i, &interrupted);
      if (code > 0) {
        MTpErrorCodes[me] = code;
        MTpErrorSpecies[me] = i;
        bStopRequest = 1;
      }
      if (interrupted) bStopRequest = 1;
      // Runs on the worker's thread, possibly at the same time as calls from other workers, so the
      // callback must tolerate concurrent calls for different species.
      if (code == 0 && !interrupted && MTpSpeciesDone && *MTpSpeciesDone) (*MTpSpeciesDone)(i);
      DebugLog(" -> OK");
    }
  }
  DebugLog("\nexit from MultiThreadCLammIdeal::Run()");
  return 0;
}

void MultiThreadCLammIdeal::DebugLog(const char* text) {
  if (!bDebugLammThreads) return;
  // The file name is fixed at the first logged call, so a later change of the thread index does
  // not move the log.
  if (MTpLogFileName.empty()) {
    char name[64];
    std::snprintf(name, sizeof name, "MTdebug_t%d.txt", MTnThreadIndex);
    MTpLogFileName = platform::ProgramFolder() + "temp/" + name;
    char opening[80];
    if (MTnThreadIndex == 0)
      std::snprintf(opening, sizeof opening, "deleting threads (thread #%d)", MTnThreadIndex);
    else
      std::snprintf(opening, sizeof opening, "\nstarting new debugging session for thread #%d",
                    MTnThreadIndex);
    MTpLogText = opening;
  }
  auto write = [this](const std::string& entry) {
    // The first successful write replaces an old log and later ones append. Closing the file after
    // each entry keeps what was logged so far on disk if the run dies.
    std::FILE* f = std::fopen(MTpLogFileName.c_str(), MTbLogStarted ? "a" : "w");
    if (!f) {
      char message[400];
      std::snprintf(message, sizeof message, "\n\aAttention: could not open %s to write debugging info",
                    MTpLogFileName.c_str());
      ErrorBox(message, 0);
      return;
    }
    std::fputs(entry.c_str(), f);
    std::fflush(f);
    std::fclose(f);
    MTbLogStarted = true;
  };
  if (!MTpLogText.empty()) {
    write(MTpLogText);
    MTpLogText.clear();
  }
  if (text) write(text);
}

void MultiThreadCLammIdeal::Start() {
  MTWorker.Start([this] { Run(); });
}

namespace {

// A key press seen by the calling thread becomes a stop request.
void TestKey(CLammIdeal* tmpl) {
  // Once a stop is requested the key is no longer tested, but events are still polled while the
  // workers finish.
  if (!bStopRequest.load() && tmpl->KeyPressed())
    bStopRequest = 1;
  else
    platform::PollEvents();
}

int RunList(CLammIdeal* tmpl, const LammJobList& list) {
  const int n = list.n;
  double *s = list.s, *D = list.D, *vbar = list.vbar;
  float*** outputs = list.outputs;
  float* commonRadius = list.commonRadius;
  const int nCommon = list.nCommon;
  float** scanRadius = list.scanRadius;
  int* scanPoints = list.scanPoints;
  const int m = list.profilePoints;
  float* profileRadius = list.profileRadius;
  float** profiles = list.profiles;
  int* failedSpecies = list.failedSpecies;
  const std::function<void(int)>* speciesDone = list.speciesDone;
  // No more workers than species: an idle worker would only cost its start and join.
  const int N = std::max(1, std::min(list.threads, n));
  // Worker i writes only entry i and the entries are read after the joins, so they need no lock.
  // Entry 0 stays unused.
  std::vector<int> codes(N + 1, 0), species(N + 1, 0);
  const bool log = bDebugLammSolver != 0;
  if (log) {
    tmpl->DebugLog(nullptr);
    tmpl->DebugLog("\nStarting CLRunMTList");
  }
  if (tmpl->CLpWindow && !tmpl->CLbInFit && !tmpl->CLbInDistributionSimplex)
    tmpl->CLpWindow->DrawStatusText(10, 30, "solving Lamm equations...       ");

  // The newest status lines of any worker go to the template's window.
  std::unique_ptr<platform::LatestValue<LammStatusValues>> status;
  if (LammLiveView* view = tmpl->CLpWindow)
    status =
        std::make_unique<platform::LatestValue<LammStatusValues>>([view](const LammStatusValues& values) {
          DrawLammStatusLines(*view, FormatLammStatusLines(values));
        });

  // The species' costs differ by several times (a slow species sediments through the whole run), so a
  // fixed deal leaves workers idle at the end; each worker takes the next species when it is free.
  // Every species is solved alone on its own copy of the template, so which worker takes it does not
  // change a bit of its rows.
  std::atomic<int> nextSpecies{1};
  // Declared after the counter, the status channel and the error slots the workers point to, so
  // that on any early exit the workers are joined and destroyed first.
  auto workers = std::make_unique<MultiThreadCLammIdeal[]>(N + 1);
  if (log) tmpl->DebugLog(" ... pLammThreads allocated");
  for (int i = 1; i <= N; ++i) {
    workers[i].SetThreadIndex(i, N);
    workers[i].LoadJob(tmpl, n, s, D, vbar, outputs, commonRadius, nCommon, scanRadius, scanPoints);
    if (m > 0) workers[i].LoadInitialProfiles(m, profileRadius, profiles);
    workers[i].SetErrorSlots(codes.data(), species.data());
    workers[i].MTpNextSpecies = &nextSpecies;
    workers[i].MTpStatusChannel = status.get();
    workers[i].MTpSpeciesDone = speciesDone;
  }
  if (log) tmpl->DebugLog(", loaded");
  for (int i = 1; i <= N; ++i) {
    // Everything a worker needs is loaded before the first one starts, because a started worker
    // reads its fields without a lock.
    workers[i].Start();
    TestKey(tmpl);
  }
  if (log) tmpl->DebugLog(", started ");
  for (int i = 1; i <= N; ++i) {
    // The window keeps processing its events while the workers run.
    platform::JoinWhilePolling(workers[i].Worker(), [tmpl] { TestKey(tmpl); });
    TestKey(tmpl);
  }
  // What the workers posted is shown now, while everything it refers to is still there.
  platform::DrainPosted();
  if (status) status->Flush();
  if (log) tmpl->DebugLog(", exited ");
  int result = 0;
  // Each failed worker gets its own message, and the code of the highest-numbered one is returned.
  // Entries of failedSpecies for other species are not written, so the caller must preset them. A
  // list stopped by a key press also returns 0 if no species failed; bStopRequest tells the two
  // apart.
  for (int i = 1; i <= N; ++i) {
    if (codes[i] > 0) {
      char text[80];
      std::snprintf(text, sizeof text, "error #%d in simulation #%d", codes[i], species[i]);
      ErrorBox(text, 0);
      result = codes[i];
      if (failedSpecies && species[i] >= 1 && species[i] <= n) failedSpecies[species[i]] = codes[i];
    }
  }
  if (log) tmpl->DebugLog(", checked ");
  bool allDone = true;
  for (int i = 1; i <= N; ++i) allDone = allDone && workers[i].Finished();
  if (log) tmpl->DebugLog(allDone ? ", all done " : ", not all done yet ");
  workers.reset();
  if (log) tmpl->DebugLog(", and deleted. ");
  return result;
}

}  // namespace

LammJobList LammJobListOf(int n, double* s, double* D, double* vbar, float*** outputs, float* commonRadius,
                          int nCommon) {
  LammJobList list;
  list.n = n;
  list.s = s;
  list.D = D;
  list.vbar = vbar;
  list.outputs = outputs;
  list.commonRadius = commonRadius;
  list.nCommon = nCommon;
  list.threads = nLammThreads;
  return list;
}

int CLRunMTList(CLammIdeal* tmpl, const LammJobList& list) { return RunList(tmpl, list); }

int CLRunMTList(CLammIdeal* tmpl, int n, double* s, double* D, double* vbar, float*** outputs,
                float* commonRadius, int nCommon, float** scanRadius, int* scanPoints, int* failedSpecies,
                const std::function<void(int)>* speciesDone) {
  LammJobList list = LammJobListOf(n, s, D, vbar, outputs, commonRadius, nCommon);
  list.scanRadius = scanRadius;
  list.scanPoints = scanPoints;
  list.failedSpecies = failedSpecies;
  list.speciesDone = speciesDone;
  return RunList(tmpl, list);
}

int CLRunMTListWithProfiles(CLammIdeal* tmpl, int n, double* s, double* D, double* vbar, float*** outputs,
                            float* commonRadius, int nCommon, float** scanRadius, int* scanPoints, int m,
                            float* profileRadius, float** profiles) {
  LammJobList list = LammJobListOf(n, s, D, vbar, outputs, commonRadius, nCommon);
  list.scanRadius = scanRadius;
  list.scanPoints = scanPoints;
  list.profilePoints = m;
  list.profileRadius = profileRadius;
  list.profiles = profiles;
  return RunList(tmpl, list);
}

int CLRunMTListUniformVbar(CLammIdeal* tmpl, int n, double* s, double* D, float vbar, float*** outputs,
                           float* commonRadius, int nCommon, float** scanRadius, int* scanPoints) {
  // The single value is widened to double and repeated for entries 1 to n. The local vector lives
  // long enough because the call returns only after all workers are joined.
  std::vector<double> v(n + 1, vbar);
  return CLRunMTList(tmpl, n, s, D, v.data(), outputs, commonRadius, nCommon, scanRadius, scanPoints);
}

int CLRunMTListWithProfilesUniformVbar(CLammIdeal* tmpl, int n, double* s, double* D, float vbar,
                                       float*** outputs, float* commonRadius, int nCommon, float** scanRadius,
                                       int* scanPoints, int m, float* profileRadius, float** profiles) {
  std::vector<double> v(n + 1, vbar);
  return CLRunMTListWithProfiles(tmpl, n, s, D, v.data(), outputs, commonRadius, nCommon, scanRadius,
                                 scanPoints, m, profileRadius, profiles);
}
