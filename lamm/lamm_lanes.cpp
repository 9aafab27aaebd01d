#include "lamm/lamm_lanes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "lamm/equilibrium_stop.h"
#include "lamm/globals.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_lanes_kernels.h"
#include "lamm/lamm_lanes_setup.h"
#include "lamm/radial_grids.h"
#include "lamm/run_guard.h"
#include "lamm/sector_integrals.h"
#include "numerics/globals.h"
#include "numerics/interpolation.h"
#include "platform/core/error_box.h"
#include "platform/core/gui_thread.h"
#include "platform/core/interrupt.h"
#include "platform/core/worker_thread.h"
#include "scandata/scan_header.h"

namespace {

constexpr int K = kLammLanes;
// The static engine's step rules (lamm_claverie.cpp), which the batch follows.
constexpr double kStartStepFraction = 0.005;
constexpr double kEarlyTimeFactor = 4;
constexpr double kStepGrowthThreshold = 1.25;
constexpr double kReferencePointsPerWidth = 6;
// A batch grid finer than this is not worth the batch: its species are solved alone.
constexpr int kMaxBatchGrid = 6000;
// Off: the rows beyond the window are written after every step (tests compare the two).
std::atomic<bool> plateauDeferred{true};

// The arrays of a batch kept for the next batch on the same worker: making and freeing them for
// every batch cost their allocation and their filling each time, and the heap's top, given back to
// the system at each free, its page faults anew.
struct LaneBuffers {
  static constexpr int kCount = 43;
  std::vector<double> kept[kCount];
};

// The batch: grid, bands and profiles, row i of lane k at [i * K + k].
class LaneBatch {
 public:
  platform::LatestValue<LammStatusValues>* status_ = nullptr;
  // buffers (optional): arrays of an earlier batch to take over, handed back at the end.
  LaneBatch(std::vector<CLammIdeal*> lanes, LaneBuffers* buffers)
      : obj_(std::move(lanes)), used_(static_cast<int>(obj_.size())), buffers_(buffers) {
    ExchangeBuffers();
  }
  ~LaneBatch() { ExchangeBuffers(); }
  LaneBatch(const LaneBatch&) = delete;
  LaneBatch& operator=(const LaneBatch&) = delete;

  // 0: solved; 1: the batch failed (nothing of its rows is to be trusted).
  int Run(bool* interrupted);

 private:
  double& At(std::vector<double>& v, int i, int k) { return v[static_cast<std::size_t>(i) * K + k]; }
  void ExchangeBuffers();
  bool BuildGrid();
  void BuildBands();
  void TransportRows(int n);
  void FormSystem(double dt, int slot, int from);
  void Advance(double dt);
  double RelativeChange(const double* old);
  double ChangeAsNeeded(double quietLimit, double dt);
  static constexpr double kUnknownChange = -1;
  bool Step(double prev, double* change);
  void AcceptStep();
  void UpdateErrorEstimate(int from, int to);
  bool ThirdDifferenceRows(double t1, double dt, int from, int to, int* lo, int* hi, double* coef) const;
  double StepEnd(double dt) const;
  int ErrorRowsFrom() const;
  double ErrorLimitedStep(double dt, double previous) const;
  double RetryStepLength(double dt, double change);
  double NextStepLength(double dt, double change);
  double LimitStepToEvents(double dt);
  void MarkDiscontinuity() {
    dampedSteps_ = 2;
    ResetHistory();
  }
  void ResetHistory() {
    history_ = 0;
    errorStepDt_ = lastErrorStepDt_ = 0;
  }
  void UpdateWindow();
  void Output();
  // Rows hi_ + 1..N_ of the profile as the last step left them: each lane's plateau.
  void FillPlateau();
  // Row i of lane k's profile, also beyond the window while its plateau is not yet written.
  double ProfileAt(int i, int k) const;
  void WriteScan(int k, int scan);
  void LayOutScanPoints();
  void FinishLane(int k);
  // Lanes past the used ones are done from the start.
  bool Active(int k) const { return !done_[k]; }

