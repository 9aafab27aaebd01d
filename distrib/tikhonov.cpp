#include "distrib/tikhonov.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "distrib/globals.h"
#include "distrib/model_families.h"
#include "distrib/nnls_normal.h"
#include "fit/globals.h"
#include "lamm/model_properties.h"
#include "lammsystems/globals.h"
#include "numerics/roots.h"
#include "numerics/row_products.h"
#include "numerics/statistics.h"
#include "numerics/transpose8.h"
#include "platform/core/dialog_host.h"
#include "platform/core/gui_thread.h"
#include "platform/core/preference_files.h"
#include "platform/core/status_text.h"
#include "platform/core/worker_pool.h"
#include "platform/core/worker_thread.h"
#include "scandata/globals.h"

namespace {

// One trial of the alpha search: g(u), with the alpha and ratio of its progress text.
struct Trial {
  float u = 0, g = 0;
  double alpha = 0, ratio = 0;
};

// State of one regularization, read by the objective: the search that runs on this thread.
struct Search {
  TikhonovStart start;
  bool quiet = false;  // no progress text: the search runs beside the maximum entropy
  // Trials solved ahead of the bracket walk (TrialsAhead), which the objective serves instead of
  // solving them again; null outside the bracket and the root search.
  const std::vector<Trial>* known = nullptr;
};
thread_local Search search;

// Trials of the last search on the GUI thread that were served from those solved ahead (tests).
int servedAhead = 0;
std::atomic<bool> aheadFollowsLoad{true};

// Adds scale(a, b) x D'D of the second differences over the variables idx[0..L-1].
template <class Scale>
void AddSecondDifferences(double** B, const std::vector<int>& idx, Scale scale) {
  const int L = static_cast<int>(idx.size());
  static const double d[3] = {1, -2, 1};
  for (int row = 0; row + 2 < L; ++row)
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        const int i = idx[row + a], j = idx[row + b];
        B[i][j] += d[a] * d[b] * scale(i, j);
      }
}

// Adds scale(a, b) x (e_i - e_j)(e_i - e_j)'.
template <class Scale>
void AddFirstDifference(double** B, int i, int j, Scale scale) {
  B[i][i] += scale(i, i);
  B[j][j] += scale(j, j);
  B[i][j] -= scale(i, j);
  B[j][i] -= scale(j, i);
}

bool FirstElementDiscrete(int n) {
  // A 2-D grid keeps its discrete species behind its grid of s and f/f0.
  const ModelProperties model = SelectedModelProperties();
  return (model.Has(ModelProperty::DiscretePointFamily) && !model.Has(ModelProperty::TwoDimensionalGrid)) ||
         (bBufferSedCorrection && n == nMCDGridPoints);
}

void CopyA(double** B, int n) {
  for (int i = 1; i <= n; ++i) std::copy(ppNeqMatrix[i] + 1, ppNeqMatrix[i] + n + 1, B[i] + 1);
}

bool MessagesAllowed(bool fitEvaluation) {
  return !fitEvaluation && !SerialFitRun().bSerialFitRunning && !bMonteCarloRunning;
}

void ShowProgress(double alpha, double ratio) {
  if (bMonteCarloRunning || FitRun().bFitInProgress || search.quiet) return;
  char text[160];
  if (search.start.request.P < 1)
    std::snprintf(text, sizeof text, "Scaling regularization alpha=%f, P = %f (please wait...)", alpha,
                  1 - FProbability(ratio, search.start.nu, search.start.nu));
  else
    std::snprintf(text, sizeof text, "Scaling regularization alpha=%f, ratio = %f (please wait...)", alpha,
                  ratio);
  platform::ShowStatusText(10, 70, text);
}

void ZeroSolution(int n) {
  double* x = CurrentNnlsArrays().x;
  for (int i = 1; i <= n; ++i) x[i] = 0;
}

}  // namespace

RegularizationRequest RegularizationAt(float P) { return {P, bInContiSimplex != 0}; }

