/*
 * Runs one regularization per time interval by lending the place of data set 1 to the interval's
 * mean. The sets, already in time order, are first divided into index ranges; each range is
 * averaged into the grid row of set 1, the silent run is repeated on it, and its distribution is
 * copied into one row of the size matrix. Stop requests and step-mode keys end up in bAbortFit,
 * which leaves the loop. Writing the files, restoring set 1 and releasing the arrays then happen
 * in the same order for finished and interrupted courses.
 */
#include "distrib/dls_time_course.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "distrib/conti_grid.h"
#include "distrib/conti_results.h"
#include "distrib/conti_run.h"
#include "distrib/distribution_display.h"
#include "distrib/dls_forms.h"
#include "distrib/globals.h"
#include "fit/evaluation_hooks.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lammsystems/globals.h"
#include "numerics/cvector.h"
#include "numerics/matrix_file.h"
#include "numerics/nrutil.h"
#include "platform/core/computation_state.h"
#include "platform/core/interrupt.h"
#include "platform/core/services.h"
#include "platform/core/status_text.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_loading.h"
#include "scandata/scan_set_view.h"

namespace {

double SetTime(int i) { return pDLSHeaders[i].xTime; }

// Each set moves the end by at most one delta, however long the gap before it. With delta 600 and
// times 0, 600, 1200 and 1800, the end goes from 900 to 1500 to 2100 and the count is 3.
int CountIntervals(double delta) {
  int count = 1;
  double end = 1.5 * delta;
  for (int i = 1; i <= nScans; ++i)
    if (SetTime(i) > end) {
      ++count;
      end += delta;
    }
  return count;
}

struct Interval {
  int first, last;
};

// Times 0, 600, 1200 and 1800 with delta 600 and count 3 give the ranges 1-3, 4-4 and again 4-4,
// since no set is left for the third. The ranges are thus never empty, and the averaging can
// divide by their length.
std::vector<Interval> Intervals(double delta, int count) {
  std::vector<Interval> out;
  int next = 1;
  for (int k = 1; k <= count; ++k) {
    if (next > nScans) {
      out.push_back({nScans, nScans});
      continue;
    }
    int last = nScans;
    for (int i = next; i <= nScans; ++i)
      if (SetTime(i) >= (k + 0.5) * delta) {
        last = i;
        break;
      }
    out.push_back({next, last});
    next = last + 1;
  }
  return out;
}

// Data set 1 as the run found it: its own values and its row of the common grid.
class KeptSetOne {
 public:
  KeptSetOne()
      : signal_(LoadedScans().Signal(1) + 1, LoadedScans().Signal(1) + LoadedScans().Points(1) + 1),
        grid_(ppGridSignal[1] + 1, ppGridSignal[1] + nGridPoints + 1) {}
  float grid(int k) const { return grid_[static_cast<std::size_t>(k - 1)]; }
  // Values and grid row are both put back, because the grid row may or may not be the set's own
  // array; when it is, the second copy writes over the first.
  void Restore() const {
    std::copy(signal_.begin(), signal_.end(), EditLoadedScans().Signal(1) + 1);
    std::copy(grid_.begin(), grid_.end(), ppGridSignal[1] + 1);
  }

 private:
  std::vector<float> signal_, grid_;
};

// The mean of the interval's sets in the place of data set 1 on the common grid (a grid that
// shares the sets' lags is set 1's own array).
void AverageIntoSetOne(const Interval& in, const KeptSetOne& kept) {
  const int count = in.last - in.first + 1;
  for (int k = 1; k <= nGridPoints; ++k) {
    double sum = 0;
    // Set 1 is read from the kept copy, since its grid row becomes the place where the means are
    // written.
    for (int i = in.first; i <= in.last; ++i) sum += i == 1 ? kept.grid(k) : ppGridSignal[i][k];
    ppGridSignal[1][k] = static_cast<float>(sum / count);
  }
}

// After an interval in step mode: false when the user stops the course ("s").
bool StepModeGoesOn(int done) {
  if (!bDLSStepMode) {
    // While running on, a key press just switches step mode on; the wait begins after the next
    // interval.
    if (KeyWasPressed()) bDLSStepMode = 1;
    return true;
  }
  if (!FitRun().bFitInProgress) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "interval %d of %d done - press space for the next, r to run on, s to stop    ", done,
                  nDLSIntervals);
    platform::ShowStatusText(10, 30, text);
  }
  char c = 0;
  bool quit = false;
  {
    // The mark of the wait, held by a scope so that no way out of the wait leaves it set.
    struct Awaiting {
      Awaiting() { bDLSAwaitingKey = 1; }
      ~Awaiting() { bDLSAwaitingKey = 0; }
    } awaiting;
    while (!GetPressedChar(&c)) {
      if (platform::QuitRequested()) {
        quit = true;
        break;
      }
      WaitSeconds(0.05f);
    }
  }
  // A quit is reported like a stop, so the caller still restores set 1 and frees its arrays.
  if (quit) return false;
  // The key answered the wait; the window's stop request that came with it is not a stop.
  bStopRequest = 0;
  if (c == 'r' || c == 'R') bDLSStepMode = 0;
  if (c == 's' || c == 'S') {
    LammRun().bLammRunning = 0;
    bStopRequest = 1;
    return false;
  }
  return true;
}