  std::vector<CLammIdeal*> obj_;  // lane k's species (the first also keeps the run's clock)
  int used_;
  LaneBuffers* buffers_;
  int N_ = 0;
  std::vector<double> r_;
  // Shared bands of the grid: mass, sedimentation and stiffness (rows cut at N), and the end rows
  // cut at every n.
  std::vector<double> mSub_, mDiag_, mSup_, qSub_, qDiag_, qSup_, sSub_, sDiag_, sSup_;
  std::vector<double> endMSub_, endMDiag_, endQSub_, endQDiag_, endSSub_, endSDiag_;
  // Per lane: transport band A, the two kept factorisations (the right matrix B and the pivots).
  std::vector<double> aSub_, aDiag_, aSup_;
  struct Slot {
    std::vector<double> bSub, bDiag, bSup, inv, subInv, gam;
    double dt = 0;
    int from = 1;  // the first row of the factorisation
  } slots_[2];
  int slot_ = 0;
  int matrixSize_ = 0;
  bool matricesChanged_ = true;
  std::vector<double> c_, old_, hist1_, hist2_, rhs_, scratch_, slope_;
  // Rows below these are 0 in the profile, the step's start and the two history buffers (which
  // take each other's places).
  int cZero_ = 1, oldZero_ = 1, hist1Zero_ = 1, hist2Zero_ = 1;
  // The output radii on the grid (empty: each lane interpolated alone).
  std::vector<int> cubicInterval_;
  std::vector<double> cubicH_, cubicA_, cubicB_, cubicD_, cubicE_;
  LaneCubicPoints cubic_;
  double s_[K] = {}, D_[K] = {}, w2s_[K] = {}, plateauRate_[K] = {}, plateauC_[K] = {};
  // Each lane's plateau beyond the window after the last step, and whether the profile's rows
  // there still wait for it: they are written only when something reads them (an output, a window
  // that grows, a depletion test beyond the window), not after every step.  Until then they hold
  // what an earlier step or the start left there, finite and not negative, which only the end
  // row's super-diagonal of 0 multiplies.
  double plateau_[K] = {};
  bool plateauDue_ = false;
  bool shutOff_[K] = {}, done_[K] = {};
  // 1 for a lane still solved, 0 for one at rest: the mask the kernels take, kept with done_.
  alignas(32) double active_[K] = {};
  int lo_[K] = {}, depletionIndex_[K] = {};
  double depletionLevel_[K] = {};
  double omegaStep_ = 0;
  bool accelerating_ = false;
  // Run state, as the static engine keeps it.
  double t_ = 0, dt_ = 1, naturalDt_ = 0, prevDt_ = 1, maxDt_ = 1000, truncateLevel_ = 0, c1Start_ = 1;
  double errorAllowance_ = 0, errorDuration_ = 1, errorStepDt_ = 0, lastErrorStepDt_ = 0;
  double histT1_ = 0, histT2_ = 0, plateauTime_ = 0, lastChange_ = 0;
  int histFrom1_ = 1, histTo1_ = 1, histFrom2_ = 1, histTo2_ = 1, history_ = 0;
  int solvedFrom_ = 1, hi_ = 0, highStep_ = 0, loMax_ = 1, dampedSteps_ = 0, retries_ = 0;
  long steps_ = 0;
  bool truncating_ = false, bottomTruncation_ = false, failed_ = false, running_ = true, interrupted_ = false;
  bool outputDue_ = true, heldAtFloor_ = false;
  int nextOutput_ = 1;
  double nextOutputTime_ = 0, nextCheck_ = 0;
  // The time of the last scan, which the run guard reads after every step.
  double lastOutputTime_ = 0;
  QuietStepRecord quiet_;
  // The third difference of the step as made, read with its change (valid until the step is
  // retried or taken).
  double pendingThird_ = 0;
  // What the step as made holds over the solved rows: its bound test and the extremes its change
  // needs.
  LaneRowStats stats_;
  bool pendingThirdReady_ = false, pendingThirdEstimated_ = false;
  LammRunGuard guard_;
};

void LaneBatch::ExchangeBuffers() {
  if (!buffers_) return;
  std::vector<double>* mine[] = {&r_,       &mSub_,     &mDiag_, &mSup_,    &qSub_,     &qDiag_,   &qSup_,
                                 &sSub_,    &sDiag_,    &sSup_,  &endMSub_, &endMDiag_, &endQSub_, &endQDiag_,
                                 &endSSub_, &endSDiag_, &aSub_,  &aDiag_,   &aSup_,     &c_,       &old_,
                                 &hist1_,   &hist2_,    &rhs_,   &scratch_, &slope_,    &cubicH_,  &cubicA_,
                                 &cubicB_,  &cubicD_,   &cubicE_};
  constexpr int kOwn = sizeof mine / sizeof mine[0];
  static_assert(kOwn + 2 * 6 == LaneBuffers::kCount, "every array of the batch is kept");
  int q = 0;
  for (std::vector<double>* v : mine) v->swap(buffers_->kept[q++]);
  for (Slot& slot : slots_)
    for (auto* v : {&slot.bSub, &slot.bDiag, &slot.bSup, &slot.inv, &slot.subInv, &slot.gam})
      v->swap(buffers_->kept[q++]);
}

bool LaneBatch::BuildGrid() {
  // At every radius the finest spacing any species' own grid asks for there.
  std::vector<ResolvedGridScales> scales;
  for (CLammIdeal* L : obj_) scales.push_back(L->CLxGridScales);
  const double m = scales[0].m, b = scales[0].b;
  for (const ResolvedGridScales& g : scales)
    if (g.m != m || g.b != b || g.flotation) return false;
  auto spacing = [&](double x) {
    double h = ResolvedGridSpacing(scales[0], x);
    for (std::size_t k = 1; k < scales.size(); ++k) h = std::min(h, ResolvedGridSpacing(scales[k], x));
    return h;
  };
  // The walk of BuildResolvedGrid: the last element at least half a spacing long.
  r_.assign(2, 0.0);
  r_[1] = m;
  double x = m;
  for (;;) {
    const double h = spacing(x);
    if (!(h > 0) || static_cast<int>(r_.size()) > kMaxBatchGrid) return false;
    if (x + 1.5 * h >= b) {
      if (x + h < b - 0.25 * h) r_.push_back(0.5 * (x + b));
      r_.push_back(b);
      break;
    }
    x += h;
    r_.push_back(x);
  }
  N_ = static_cast<int>(r_.size()) - 1;
  r_.push_back(b);  // row N + 1, never used but readable
  return N_ >= 4;
}

void LaneBatch::BuildBands() {
  const int N = N_;
  const double* x = r_.data();
  auto sized = [N](std::vector<double>& v) { v.assign(static_cast<std::size_t>(N) + 2, 0.0); };
  for (auto* v : {&mSub_, &mDiag_, &mSup_, &qSub_, &qDiag_, &qSup_, &sSub_, &sDiag_, &sSup_, &endMSub_,
                  &endMDiag_, &endQSub_, &endQDiag_, &endSSub_, &endSDiag_})
    sized(*v);
  for (int i = 1; i <= N; ++i) {
    if (i > 1 && i < N) {
      // An interior row from its two elements at once: the bits of the entries one by one.
      const SectorRowIntegrals row = SectorInteriorRow(x, i);
      mSub_[i] = row.mass[0];
      mDiag_[i] = row.mass[1];
      mSup_[i] = row.mass[2];
      qSub_[i] = row.sedimentation[0];
      qDiag_[i] = row.sedimentation[1];
      qSup_[i] = row.sedimentation[2];
      sSub_[i] = row.stiffness[0];
      sDiag_[i] = row.stiffness[1];
      sSup_[i] = row.stiffness[2];
    } else {
      if (i > 1) {
        mSub_[i] = SectorMass(x, N, i, i - 1);
        qSub_[i] = SectorSedimentation(x, N, i, i - 1);
        sSub_[i] = SectorStiffness(x, N, i, i - 1);
      }
      mDiag_[i] = SectorMass(x, N, i, i);
      qDiag_[i] = SectorSedimentation(x, N, i, i);
      sDiag_[i] = SectorStiffness(x, N, i, i);
      if (i < N) {
        mSup_[i] = SectorMass(x, N, i, i + 1);
        qSup_[i] = SectorSedimentation(x, N, i, i + 1);
        sSup_[i] = SectorStiffness(x, N, i, i + 1);
      }
    }
    if (i >= 2) {
      // Row i as the end row of a window cut at n = i: its sub-diagonal lies on the one element
      // below it wherever the cut is (the same bits as the row's own); its diagonal has only that
      // element.
      endMSub_[i] = mSub_[i];
      endQSub_[i] = qSub_[i];
      endSSub_[i] = sSub_[i];
      endMDiag_[i] = SectorMass(x, i, i, i);
      endQDiag_[i] = SectorSedimentation(x, i, i, i);
      endSDiag_[i] = SectorStiffness(x, i, i, i);
    }
  }
  const std::size_t lanes = (static_cast<std::size_t>(N) + 2) * K;
  // The profiles and their history start at 0 (rows the windows leave are taken as 0).
  for (auto* v : {&c_, &old_, &hist1_, &hist2_}) v->assign(lanes, 0.0);
  // Arrays whose rows are all written before they are read (the transport rows up to the window's
  // top, the right-hand side, and the factorisations of the solved rows, which are read only by
  // solutions of those rows): of at least the size, whatever an earlier batch left in them.
  auto fit = [lanes](std::vector<double>& v) {
    if (v.size() < lanes) v.resize(lanes);
  };
  for (auto* v : {&aSub_, &aDiag_, &aSup_, &rhs_}) fit(*v);
  for (Slot& s : slots_) {
    for (auto* v : {&s.bSub, &s.bDiag, &s.bSup, &s.inv, &s.subInv, &s.gam}) fit(*v);
    s.dt = 0;
  }
}

// Transport rows 1..n of every lane, A = omega^2 s Q - D S, the window's end row cut at n with the
// shut-off's outflow where the species has it.
void LaneBatch::TransportRows(int n) {
  const double omega = 2 * PI * omegaStep_ / 60.0;
  for (int k = 0; k < K; ++k) {
    w2s_[k] = omega * omega * s_[k] * 1e-13;
    if (obj_[0]->CLbRampOmega) plateauRate_[k] = w2s_[k];
  }
  for (int i = 1; i <= n; ++i) {
    const bool end = i == n;
    const double qs = end ? endQSub_[i] : qSub_[i], qd = end ? endQDiag_[i] : qDiag_[i];
    const double ss = end ? endSSub_[i] : sSub_[i], sd = end ? endSDiag_[i] : sDiag_[i];
    const double qu = end ? 0.0 : qSup_[i], su = end ? 0.0 : sSup_[i];
    for (int k = 0; k < K; ++k) {
      At(aSub_, i, k) = w2s_[k] * qs - D_[k] * ss;
      At(aDiag_, i, k) = w2s_[k] * qd - D_[k] * sd;
      At(aSup_, i, k) = w2s_[k] * qu - D_[k] * su;
    }
  }
  for (int k = 0; k < K; ++k) {
    At(aSub_, 1, k) = 0;
    if (!shutOff_[k]) continue;
    const double hn = r_[n] - r_[n - 1];
    At(aSub_, n, k) += D_[k] * r_[n] / hn;
    At(aDiag_, n, k) -= w2s_[k] * r_[n] * r_[n] + D_[k] * r_[n] / hn;
  }
  matrixSize_ = n;
  matricesChanged_ = true;
}

void LaneBatch::FormSystem(double dt, int slotIndex, int from) {
  Slot& s = slots_[slotIndex];
  const int n = hi_;
  s.from = from;
  if (LaneKernels().form(dt, from, n, mSub_.data(), mDiag_.data(), mSup_.data(), endMSub_[n], endMDiag_[n],
                         aSub_.data(), aDiag_.data(), aSup_.data(), s.bSub.data(), s.bDiag.data(),
                         s.bSup.data(), s.inv.data(), s.subInv.data(), s.gam.data()) != 0)
    failed_ = true;
  s.dt = dt;
}

double LaneBatch::LimitStepToEvents(double dt) {
  CLammIdeal& clock = *obj_[0];
  if (clock.CLbRampOmega && accelerating_) {
    dt = std::min(dt, clock.CLxMaxDtAccel);
    if (t_ + dt > clock.CLxAccelDuration && t_ < clock.CLxAccelDuration) dt = clock.CLxAccelDuration - t_;
  }
  return dt;
}

void LaneBatch::Advance(double dt) {
  CLammIdeal& clock = *obj_[0];
  if (clock.CLbRampOmega && accelerating_) {
    clock.CLxT = t_;
    clock.CLbAccelerating = true;
    omegaStep_ = clock.StepOmega(t_, dt);
    TransportRows(hi_);
  }
  if (hi_ != matrixSize_) TransportRows(hi_);
  int first = N_;
  for (int k = 0; k < K; ++k)
    if (Active(k)) first = std::min(first, lo_[k] >= 4 ? lo_[k] - 1 : 1);
  if (first > hi_ - 2) first = std::max(1, hi_ - 2);
  solvedFrom_ = first;
  // The buffer last held a profile of a few steps back: rows the windows have left since are made 0.
  for (int i = cZero_; i < first; ++i)
    for (int k = 0; k < K; ++k) At(c_, i, k) = 0;
  cZero_ = first;
  // A factorisation serves every later step of its length: the solved rows only move up.  It
  // starts at the solved rows, the rows dropped below them being no part of the system.
  if (matricesChanged_) slots_[0].dt = slots_[1].dt = 0;
  auto serves = [&](const Slot& s) { return dt == s.dt && s.from <= first; };
  if (!serves(slots_[slot_])) {
    slot_ = 1 - slot_;
    if (!serves(slots_[slot_])) {
      FormSystem(dt, slot_, first);
      matricesChanged_ = false;
    }
  }
  const Slot& s = slots_[slot_];
  const LaneKernelTable& kern = LaneKernels();
  // The rows above every species' lower edge and its reshaping are final as the solve leaves them:
  // their statistics are taken there (a lane at rest is read by no one).
  int allIn = 1;
  for (int k = 0; k < K; ++k)
    if (Active(k)) allIn = std::max(allIn, lo_[k]);
  const int statFrom = allIn + 4;
  // A damped step: two fully implicit half steps, (M - dt/2 A) c' = M c, on the same factorisation.
  if (dampedSteps_ > 0) {
    kern.massRhs(first, hi_, mSub_.data(), mDiag_.data(), mSup_.data(), endMSub_[hi_], endMDiag_[hi_],
                 old_.data(), rhs_.data());
    kern.substitute(first, hi_, s.inv.data(), s.subInv.data(), s.gam.data(), rhs_.data(), c_.data(), nullptr,
                    0);
    kern.massRhs(first, hi_, mSub_.data(), mDiag_.data(), mSup_.data(), endMSub_[hi_], endMDiag_[hi_],
                 c_.data(), rhs_.data());
    kern.substitute(first, hi_, s.inv.data(), s.subInv.data(), s.gam.data(), rhs_.data(), c_.data(), &stats_,
                    statFrom);
  } else {
    kern.solveStep(first, hi_, s.bSub.data(), s.bDiag.data(), s.bSup.data(), old_.data(), s.inv.data(),
                   s.subInv.data(), s.gam.data(), c_.data(), &stats_, statFrom);
  }
  // Rows below the solved ones are 0 already (the windows only move up); below a species' own
  // window its profile stays dropped.
  for (int k = 0; k < K; ++k) {
    if (!Active(k)) continue;
    const int lo = lo_[k];
    if (lo >= 4)
      for (int i = first; i < lo - 1; ++i) At(c_, i, k) = 0;
    if (lo > 3 && lo + 3 <= hi_) {
      double* c = c_.data();
      auto v = [c, k](int i) { return c[static_cast<std::size_t>(i) * K + k]; };
      const double mean5 = 0.2 * (v(lo - 1) + v(lo) + v(lo + 1) + v(lo + 2) + v(lo + 3));
      if (static_cast<float>(mean5) >= static_cast<float>(10 * truncateLevel_)) {
        failed_ = true;
      } else if ((v(lo) - mean5) * (v(lo - 1) - mean5) < 0 && (v(lo + 1) - mean5) * (v(lo) - mean5) != 0) {
        static const double kShape[5] = {5.0 / 27, 10.0 / 27, 20.0 / 27, 40.0 / 27, 60.0 / 27};
        for (int q = 0; q < 5; ++q) At(c_, lo - 1 + q, k) = kShape[q] * mean5;
      }
    }
  }
  // The rows below those the solve took, as the lower edges left them.
  kern.rowStatsInto(first, stats_.from - 1, hi_, lo_, c_.data(), &stats_);
  // Beyond the bottom window each species' plateau (written by FillPlateau when read); a lane at
  // rest gets 0 there, its rows being read by no one.
  plateauDue_ = hi_ < N_;
  if (plateauDue_)
    for (int k = 0; k < K; ++k)
      plateau_[k] = Active(k) ? std::exp(-2 * plateauRate_[k] * dt) * plateauC_[k] : 0.0;
  if (!plateauDeferred.load(std::memory_order_relaxed)) FillPlateau();
}

void LaneBatch::FillPlateau() {
  if (!plateauDue_) return;
  plateauDue_ = false;
  double* row = c_.data() + static_cast<std::size_t>(hi_ + 1) * K;
  for (int i = hi_ + 1; i <= N_; ++i, row += K) std::copy(plateau_, plateau_ + K, row);
}

double LaneBatch::ProfileAt(int i, int k) const {
  return plateauDue_ && i > hi_ ? plateau_[k] : c_[static_cast<std::size_t>(i) * K + k];
}

double LaneBatch::RelativeChange(const double* old) {
  const double* active = active_;
  bool negative = false;
  // In the first 10 s a value below minus the truncation level asks for a shorter step.
  const double change = LaneKernels().relativeChange(lo_, hi_, c_.data(), old, c1Start_,
                                                     t_ < 10 ? truncateLevel_ : 0.0, active, &negative);
  if (negative) {
    ++retries_;
    return 2 * obj_[0]->CLxDtMaxIncrease;
  }
  return change;
}

// The change of the step only as far as the control reads it: exactly when it rejects the step or
// may make it a quiet one of the equilibrium stop, else only that it does neither (kUnknownChange).
double LaneBatch::ChangeAsNeeded(double quietLimit, double dt) {
  const double* active = active_;
  bool negative = false;
  // The error estimate of the step, should it be taken as made, read in the same pass.
  int thirdLo = 1, thirdHi = 0;
  double coef[6] = {};
  const bool estimated = ThirdDifferenceRows(StepEnd(dt), dt, ErrorRowsFrom(), hi_, &thirdLo, &thirdHi, coef);
  double third = 0;
  const int above = LaneKernels().checkStep(
      lo_, hi_, c_.data(), old_.data(), hist1_.data(), hist2_.data(), stats_.max, stats_.min, c1Start_,
      t_ < 10 ? truncateLevel_ : 0.0, active, obj_[0]->CLxDtMaxIncrease, quietLimit > 0 ? quietLimit : 1e300,
      thirdLo, thirdHi, coef, &third, &negative);
  if (negative) {
    ++retries_;
    return 2 * obj_[0]->CLxDtMaxIncrease;
  }
  pendingThird_ = third;
  pendingThirdEstimated_ = estimated;
  pendingThirdReady_ = true;
  if ((above & 1) || (quietLimit > 0 && !(above & 2))) return RelativeChange(old_.data());
  return kUnknownChange;
}

double LaneBatch::ErrorLimitedStep(double dt, double previous) const {
  const double floor = 1e-9 * errorDuration_;
  if (errorStepDt_ > 0) {
    double next = std::min({errorStepDt_, 2 * previous, maxDt_});
    if (next >= previous && next < kStepGrowthThreshold * previous) next = previous;
    return std::max({next, 0.25 * previous, floor});
  }
  return std::min(dt, 2 * previous);
}

double LaneBatch::RetryStepLength(double dt, double change) {
  return RetriedStepLength(*obj_[0], dt, change, maxDt_, prevDt_, retries_);
}

double LaneBatch::NextStepLength(double dt, double change) {
  return GrownStepLength(*obj_[0], dt, change, maxDt_, prevDt_);
}

// The rows and reciprocal time spacings of the third divided difference of a step ending at t1
// after dt over rows from..to; false while the history is too short for one.
bool LaneBatch::ThirdDifferenceRows(double t1, double dt, int from, int to, int* lo, int* hi,
                                    double* coef) const {
  const double t0 = t1 - dt;
  if (history_ < 2 || !(t1 > t0)) return false;
  coef[0] = 1 / (t1 - t0);
  coef[1] = 1 / (t0 - histT1_);
  coef[2] = 1 / (histT1_ - histT2_);
  coef[3] = 1 / (t1 - histT1_);
  coef[4] = 1 / (t0 - histT2_);
  coef[5] = 1 / (t1 - histT2_);
  *lo = std::max({from, histFrom1_, histFrom2_});
  *hi = std::min({to, histTo1_, histTo2_});
  return true;
}

// The time at the end of a step of dt from t: snapped onto the next check when round-off leaves
// it a hair away.
double LaneBatch::StepEnd(double dt) const {
  const double t = t_ + dt;
  return std::fabs(t - nextCheck_) <= 1e-12 * std::max(1.0, std::fabs(nextCheck_)) ? nextCheck_ : t;
}

int LaneBatch::ErrorRowsFrom() const {
  int low = N_;
  for (int k = 0; k < K; ++k)
    if (Active(k)) low = std::min(low, lo_[k]);
  return low < 4 ? 1 : low - 2;
}

void LaneBatch::UpdateErrorEstimate(int from, int to) {
  const double t1 = t_, t0 = t1 - dt_;
  double worst = pendingThird_;
  bool estimated = pendingThirdEstimated_;
  if (!pendingThirdReady_) {
    int lo = 0, hi = -1;
    double coef[6];
    estimated = ThirdDifferenceRows(t1, dt_, from, to, &lo, &hi, coef);
    if (estimated) {
      const double* active = active_;
      worst = LaneKernels().thirdDifference(lo, hi, c_.data(), old_.data(), hist1_.data(), hist2_.data(),
                                            coef[0], coef[1], coef[2], coef[3], coef[4], coef[5], active);
    }
  }
  if (estimated) {
    const double elapsed = std::max(t1 - obj_[0]->CLxStartTime, 1e-6);
    const double rate = errorAllowance_ / std::min(errorDuration_, kEarlyTimeFactor * elapsed);
    const double estimate = worst > 0 ? std::sqrt(2 * rate / worst) : 0;
    errorStepDt_ = lastErrorStepDt_ > 0 && estimate > 0 ? std::sqrt(estimate * lastErrorStepDt_) : estimate;
    lastErrorStepDt_ = estimate;
  } else {
    errorStepDt_ = 0;
  }
  pendingThirdReady_ = false;
  // The step's start becomes the newest history: the three profiles in turn, no copy.
  std::swap(hist2_, hist1_);
  std::swap(hist2Zero_, hist1Zero_);
  std::swap(hist1_, old_);
  std::swap(hist1Zero_, oldZero_);
  histFrom2_ = histFrom1_;
  histTo2_ = histTo1_;
  histFrom1_ = from;
  histTo1_ = to;
  histT2_ = histT1_;
  histT1_ = t0;
  if (history_ < 2) ++history_;
}

void LaneBatch::AcceptStep() {
  ++steps_;
  t_ = StepEnd(dt_);
  if (dampedSteps_ > 0) --dampedSteps_;
  UpdateErrorEstimate(ErrorRowsFrom(), hi_);
  CLammIdeal& clock = *obj_[0];
  if (t_ >= clock.CLxAccelDuration && accelerating_) {
    clock.CLxT = t_;
    clock.CLbAccelerating = true;
    omegaStep_ = clock.StepOmega(t_, dt_);
    TransportRows(hi_);
    accelerating_ = false;
    MarkDiscontinuity();
  }
}

bool LaneBatch::Step(double prevStep, double* changeOut) {
  const CLammIdeal& o = *obj_[0];
  prevDt_ = 1;
  double dt = dt_;
  if (naturalDt_ > dt) dt = naturalDt_;
  naturalDt_ = 0;
  dt = LimitStepToEvents(dt);
  bool toCheck = false;
  const double natural = dt;
  if (outputDue_ && t_ + dt > nextCheck_) {
    outputDue_ = false;
    dt = nextCheck_ - t_;
    toCheck = true;
  }
  if (!std::isfinite(dt)) {
    failed_ = true;
    return false;
  }
  if (dt <= 0) {
    dt_ = 1;
    *changeOut = 1;
    return true;
  }
  // The profile as it stands is the step's start; the step is solved into the oldest buffer.
  std::swap(c_, old_);
  std::swap(cZero_, oldZero_);
  Advance(dt);
  const double* active = active_;
  // Rows outside the solved ones are 0 or a plateau.
  bool beyond = false;
  for (int k = 0; k < K; ++k) beyond = beyond || (active[k] != 0 && stats_.beyond[k] != 0);
  if (failed_ || beyond) {
    failed_ = true;
    return false;
  }
  if (toCheck && steps_ != 0) {
    dt_ = dt;
    AcceptStep();
    naturalDt_ = ErrorLimitedStep(natural, natural);
    *changeOut = 1;
    return true;
  }
  if (steps_ == 0) {
    dt_ = dt;
    AcceptStep();
    *changeOut = dt;
    return true;
  }
  // A step that starts at least kEquilibriumStopMinStep long may be a quiet one.
  const double quietLimit = prevStep >= kEquilibriumStopMinStep ? o.CLxStopThreshold * prevStep : 0.0;
  double change = ChangeAsNeeded(quietLimit, dt);
  while (change > o.CLxDtMaxIncrease) {
    pendingThirdReady_ = false;
    if (retries_ > 10) {
      failed_ = true;
      return false;
    }
    dt = LimitStepToEvents(RetryStepLength(dt, change));
    Advance(dt);
    if (failed_) return false;
    change = RelativeChange(old_.data());
  }
  retries_ = 1;
  dt_ = dt;
  AcceptStep();
  // Without an error estimate the change chooses the next step; the step's start is now the
  // newest history.
  if (change == kUnknownChange && errorStepDt_ == 0) change = RelativeChange(hist1_.data());
  dt = ErrorLimitedStep(change == kUnknownChange ? dt : NextStepLength(dt, change), dt);
  // Not quiet, as the test found; and no more than the step's control allowed.
  if (change == kUnknownChange) change = quietLimit > 0 ? 2 * quietLimit : o.CLxDtWindowLow;
  const double floor = 1e-9 * errorDuration_;
  heldAtFloor_ = errorStepDt_ > 0 && errorStepDt_ < floor && dt <= floor;
  if (outputDue_ && t_ + dt > nextCheck_) {
    naturalDt_ = dt;
    dt = nextCheck_ - t_;
  }
  dt_ = LimitStepToEvents(dt);
  *changeOut = change;
  return true;
}

void LaneBatch::UpdateWindow() {
  if (!truncating_) return;
  for (int k = 0; k < K; ++k) {
    if (!Active(k)) continue;
    int& lo = lo_[k];
    const int before = lo;
    for (int i = lo;
         i <= hi_ - 10 && (At(c_, i, k) + At(c_, i + 1, k) + At(c_, i + 2, k)) / 3 <= truncateLevel_; ++i)
      lo = i;
    if (lo > loMax_) lo = loMax_;
    // Rows below the window's old edge are 0 already (once the window has left the meniscus).
    if (lo >= 4)
      for (int i = before >= 4 ? before - 1 : 1; i < lo - 1; ++i) At(c_, i, k) = 0;
  }
  if (!bottomTruncation_ || hi_ >= N_) return;
  const bool ramp = obj_[0]->CLbRampOmega;
  // The window grows when any species' profile falls below its plateau level near the window's
  // top: the lanes of a row tested together (a lane at rest never below its level).
  alignas(32) double level[K];
  for (int k = 0; k < K; ++k) {
    level[k] = -HUGE_VAL;
    if (k >= used_) continue;
    if (!ramp)
      plateauC_[k] = std::exp(-2 * plateauRate_[k] * t_) * c1Start_;
    else
      plateauC_[k] *= std::exp(-2 * plateauRate_[k] * (t_ - plateauTime_));
    if (!done_[k]) level[k] = (1 - truncateLevel_) * plateauC_[k];
  }
  const bool grow = LaneKernels().anyBelow(hi_, std::max(hi_ - highStep_, 3), c_.data(), level);
  plateauTime_ = t_;
  if (grow) {
    FillPlateau();  // the rows the window takes in start from the plateau
    int grown = hi_ + highStep_;
    if (grown > N_ - 10) grown = N_;
    hi_ = grown;
  }
}

void LaneBatch::WriteScan(int k, int scan) {
  CLammIdeal& L = *obj_[k];
  const int n = N_;
  FillPlateau();
  for (int i = 1; i <= n; ++i) scratch_[i] = At(c_, i, k);
  InterpolateMonotoneCubicFD(L.CLnCommonRadius, L.CLpCommonRadius, L.CLppOutput[scan], n, r_.data(),
                             scratch_.data());
}

// Where each output radius falls on the grid and its Hermite weights, as InterpolateMonotoneCubicFD
// finds them, when every radius lies inside the grid in ascending order (else each lane is
// interpolated alone).
void LaneBatch::LayOutScanPoints() {
  const CLammIdeal& o = *obj_[0];
  const int m = o.CLnCommonRadius, N = N_;
  const float* x = o.CLpCommonRadius;
  const double* X = r_.data();
  cubic_ = LaneCubicPoints{};
  if (m < 5 || N < 5 || !(x[1] >= X[1]) || !(x[m] <= X[N]) || x[5] > X[N - 4]) return;
  for (int q = 2; q <= m; ++q)
    if (!(x[q] >= x[q - 1])) return;
  const std::size_t size = static_cast<std::size_t>(m) + 1;
  cubicInterval_.assign(size, 0);
  for (auto* v : {&cubicH_, &cubicA_, &cubicB_, &cubicD_, &cubicE_}) v->assign(size, 0.0);
  int k = 1;
  for (int q = 1; q <= m; ++q) {
    const double at = x[q];
    while (k < N - 1 && X[k + 1] < at) ++k;
    while (k > 1 && X[k] > at) --k;
    const double h = X[k + 1] - X[k];
    const HermiteWeights w = HermiteWeightsAt((static_cast<double>(x[q]) - X[k]) / h);
    cubicInterval_[q] = k;
    cubicH_[q] = h;
    cubicA_[q] = w.a;
    cubicB_[q] = w.b;
    cubicD_[q] = w.d;
    cubicE_[q] = w.e;
  }
  cubic_.count = m;
  cubic_.firstNode = cubicInterval_[1];
  cubic_.lastNode = cubicInterval_[m] + 1;
  cubic_.interval = cubicInterval_.data();
  cubic_.h = cubicH_.data();
  cubic_.a = cubicA_.data();
  cubic_.b = cubicB_.data();
  cubic_.d = cubicD_.data();
  cubic_.e = cubicE_.data();
}

void LaneBatch::Output() {
  if (running_) {
    // A stop request ends the run before this step's output, as the run guard ends a solution.
    if (bStopRequest.load()) {
      running_ = false;
      interrupted_ = true;
      return;
    }
    const CLammIdeal& o = *obj_[0];
    const double end = nextOutput_ > o.CLnScans ? LammRunGuard::kOpenEnd : lastOutputTime_;
    if (guard_.AfterStep(steps_, t_, end) == LammRunGuard::Verdict::kTooManySteps) {
      failed_ = true;
      return;
    }
  }
  const CLammIdeal& o = *obj_[0];
  if (nextOutput_ > o.CLnScans || t_ < nextOutputTime_) return;
  if (status_) status_->Publish(LammStatusValues{dt_, static_cast<int>(steps_), t_, false, 0, lastChange_});
  const int scan = o.CLpScanOrder[nextOutput_];
  FillPlateau();
  if (cubic_.count > 0) {
    float* rows[K] = {};
    for (int k = 0; k < used_; ++k)
      if (!done_[k]) rows[k] = obj_[k]->CLppOutput[scan];
    LaneKernels().cubicRows(cubic_, r_.data(), N_, c_.data(), slope_.data(), rows, used_);
  } else {
    for (int k = 0; k < used_; ++k)
      if (!done_[k]) WriteScan(k, scan);
  }
  if (nextOutput_ < o.CLnScans) {
    ++nextOutput_;
    nextOutputTime_ = o.ScanOutputTime(nextOutput_);
    outputDue_ = true;
    nextCheck_ = nextOutputTime_;
  } else {
    nextOutput_ = o.CLnScans + 1;
    running_ = false;
  }
}

// A species whose fit range is depleted ends: the scans it has not reached get its final profile.
void LaneBatch::FinishLane(int k) {
  done_[k] = true;
  active_[k] = 0;
  const CLammIdeal& o = *obj_[0];
  if (nextOutput_ > o.CLnScans) return;
  const int first = o.CLpScanOrder[nextOutput_];
  WriteScan(k, first);
  const CLammIdeal& L = *obj_[k];
  const float* row = L.CLppOutput[first];
  for (int pos = nextOutput_ + 1; pos <= o.CLnScans; ++pos)
    std::copy(row + 1, row + L.CLnCommonRadius + 1, L.CLppOutput[o.CLpScanOrder[pos]] + 1);
}

int LaneBatch::Run(bool* interrupted) {
  CLammIdeal& o = *obj_[0];
  for (int k = 0; k < K; ++k) {
    const CLammIdeal& L = *obj_[std::min(k, used_ - 1)];
    s_[k] = L.CLxS;
    D_[k] = L.CLxD;
    shutOff_[k] = L.CLbShutOffBackDiffusion;
    done_[k] = k >= used_;
    active_[k] = done_[k] ? 0.0 : 1.0;
  }
  if (!BuildGrid()) return 1;
  BuildBands();
  // Written before they are read: the profile of one lane, and the slopes of the nodes the
  // interpolation reads.
  if (scratch_.size() < static_cast<std::size_t>(N_) + 2) scratch_.resize(static_cast<std::size_t>(N_) + 2);
  if (slope_.size() < (static_cast<std::size_t>(N_) + 2) * K)
    slope_.resize((static_cast<std::size_t>(N_) + 2) * K);
  LayOutScanPoints();
  const int N = N_;
  for (int i = 1; i <= N; ++i)
    for (int k = 0; k < K; ++k) At(c_, i, k) = o.CLxC0;
  cZero_ = 1;
  oldZero_ = hist1Zero_ = hist2Zero_ = N + 2;
  c1Start_ = o.CLxC0;
  omegaStep_ = o.CLxOmegaStep;
  accelerating_ = o.CLbAccelerating;
  TransportRows(N);
  const double omega = 2 * PI * omegaStep_ / 60.0;
  loMax_ = static_cast<int>(std::floor(0.95 * N));
  bool allShutOff = true;
  for (int k = 0; k < used_; ++k) allShutOff = allShutOff && shutOff_[k];
  truncating_ = o.CLbTruncateGrid;
  truncateLevel_ = o.CLxTruncateThreshold * o.CLxC0;
  for (int k = 0; k < K; ++k) {
    lo_[k] = 1;
    plateauRate_[k] = omega * omega * s_[k] * 1e-13;
    plateauC_[k] = o.CLxC0;
  }
  plateauTime_ = 0;
  highStep_ = static_cast<int>(std::floor(0.1 * N));
  bottomTruncation_ = truncating_ && allShutOff && highStep_ >= 3;
  hi_ = bottomTruncation_ ? highStep_ : N;
  if (hi_ != N) TransportRows(hi_);
  // The largest step: the smallest any species' own run allows.
  maxDt_ = 1000;
  for (int k = 0; k < used_; ++k) maxDt_ = std::min(maxDt_, obj_[k]->ClaverieMaxDt());
  for (int k = 0; k < used_; ++k) {
    CLammIdeal& L = *obj_[k];
    depletionIndex_[k] = N;
    for (int i = 1; i <= N; ++i)
      if (r_[i] > L.CLxRightFitLimit) {
        depletionIndex_[k] = i;
        break;
      }
    depletionLevel_[k] = static_cast<float>(L.CLxDepletionFraction * o.CLxC0);
  }
  t_ = o.CLxStartTime;
  dt_ = o.CLxInitialDt;
  lastOutputTime_ = o.ScanOutputTime(o.CLnScans);
  {
    const double duration = std::max(1.0, lastOutputTime_ - o.CLxStartTime);
    const double stepsScale = o.CLxFixedDt * kReferencePointsPerWidth / o.CLxMaxDcPerC;
    errorAllowance_ = o.CLxStepErrorTolerance * stepsScale * stepsScale * o.CLxC0;
    errorDuration_ = duration;
  }
  MarkDiscontinuity();
  for (int k = 0; k < used_; ++k) {
    const double v = omega * omega * s_[k] * 1e-13 * o.CLxMeniscus;
    if (v > 0) dt_ = std::min(dt_, std::max(1e-3, kStartStepFraction * D_[k] / (v * v)));
  }
  nextOutput_ = 1;
  nextOutputTime_ = nextCheck_ = o.ScanOutputTime(1);
  outputDue_ = true;
  quiet_.Reset();
  bool anotherGridMayServe = true;
  for (int k = 0; k < used_; ++k)
    anotherGridMayServe = anotherGridMayServe && LammBeyondTheGrid(s_[k], D_[k], o.CLxMeniscus, o.CLxBottom,
                                                                   o.ScanOutputTime(1) - o.CLxStartTime,
                                                                   o.CLxPlateauRpm) == LammGridLimit::kNone;
  int tiny = 0, floorSteps = 0;
  while (running_ && !failed_) {
    const double prev = dt_ != 0 ? dt_ : 1.0;
    double change = 0;
    if (!Step(prev, &change)) break;
    lastChange_ = change;
    UpdateWindow();
    if (dt_ < 1e-12) {
      if (++tiny > 100) failed_ = true;
    } else {
      tiny = 0;
    }
    if (heldAtFloor_ && anotherGridMayServe) {
      if (++floorSteps > 100) failed_ = true;
    } else {
      floorSteps = 0;
    }
    if (failed_) break;
    Output();
    if (failed_) break;
    bool any = false;
    for (int k = 0; k < used_; ++k) {
      if (done_[k]) continue;
      if (ProfileAt(depletionIndex_[k], k) < depletionLevel_[k] || lo_[k] > depletionIndex_[k])
        FinishLane(k);
      else
        any = true;
    }
    if (!any) running_ = false;
    if (running_ && EquilibriumStopReached(quiet_, prev, t_, change / prev, o.CLxStopThreshold,
                                           o.CLxEquilibriumDistance)) {
      for (int k = 0; k < used_; ++k)
        if (!done_[k]) FinishLane(k);
      running_ = false;
    }
  }
  if (failed_) return 1;
  if (interrupted_) {
    // The scans the run never reached get the last one reached, as an interrupted solution leaves them.
    for (int k = 0; k < used_; ++k) {
      CLammIdeal& L = *obj_[k];
      for (int pos = nextOutput_; pos <= o.CLnScans; ++pos) {
        float* row = L.CLppOutput[o.CLpScanOrder[pos]];
        if (nextOutput_ > 1) {
          const float* reached = L.CLppOutput[o.CLpScanOrder[nextOutput_ - 1]];
          std::copy(reached + 1, reached + L.CLnCommonRadius + 1, row + 1);
        } else {
          std::fill(row + 1, row + L.CLnCommonRadius + 1, 0.0f);
        }
      }
    }
  }
  if (interrupted) *interrupted = interrupted_;
  return 0;
}

// A private copy of the template with species i, as MultiThreadCLammIdeal::SolveSpecies makes it.
std::unique_ptr<CLammIdeal> SpeciesObject(const CLammIdeal& tmpl, int i, const double* s, const double* D,
                                          const double* vbar, float*** outputs, float* commonRadius,
                                          int nCommon) {
  auto L = std::make_unique<CLammIdeal>();
  L->CopySettings(tmpl);
  L->CLbInWorkerThread = true;
  L->CLnSpecies = i;
  L->LoadSpeciesJob(s[i], D[i], outputs[i], commonRadius, nCommon, nullptr, nullptr);
  L->LoadSolvent(tmpl.CLxTemperature, vbar ? vbar[i] : tmpl.CLxVbar, tmpl.CLxDensity, tmpl.CLxViscosity);
  return L;
}

std::atomic<bool> lanesOn{true};

}  // namespace