bool RegularizationTargetRatio(int n, float nu, const RegularizationRequest& request, double* R) {
  const float P = request.P;
  const bool messages = MessagesAllowed(request.fitEvaluation);
  if (!(P > 0.5f) || P == 1 || n < 4) {
    if (messages && bInfoWizardMessages)
      platform::MessageBox("", "no regularization:  either P < 0.5, P = 1, or to low resolution");
    return false;
  }
  if (request.fitEvaluation && !bContiFitFinalRun && !bMonteCarloRunning) return false;
  // Fewer data values than elements: the unregularized solution fits exactly, and no ratio of its
  // chi^2 (a given one for P > 1 included) means anything.
  if (!(nu > 0)) {
    if (messages) {
      char text[200];
      std::snprintf(text, sizeof text,
                    "no regularization: the fit has fewer data values than distribution points (%.0f degrees "
                    "of freedom)",
                    static_cast<double>(nu));
      platform::MessageBox("", text);
    }
    return false;
  }
  if (P > 1) {
    *R = P;
    if (!SerialFitRun().bSerialFitRunning)
      platform::MessageBox("", "P > 1 => interpreting P value as chi-square ratio");
    return true;
  }
  *R = FStatFromConfidence(P, nu, nu);
  return *R > 1;
}

double RegularizationAlphaScale(int n) {
  float trace = 0;
  for (int i = 1; i <= n; ++i) trace += static_cast<float>(ppNeqMatrix[i][i]);
  return trace / (6.0 * n - 12);
}

int RegularizationSize() { return IsTwoDimensionalModel() ? nMCDsResolution2D : nMCDRegPoints; }

float ContiDegreesOfFreedom() {
  const float M = static_cast<float>(nGridFitLast - nGridFitFirst + 1);
  if (bDLSIRhTimeCourse) return M * static_cast<float>(nContiLastScan - nContiFirstScan + 1);
  if (bDLSData) return M * static_cast<float>(nScans);
  return M * static_cast<float>(nScans) - static_cast<float>(RegularizationSize());
}

void BuildRegularizedMatrix(double alpha) {
  const int n = RegularizationSize();
  if (!hNeqBlock || n < 1 || n > nNeqBlockRows) return;
  double** B = CurrentNnlsArrays().B;
  CopyA(B, n);
  if (alpha == 0) return;
  const bool prior = bUsePriorProbabilities && pMCDPrior;
  if (!IsTwoDimensionalModel()) {
    std::vector<int> run;
    for (int i = FirstElementDiscrete(n) ? 2 : 1; i <= n; ++i) run.push_back(i);
    AddSecondDifferences(B, run,
                         [&](int i, int j) { return prior ? alpha / (pMCDPrior[i] * pMCDPrior[j]) : alpha; });
    return;
  }
  const int ns = nMCDRegPoints, F = nFf0Grid;
  auto sIndex = [ns](int i) { return (i - 1) % ns + 1; };  // the s value of a 2-D variable
  for (int a = 1; a <= F; ++a) {
    std::vector<int> run;
    for (int k = (bCsff0PlusDiscrete && a == 1) ? 2 : 1; k <= ns; ++k) run.push_back((a - 1) * ns + k);
    AddSecondDifferences(B, run, [&](int i, int j) {
      return prior ? alpha / (pMCDPrior[sIndex(i)] * pMCDPrior[sIndex(j)]) : alpha;
    });
  }
  const double w = xReg2DWeight;
  if (w == 0) return;
  const bool ff0Prior = bUseFf0Prior && pMCDff0Aux;
  auto fIndex = [ns](int i) { return (i - 1) / ns + 1; };  // the f/f0 value of a 2-D variable
  auto scale = [&](double factor) {
    return [&, factor](int i, int j) {
      const double v = factor * w * alpha;
      return ff0Prior ? v / (static_cast<double>(pMCDff0Aux[fIndex(i)]) * pMCDff0Aux[fIndex(j)]) : v;
    };
  };
  for (int k = 1; k <= ns; ++k) {
    std::vector<int> run;
    for (int a = 1; a <= F; ++a) run.push_back((a - 1) * ns + k);
    AddSecondDifferences(B, run, scale(1));
    if (F >= 2) {
      AddFirstDifference(B, run[0], run[1], scale(10));
      AddFirstDifference(B, run[F - 2], run[F - 1], scale(10));
    }
  }
}