void WriteResults() {
  // File names are appended directly, so the folder string has to end with its own separator.
  const std::string folder = DataFolder();
  const int n = nMCDGridPoints;
  CVector radii, times;
  radii.AttachFrom(pMCDGrid, static_cast<std::uint32_t>(n), 1);
  times.AttachFrom(pDLSIntervalTimes, static_cast<std::uint32_t>(nDLSIntervals), 1);
  radii.WriteToFile((folder + "radii.dat").c_str());
  times.WriteToFile((folder + "times.dat").c_str());
  WriteMatrixRows(pDLSSizeMatrix, 1, nDLSIntervals, 1, n, (folder + "sizes.dat").c_str());
}

// The bounds must match those of the allocation, so nDLSIntervals and n may not change in between.
void ReleaseCourseArrays(int n) {
  if (pDLSSizeMatrix) free_matrix(pDLSSizeMatrix, 1, nDLSIntervals, 1, n);
  if (pDLSIntervalTimes) free_vector(pDLSIntervalTimes, 1, nDLSIntervals);
  pDLSSizeMatrix = nullptr;
  pDLSIntervalTimes = nullptr;
}

// Marks a computation for the lifetime of the object and puts back the earlier value, not 0, on
// each way out of the run.
class ComputingScope {
 public:
  ComputingScope() : kept_(bComputing) { bComputing = 1; }
  ~ComputingScope() { bComputing = kept_; }
  ComputingScope(const ComputingScope&) = delete;
  ComputingScope& operator=(const ComputingScope&) = delete;

 private:
  std::uint8_t kept_;
};

}  // namespace

bool RunContiModel() {
  if (nScans == 1) {
    RunContiSed();
    return true;
  }
  if (nScans < 1 || !bDLSData || !pDLSHeaders) return false;
  ComputingScope computing;
  bDLSStepMode = 1;
  bStopRequest = 0;
  if (!FieldAutocorrelationReady()) return true;
  CopyFitVectorToParams();
  FitLimitsDefaultToCell();
  if (!SetupContiGrid()) return false;
  if (nGridPoints < 1 || !ppGridSignal) return false;

  FitRun().bAbortFit = 0;
  const double delta = xDLSTimeInterval * 60.0;
  nDLSIntervals = CountIntervals(delta);
  const int n = nMCDGridPoints;
  pDLSSizeMatrix = matrix(1, nDLSIntervals, 1, n);
  pDLSIntervalTimes = vector(1, nDLSIntervals);
  if (!pDLSSizeMatrix || !pDLSIntervalTimes) {
    ReleaseCourseArrays(n);
    return false;
  }
  // Intervals a stop leaves out keep zeros in the file.
  std::fill(pDLSSizeMatrix[1] + 1, pDLSSizeMatrix[nDLSIntervals] + n + 1, 0.0f);
  nContiFirstScan = nContiLastScan = 1;
  // Taken once the grid exists and before the first mean is written, so that it holds the true
  // values of set 1.
  const KeptSetOne kept;
  const std::vector<Interval> intervals = Intervals(delta, nDLSIntervals);

  for (int k = 1; k <= nDLSIntervals; ++k) {
    const Interval& in = intervals[static_cast<std::size_t>(k - 1)];
    pDLSIntervalTimes[k] = static_cast<float>(0.5 * (SetTime(in.first) + SetTime(in.last)));
    AverageIntoSetOne(in, kept);
    ReRunContiSed();
    // The next run reuses pMCDValues, so the distribution is copied out now; a stop seen below
    // still keeps this row.
    for (int j = 1; j <= n; ++j) pDLSSizeMatrix[k][j] = pMCDValues[j];
    RedrawDistributionDisplay();
    RequestEvaluationRepaint();
    if (bStopRequest) {
      bUserInterrupted = SerialFitRun().bFitInterrupted = 1;
      FitRun().bAbortFit = 1;
      bStopRequest = 0;
    }
    // The abort flag is tested first, so a stopped course does not wait for a key.
    if (FitRun().bAbortFit || !StepModeGoesOn(k)) {
      FitRun().bAbortFit = 1;
      break;
    }
  }
  if (FitRun().bAbortFit) {
    bUserInterrupted = SerialFitRun().bFitInterrupted = 1;
    // The abort flag is lowered again so that it does not reach a later run; the interruption
    // marks stay.
    FitRun().bAbortFit = 0;
  }
  WriteResults();
  // Set 1 is restored and the grid refreshed before FinishContiRun, so the closing steps find the
  // loaded data instead of the last mean.
  kept.Restore();
  RefreshGridSignals();
  ReleaseCourseArrays(n);
  FinishContiRun();
  RequestEvaluationRepaint();
  return true;
}