bool SetLammLanes(bool on) { return lanesOn.exchange(on); }

bool SetLammLanesPlateauDeferred(bool on) { return plateauDeferred.exchange(on); }

bool LammLanesServe(const CLammIdeal& t) {
  return lanesOn.load() && !SpecialGeometrySelected() && t.CLbModelSet && t.CLbIdealModel &&
         !t.CLbConcDepModel && !t.CLbConcDepEngine && !t.CLbMultiComponent && !t.CLbBandLoading &&
         !t.CLbInitialProfile && !t.CLbInhomogeneousSolvent && !t.CLbSedimentingCosolute &&
         !t.CLbSpeedSchedule && !t.CLbSimTimeResolution && !t.CLbSimRadialResolution &&
         !t.AnyScanCorrection() && !t.CLbPerScanRadii && t.CLpCommonRadius && t.CLnCommonRadius > 0 &&
         !t.CLbFixedDt && !t.CLbFixedInitialDt && !t.CLbRunToEquilibrium && !t.CLbTrackTotalAmount &&
         !t.CLbDebug && t.CLbAutoGridSize && t.CLbOptimizeGridSpacing && t.CLnScans >= 1;
}

namespace {

void SolveBatchWith(LaneBuffers* buffers, const CLammIdeal& tmpl, const int* ids, int count, const double* s,
                    const double* D, const double* vbar, float*** outputs, float* commonRadius, int nCommon,
                    int* codes, bool* interrupted, platform::LatestValue<LammStatusValues>* status) {
  if (interrupted) *interrupted = false;
  std::vector<std::unique_ptr<CLammIdeal>> objects(static_cast<std::size_t>(count));
  std::vector<CLammIdeal*> lanes;
  std::vector<int> laneOf(static_cast<std::size_t>(count), -1);
  for (int q = 0; q < count; ++q) {
    codes[q] = 0;
    objects[q] = SpeciesObject(tmpl, ids[q], s, D, vbar, outputs, commonRadius, nCommon);
    if (LammLanesServe(tmpl) && PrepareLammLane(*objects[q])) {
      laneOf[q] = static_cast<int>(lanes.size());
      lanes.push_back(objects[q].get());
    }
  }
  bool batchSolved = false;
  if (lanes.size() >= 2) {
    bool stopped = false;
    LaneBatch batch(lanes, buffers);
    // The status lines as a solution of the list shows them: only with live output outside fits.
    if (tmpl.CLbLiveOutput && tmpl.CLpWindow && !tmpl.CLbInFit && !tmpl.CLbInDistributionSimplex)
      batch.status_ = status;
    batchSolved = batch.Run(&stopped) == 0;
    if (batchSolved && stopped) {
      if (interrupted) *interrupted = true;
      return;
    }
  }
  // What the batch did not take, or all of it after a failure: one species at a time.
  for (int q = 0; q < count; ++q) {
    if (batchSolved && laneOf[q] >= 0) continue;
    if (bStopRequest.load()) return;
    auto L = SpeciesObject(tmpl, ids[q], s, D, vbar, outputs, commonRadius, nCommon);
    L->CLpStatusChannel = status;
    codes[q] = L->Solve();
    if (L->CLbInterrupted && interrupted) *interrupted = true;
    if (codes[q] > 0) return;
  }
}

}  // namespace