namespace {

std::atomic<bool> plainChi2Forced{false};

#if defined(RAVLEN_HAS_TRANSPOSE8)
using numerics::v8d;

// v in every lane.
__attribute__((target("avx512f,avx512vl"), always_inline)) inline v8d All(double v) {
  return v8d{v, v, v, v, v, v, v, v};
}

// s += the products of the eight rows r[0..7] at columns j..j+7 with x[j..j+7], one row to a lane,
// column after column: the rows' eight loads turned into their eight columns in registers.
__attribute__((target("avx512f,avx512vl"), always_inline)) inline v8d AddEightColumns(v8d s,
                                                                                      const double* const* r,
                                                                                      int j,
                                                                                      const double* x) {
  v8d r0, r1, r2, r3, r4, r5, r6, r7;
  std::memcpy(&r0, r[0] + j, sizeof(v8d));
  std::memcpy(&r1, r[1] + j, sizeof(v8d));
  std::memcpy(&r2, r[2] + j, sizeof(v8d));
  std::memcpy(&r3, r[3] + j, sizeof(v8d));
  std::memcpy(&r4, r[4] + j, sizeof(v8d));
  std::memcpy(&r5, r[5] + j, sizeof(v8d));
  std::memcpy(&r6, r[6] + j, sizeof(v8d));
  std::memcpy(&r7, r[7] + j, sizeof(v8d));
  numerics::Transpose8InPlace(r0, r1, r2, r3, r4, r5, r6, r7);  // now column j + k in r_k
  s += r0 * All(x[j]);
  s += r1 * All(x[j + 1]);
  s += r2 * All(x[j + 2]);
  s += r3 * All(x[j + 3]);
  s += r4 * All(x[j + 4]);
  s += r5 * All(x[j + 5]);
  s += r6 * All(x[j + 6]);
  s += r7 * All(x[j + 7]);
  return s;
}

// row[i] = sum_j A_ij x_j over j = 1..m for the G * 8 rows from i0, each summed from zero in column
// order (a product, then its sum): eight rows to a register, one lane each; G registers of rows
// side by side.
template <int G>
__attribute__((target("avx512f,avx512vl"), always_inline)) inline void RowSumGroup(double* const* A,
                                                                                   const double* x, int m,
                                                                                   int i0, double* row) {
  v8d s[G];
#pragma GCC unroll 2
  for (int g = 0; g < G; ++g) s[g] = v8d{};
  int j = 1;
  for (; j + 7 <= m; j += 8) {
#pragma GCC unroll 2
    for (int g = 0; g < G; ++g) s[g] = AddEightColumns(s[g], A + i0 + 8 * g, j, x);
  }
  for (; j <= m; ++j) {
    const double v = x[j];
#pragma GCC unroll 2
    for (int g = 0; g < G; ++g) {
      const double* const* r = A + i0 + 8 * g;
      const v8d c{r[0][j], r[1][j], r[2][j], r[3][j], r[4][j], r[5][j], r[6][j], r[7][j]};
      s[g] += c * All(v);
    }
  }
#pragma GCC unroll 2
  for (int g = 0; g < G; ++g) std::memcpy(row + i0 + 8 * g, &s[g], sizeof(v8d));
}

// The same for the rows 1.. in whole groups of eight, sixteen at a time where they can; returns the
// first row left.
__attribute__((target("avx512f,avx512vl"))) int RowSumsEightLanes(double* const* A, const double* x, int m,
                                                                  double* row) {
  int i0 = 1;
  for (; i0 + 15 <= m; i0 += 16) RowSumGroup<2>(A, x, m, i0, row);
  for (; i0 + 7 <= m; i0 += 8) RowSumGroup<1>(A, x, m, i0, row);
  return i0;
}
#endif

}  // namespace

void SetPlainNormalEquationsChi2(bool plain) { plainChi2Forced = plain; }