void SolveLammLaneBatch(const CLammIdeal& tmpl, const int* ids, int count, const double* s, const double* D,
                        const double* vbar, float*** outputs, float* commonRadius, int nCommon, int* codes,
                        bool* interrupted, platform::LatestValue<LammStatusValues>* status) {
  SolveBatchWith(nullptr, tmpl, ids, count, s, D, vbar, outputs, commonRadius, nCommon, codes, interrupted,
                 status);
}

namespace {

struct LaneRunShared {
  const CLammIdeal* tmpl;
  int n;
  const double *s, *D, *vbar;
  float*** outputs;
  float* commonRadius;
  int nCommon;
  std::atomic<int> nextBatch{0};
  std::vector<int> codes, species;  // per worker
  const std::function<void(int)>* speciesDone;
  platform::LatestValue<LammStatusValues>* status = nullptr;
};

void LaneWorker(LaneRunShared& run, int me) {
  run.codes[me] = run.species[me] = 0;
  const int batches = (run.n + K - 1) / K;
  LaneBuffers buffers;  // this worker's, for its batches of this list
  for (;;) {
    if (run.codes[me] > 0 || bStopRequest.load()) break;
    // The batches of the largest s first: they take the most steps, and a costly batch taken last
    // would leave the other workers idle.
    const int taken = run.nextBatch.fetch_add(1, std::memory_order_relaxed);
    if (taken >= batches) break;
    const int b = batches - 1 - taken;
    int ids[K], codes[K];
    const int count = std::min(K, run.n - b * K);
    for (int q = 0; q < count; ++q) ids[q] = b * K + q + 1;
    bool interrupted = false;
    SolveBatchWith(&buffers, *run.tmpl, ids, count, run.s, run.D, run.vbar, run.outputs, run.commonRadius,
                   run.nCommon, codes, &interrupted, run.status);
    for (int q = 0; q < count; ++q) {
      if (codes[q] > 0) {
        run.codes[me] = codes[q];
        run.species[me] = ids[q];
        bStopRequest = 1;
        break;
      }
    }
    if (interrupted) bStopRequest = 1;
    if (run.codes[me] == 0 && !interrupted && !bStopRequest.load() && run.speciesDone && *run.speciesDone)
      for (int q = 0; q < count; ++q) (*run.speciesDone)(ids[q]);
  }
}

void TestKey(CLammIdeal* tmpl) {
  if (!bStopRequest.load() && tmpl->KeyPressed())
    bStopRequest = 1;
  else
    platform::PollEvents();
}

}  // namespace