double NormalEquationsChi2() {
  int m = IsTwoDimensionalModel() ? nMCDsResolution2D : nMCDGridPoints - (bMCDFirstFixed ? 1 : 0);
  m = std::max(0, std::min(m, nNeqBlockRows));
  const double* x = CurrentNnlsArrays().x;
  thread_local std::vector<double> rows;
  if (rows.size() < static_cast<std::size_t>(m) + 1) rows.resize(static_cast<std::size_t>(m) + 1);
  int i = 1;
#if defined(RAVLEN_HAS_TRANSPOSE8)
  // Eight rows' sums side by side where the processor has 512-bit registers: the same sums.
  static const bool eight = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
  if (eight && !plainChi2Forced.load(std::memory_order_relaxed))
    i = RowSumsEightLanes(ppNeqMatrix, x, m, rows.data());
#endif
  // The rows left, four side by side where the processor has AVX2: the same sums again.
  if (!plainChi2Forced.load(std::memory_order_relaxed)) {
    RowProductsInOrder(ppNeqMatrix, x, m, i, m + 1, rows.data());
    i = m + 1;
  }
  for (; i <= m; ++i) {
    double row = 0;
    for (int j = 1; j <= m; ++j) row += ppNeqMatrix[i][j] * x[j];
    rows[i] = row;
  }
  double chi2 = xSumSqData;
  for (int k = 1; k <= m; ++k) chi2 += x[k] * (rows[k] - 2 * pNeqRhs[k]);
  return chi2;
}

namespace {

// The trial at u on this thread's arrays; false when its NNLS failed (x is then not the trial's).
bool SolveTrial(float u, Trial* t) {
  t->u = u;
  t->alpha = search.start.alphaScale * std::exp(static_cast<double>(std::min(u, 100.0f)));
  BuildRegularizedMatrix(t->alpha);
  if (NNLSOf(search.start.n) != kNeqNnlsOk) return false;
  t->ratio = NormalEquationsChi2() / search.start.chi2;
  t->g = static_cast<float>(t->ratio - search.start.R);
  return true;
}

const Trial* KnownTrial(float u) {
  if (!search.known) return nullptr;
  for (const Trial& t : *search.known)
    if (std::memcmp(&t.u, &u, sizeof u) == 0) return &t;
  return nullptr;
}

// The bracket walk steps by one in u from a fixed start, and each trial is an NNLS of its own
// (nothing carries from trial to trial), so the trials the walk will ask for next, u, u + h,
// u + 2h, ... in its own float arithmetic, are solved side by side on worker threads, each on
// arrays of its own, and the walk is served their values in its order.  The walk, its progress
// texts and every decision stay those of one trial after the other; a trial whose NNLS fails is
// not kept, so the walk solves it itself with its messages when it comes to it.
// The private arrays of the workers that solve trials ahead, kept from search to search (fresh
// memory costs a page fault per page on first touch) while they take at most 64 MB.
struct AheadArrays {
  std::vector<std::unique_ptr<OwnedNnlsArrays>> sets;
  int rows = 0;
};
AheadArrays& KeptAheadArrays() {
  static AheadArrays kept;
  return kept;
}

class TrialsAhead {
 public:
  // Workers beside the calling thread: the distributions' thread count, held to the processors
  // that other work leaves free (a trial that waits for a processor holds the walk up) and to
  // some 256 MB of private arrays.
  TrialsAhead(const TikhonovStart& start, bool wanted) : start_(start) {
    if (!wanted || !bMultiThreading || nThreads < 2) return;
    const std::size_t rows = static_cast<std::size_t>(nNeqBlockRows) + 1;
    bytesPerSet_ = (2 * rows * rows + 7 * rows) * sizeof(double);
    const std::size_t byMemory = std::max<std::size_t>(1, (std::size_t{256} << 20) / bytesPerSet_);
    const int free = aheadFollowsLoad ? platform::FreeProcessors() : platform::UsableProcessors();
    const int threads = std::min({nThreads, free, 16});
    workers_ =
        static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(0, threads - 1)), byMemory));
    if (workers_ == 0) return;
    AheadArrays& kept = KeptAheadArrays();
    if (kept.rows != nNeqBlockRows) kept = AheadArrays{{}, nNeqBlockRows};
    if (kept.sets.size() < static_cast<std::size_t>(workers_))
      kept.sets.resize(static_cast<std::size_t>(workers_));
  }
  ~TrialsAhead() {
    AheadArrays& kept = KeptAheadArrays();
    if (workers_ > 0 && kept.sets.size() * bytesPerSet_ > (std::size_t{64} << 20)) kept = AheadArrays{};
  }
  TrialsAhead(const TrialsAhead&) = delete;
  TrialsAhead& operator=(const TrialsAhead&) = delete;

  bool Serves() const { return workers_ > 0; }
  const std::vector<Trial>& Known() const { return known_; }

  // The walk is about to ask for u and then to go on in steps of h.
  void Ahead(float u, float h) {
    if (KnownTrial(u)) return;
    std::vector<float> next;
    for (float v = u; static_cast<int>(next.size()) < workers_ + 1; v = v + h) next.push_back(v);
    std::vector<Trial> trials(next.size());
    std::vector<char> solved(next.size(), 0);
    std::vector<std::unique_ptr<platform::WorkerThread>> threads;
    for (int k = 1; k <= workers_; ++k) {
      threads.push_back(std::make_unique<platform::WorkerThread>());
      threads.back()->Start([this, k, &next, &trials, &solved] {
        std::unique_ptr<OwnedNnlsArrays>& set = KeptAheadArrays().sets[static_cast<std::size_t>(k - 1)];
        if (!set) set = std::make_unique<OwnedNnlsArrays>(nNeqBlockRows);  // first touch here
        NnlsArrays arrays = set->Arrays();
        arrays.b = pNeqRhs;  // the present block's (the set may have been made for an earlier one)
        const NnlsArraysScope scope(arrays);
        const NnlsQuietFailureScope quiet;
        search = {start_, true, nullptr};
        const auto i = static_cast<std::size_t>(k);
        solved[i] = SolveTrial(next[i], &trials[i]) ? 1 : 0;
      });
    }
    {
      // The first on this thread's own arrays: the walk's x is the last trial's in any case, and
      // the search sets it again after the walk.
      const NnlsQuietFailureScope quiet;
      solved[0] = SolveTrial(next[0], &trials[0]) ? 1 : 0;
    }
    for (auto& t : threads) t->Join();
    for (std::size_t i = 0; i < next.size(); ++i)
      if (solved[i]) known_.push_back(trials[i]);
  }

 private:
  const TikhonovStart& start_;
  int workers_ = 0;
  std::size_t bytesPerSet_ = 0;
  std::vector<Trial> known_;
};

}  // namespace

float RegularizationObjective(float u) {
  if (const Trial* t = KnownTrial(u)) {
    ++servedAhead;
    ShowProgress(t->alpha, t->ratio);
    return t->g;
  }
  Trial t;
  if (!SolveTrial(u, &t)) {
    ZeroSolution(search.start.n);
    return 1e10f;
  }
  ShowProgress(t.alpha, t.ratio);
  return t.g;
}

int BracketRegularizationRoot(const std::function<float(float)>& g, float* u1, float* u2, float* nearest,
                              const std::function<void(float, float)>& ahead) {
  float a = std::log(1e-7f);
  if (ahead) ahead(a, 1);
  float ga = g(a);
  float b = a + 1, gb = g(b);
  float h = 1;
  int equal = 0, turns = 0;
  float best = std::numeric_limits<float>::quiet_NaN(), bestG = -std::numeric_limits<float>::infinity();
  auto remember = [&](float u, float gu) {
    if (gu <= 0 && gu > bestG) best = u, bestG = gu;
  };
  remember(a, ga);
  remember(b, gb);
  *nearest = best;
  for (int trials = 2; ga * gb > 0; ++trials) {
    // A walk that turns back twice has passed an extremum on the far side of zero on both sides,
    // and one that runs this long is going nowhere: no alpha reaches the ratio.
    if (turns >= 2 || trials >= kMaxBracketTrials) {
      *nearest = best;
      return kBracketNoCrossing;
    }
    a = b;
    ga = gb;
    b = a + h;
    if (ahead) ahead(b, h);
    gb = g(b);
    remember(b, gb);
    equal = ga == gb ? equal + 1 : 0;
    if (equal >= 10) return kBracketFlat;
    if ((ga > 0 && gb > ga) || (ga < 0 && gb < ga)) {
      std::swap(a, b);
      std::swap(ga, gb);
      h = -h;
      ++turns;
    }
  }
  *u1 = a;
  *u2 = b;
  *nearest = best;
  return kBracketFound;
}