int CLRunLanesList(CLammIdeal* tmpl, int n, double* s, double* D, double* vbar, float*** outputs,
                   float* commonRadius, int nCommon, int* failedSpecies,
                   const std::function<void(int)>* speciesDone) {
  LammJobList list = LammJobListOf(n, s, D, vbar, outputs, commonRadius, nCommon);
  list.failedSpecies = failedSpecies;
  list.speciesDone = speciesDone;
  return CLRunLanesList(tmpl, list);
}

int CLRunLanesList(CLammIdeal* tmpl, const LammJobList& list) {
  const int n = list.n;
  double *s = list.s, *D = list.D, *vbar = list.vbar;
  float*** outputs = list.outputs;
  float* commonRadius = list.commonRadius;
  const int nCommon = list.nCommon;
  int* failedSpecies = list.failedSpecies;
  const std::function<void(int)>* speciesDone = list.speciesDone;
  if (!tmpl || n < 1 || !s || !D || !outputs) return 0;
  const int batches = (n + K - 1) / K;
  const int workers = std::max(1, std::min(list.threads, batches));
  if (tmpl->CLpWindow && !tmpl->CLbInFit && !tmpl->CLbInDistributionSimplex)
    tmpl->CLpWindow->DrawStatusText(10, 30, "solving Lamm equations...       ");
  LaneRunShared run;
  run.tmpl = tmpl;
  run.n = n;
  run.s = s;
  run.D = D;
  run.vbar = vbar;
  run.outputs = outputs;
  run.commonRadius = commonRadius;
  run.nCommon = nCommon;
  run.codes.assign(static_cast<std::size_t>(workers) + 1, 0);
  run.species.assign(static_cast<std::size_t>(workers) + 1, 0);
  run.speciesDone = speciesDone;
  // The newest status lines of any batch go to the template's window.
  std::unique_ptr<platform::LatestValue<LammStatusValues>> status;
  if (LammLiveView* view = tmpl->CLpWindow)
    status =
        std::make_unique<platform::LatestValue<LammStatusValues>>([view](const LammStatusValues& values) {
          DrawLammStatusLines(*view, FormatLammStatusLines(values));
        });
  run.status = status.get();
  std::vector<std::unique_ptr<platform::WorkerThread>> threads;
  for (int w = 1; w <= workers; ++w) {
    threads.push_back(std::make_unique<platform::WorkerThread>());
    threads.back()->Start([&run, w] { LaneWorker(run, w); });
    TestKey(tmpl);
  }
  for (auto& t : threads) {
    platform::JoinWhilePolling(*t, [tmpl] { TestKey(tmpl); });
    TestKey(tmpl);
  }
  platform::DrainPosted();
  if (status) status->Flush();
  int result = 0;
  for (int w = 1; w <= workers; ++w) {
    if (run.codes[w] <= 0) continue;
    char text[80];
    std::snprintf(text, sizeof text, "error #%d in simulation #%d", run.codes[w], run.species[w]);
    ErrorBox(text, 0);
    result = run.codes[w];
    if (failedSpecies && run.species[w] >= 1 && run.species[w] <= n)
      failedSpecies[run.species[w]] = run.codes[w];
  }
  return result;
}