bool StartTikhonov(float nu, const RegularizationRequest& request, TikhonovStart* start) {
  const int n = RegularizationSize();
  if (!hNeqBlock || n < 1 || n > nNeqBlockRows) return false;
  BuildRegularizedMatrix(0);
  if (NNLSOf(n) != kNeqNnlsOk) {
    ZeroSolution(n);
    xContiSSR = xSumSqData;
    return false;
  }
  const double chi2 = NormalEquationsChi2();
  xChi2Unregularized = xContiSSR = chi2;
  double R;
  if (!RegularizationTargetRatio(n, nu, request, &R)) return false;
  xRegAlphaScale = RegularizationAlphaScale(n);
  if (xRegAlphaScale == 0) return false;
  start->n = n;
  start->chi2 = chi2;
  start->R = R;
  start->nu = nu;
  start->request = request;
  start->alphaScale = xRegAlphaScale;
  start->x0.assign(pMCDSolution, pMCDSolution + n + 1);
  return true;
}

double SearchTikhonov(const TikhonovStart& start, bool quiet) {
  search = {start, quiet, nullptr};
  double* x = CurrentNnlsArrays().x;
  const float tol = static_cast<float>(0.001 * (start.R - 1));
  float u1 = 0, u2 = 0, nearest = 0;
  // Beside the maximum entropy the processors are taken: the trials ahead only when alone.
  TrialsAhead trials(start, !quiet);
  std::function<void(float, float)> ahead;
  if (!quiet) servedAhead = 0;
  if (trials.Serves()) {
    search.known = &trials.Known();
    ahead = [&trials](float u, float h) { trials.Ahead(u, h); };
  }
  const int bracket = BracketRegularizationRoot(RegularizationObjective, &u1, &u2, &nearest, ahead);
  float root = 0;
  if (bracket == kBracketFound) root = zbrentf(RegularizationObjective, u1, u2, tol);  // starts at u1, u2
  search.known = nullptr;  // from here every trial leaves its x
  if (bracket == kBracketFlat) {
    // The objective stays flat: no alpha reaches the ratio.  Keep the unregularized solution.
    std::copy(start.x0.begin(), start.x0.end(), x);
    return start.chi2;
  }
  if (bracket == kBracketNoCrossing) {
    // No alpha reaches the ratio: the trial closest to it from below stands (x0 when none does).
    const float g = std::isnan(nearest) ? 0 : RegularizationObjective(nearest);
    if (std::isnan(nearest) || !(g <= 0)) std::copy(start.x0.begin(), start.x0.end(), x);
    const double chi2 = NormalEquationsChi2();
    if (MessagesAllowed(start.request.fitEvaluation)) {
      char text[300];
      std::snprintf(text, sizeof text,
                    "regularization: no alpha reaches the chi-square ratio %f of the confidence level; the "
                    "regularization closest to it is used (ratio %f)",
                    start.R, chi2 / start.chi2);
      platform::RunOnGui([message = std::string(text)] { platform::MessageBox("", message); });
    }
    return chi2;
  }
  RegularizationObjective(root);
  return NormalEquationsChi2();
}

void RegularizeTikhonov(float nu, const RegularizationRequest& request) {
  TikhonovStart start;
  if (StartTikhonov(nu, request, &start)) xContiSSR = SearchTikhonov(start, false);
}

void RegularizeTikhonov(float nu) { RegularizeTikhonov(nu, RegularizationAt(xRegConfidenceLevel)); }

int TikhonovTrialsServedAhead() { return servedAhead; }

void SetTikhonovTrialsFollowLoad(bool on) { aheadFollowsLoad = on; }
