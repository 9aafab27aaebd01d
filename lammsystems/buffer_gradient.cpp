#include "lammsystems/buffer_gradient.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "lamm/band_solves.h"
#include "lamm/cosolute_gradient.h"
#include "lamm/globals.h"
#include "lamm/lamm_engine_options.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"
#include "platform/core/interrupt.h"
#include "platform/core/sound_cues.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

namespace {

// Step control: the largest relative change of a step, the change aimed at, and the change below
// which the step grows.
constexpr double kUpper = 1.0;
constexpr double kTarget = 0.2 * kUpper;
constexpr double kLower = 0.05 * kUpper;
constexpr double kAccelDt = 10;  // s: longest step while the rotor accelerates

std::unique_ptr<CosoluteGradient> gSolution;  // the last side's solution, kept until the next
BufferRunStats gStats;

std::unique_ptr<CosoluteGradient> NewBufferBlock(int points, double meniscus, double bottom) {
  std::unique_ptr<CosoluteGradient> g(new (std::nothrow) CosoluteGradient);
  if (!g || g->Setup(points, meniscus, bottom) != 0) return nullptr;
  return g;
}
BufferBlockSource gBlockSource = NewBufferBlock;

double Clamp(double x, double lo, double hi) { return std::min(std::max(x, lo), hi); }

// The run of one side: clock, step control and the scans still to be served.
class SideRun {
 public:
  SideRun(CosoluteGradient& g, const BufferSide& side, bool reference, const BufferProfileSink& sink,
          const LammOutputOptions& output)
      : g_(g), sink_(sink), reference_(reference), rampOmega_(output.rampOmega) {
    laws_.s = side.s;
    laws_.D = side.D;
    sign_ = (reference ? -1.0 : 1.0) * xBufSignalSign;
  }

  // Returns 0, or 2 after a zero pivot.
  int Run();

 private:
  const ScanHeader& Scan(int pos) const { return LoadedScans().Header(LoadedScans().ByTime(pos)); }
  double OutputTime(int pos) const { return rampOmega_ ? Scan(pos).dTimeCopy : Scan(pos).dTime; }
  double EffectiveRpm(double t, double dt);
  void LimitForAcceleration();
  void Try(double dt);
  void Advance();
  double Change();
  double Step();
  bool ServeScan();
  void Hand(int pos);

  CosoluteGradient& g_;
  const BufferProfileSink& sink_;
  bool reference_;
  bool rampOmega_;  // the rotor's acceleration is simulated and the scans taken at their recorded times
  CosoluteLaws laws_;
  double sign_ = 1;
  std::vector<double> cOld_, out_;
  double T_ = 0, dt_ = 1, rpm_ = 0, dtMax_ = 1000;
  int steps_ = 0, next_ = 1, rejections_ = 1;
  bool accelerating_ = false, cutAtAccelEnd_ = false, error_ = false, tooMany_ = false, running_ = true;
  bool landsOnOutput_ = false;
  double accelEnd_ = 0, accelRate_ = 0, finalRpm_ = 0;
  double amountRef_ = 0, amountPrev_ = 0;
};

double SideRun::EffectiveRpm(double t, double dt) {
  if (accelEnd_ < kAccelDt || t >= accelEnd_) {
    accelerating_ = false;
    return finalRpm_;
  }
  const double p = accelRate_ * t, q = accelRate_ * (t + dt);
  return std::min(std::sqrt((p * p + q * q) / 2), finalRpm_);
}

// While the rotor accelerates a step is at most 10 s and ends once at the end of the ramp.
void SideRun::LimitForAcceleration() {
  if (!(accelerating_ && rampOmega_)) return;
  dt_ = std::min(dt_, kAccelDt);
  if (T_ + dt_ > accelEnd_ && !cutAtAccelEnd_) {
    dt_ = accelEnd_ - T_;
    cutAtAccelEnd_ = true;
  }
}

void SideRun::Try(double dt) {
  if (accelerating_ && rampOmega_) rpm_ = EffectiveRpm(T_, dt);
  std::copy(cOld_.begin(), cOld_.end(), g_.c.begin());
  const int status = g_.Step(dt, rpm_, !accelerating_, laws_);
  if (status == kBandSolved) return;
  ErrorBox(status == kBandFirstPivot ? "Error 1 in tridag" : "Error 2 in tridag", 0);
  error_ = true;
}

void SideRun::Advance() {
  ++steps_;
  if (landsOnOutput_) {
    T_ = OutputTime(next_);
    landsOnOutput_ = false;
  } else {
    T_ += dt_;
  }
  cutAtAccelEnd_ = false;
  if (T_ >= accelEnd_) {
    if (accelerating_) rpm_ = EffectiveRpm(T_, dt_);
    accelerating_ = false;
  }
  const double amount = g_.Amount();
  if (amountRef_ > 0)
    gStats.maxAmountChange = std::max(gStats.maxAmountChange, std::fabs(amount - amountPrev_) / amountRef_);
  amountPrev_ = amount;
}

// The relative change of the trial step from cOld to c (the step control's measure).
double SideRun::Change() {
  const int n = g_.m;
  const std::vector<double>& c = g_.c;
  double cmax = 0;
  for (int i = 1; i <= n; ++i) cmax = std::max(cmax, c[i]);
  const double theta = 1e-4 * cmax;
  double change = 0;
  if (!(c[n] <= theta || cOld_[n] < theta)) change = std::fabs((c[n] - cOld_[n]) / cOld_[n]);
  for (int i = n - 1; i >= 1; --i) {
    if (c[i] < -1e-8 && T_ < 10) {
      ++rejections_;
      return 2 * kUpper;
    }
    const double delta = c[i] - cOld_[i];
    if (cOld_[i] > theta)
      change = std::max(change, std::fabs(delta / cOld_[i]));
    else if (delta > theta) {
      if (cOld_[i + 1] > theta)
        change = std::max(change, std::fabs(delta / cOld_[i + 1]));
      else if (i >= 2 && cOld_[i - 1] > theta)
        change = std::max(change, std::fabs(delta / cOld_[i - 1]));
    }
  }
  return change;
}

// One accepted step with its control; returns its change.
double SideRun::Step() {
  std::copy(g_.c.begin(), g_.c.end(), cOld_.begin());
  LimitForAcceleration();
  // A step never passes the next scan time: it ends exactly there.
  const double tOut = OutputTime(next_);
  if (T_ + dt_ >= tOut) {
    dt_ = tOut - T_;
    landsOnOutput_ = true;
  }
  if (dt_ <= 0) {
    landsOnOutput_ = false;
    dt_ = 1;
    return 1;
  }
  Try(dt_);
  if (landsOnOutput_ && steps_ != 0) {
    Advance();
    return 1;
  }
  if (steps_ == 0) {
    const double first = dt_;
    Advance();
    return first;
  }
  double change = Change();
  while (change > kUpper) {
    if (rejections_ > 10) {
      tooMany_ = true;
      break;
    }
    if (error_) break;
    const double d0 = dt_;
    dt_ = change == 0 ? 0 : kTarget * d0 / change;
    if (dt_ >= 0.8 * d0 && dt_ <= 1.2 * d0) dt_ *= 0.5;
    dt_ = std::min({dt_, 10 * d0, dtMax_});
    dt_ = std::max({dt_, 1e-15, 0.1 * d0});
    landsOnOutput_ = false;
    LimitForAcceleration();
    Try(dt_);
    change = Change();
  }
  rejections_ = 1;
  Advance();
  if (change == 0) dt_ *= 10;
  if (change < kLower) {
    const double d0 = dt_;
    dt_ = change == 0 ? 0 : kTarget * d0 / change;
    if (dt_ >= 0.9 * d0 && dt_ <= 1.1 * d0) dt_ *= 2;
    dt_ = std::min({dt_, 10 * d0, dtMax_});
    dt_ = std::max({dt_, 1e-15, 0.1 * d0});
  }
  return change;
}

void SideRun::Hand(int pos) {
  const int n = g_.m;
  for (int i = 1; i <= n; ++i) out_[i] = sign_ * g_.c[i];
  sink_(LoadedScans().ByTime(pos), g_.r.data(), out_.data(), n, reference_);
  ++gStats.outputs;
}

// After every step: a key ends the run; at a scan time the profile goes to that scan.  False when
// the run has ended.
bool SideRun::ServeScan() {
  if (KeyWasPressed()) {
    running_ = false;
    bStopRequest = 1;
    return false;
  }
  if (T_ < OutputTime(next_)) return true;
  Hand(next_);
  if (++next_ > nScans) running_ = false;
  return running_;
}

int SideRun::Run() {
  const int n = g_.m;
  cOld_.assign(n + 1, 0.0);
  out_.assign(n + 1, 0.0);
  if (rampOmega_) {
    accelerating_ = true;
    accelEnd_ = Scan(1).dAccelTime;
    accelRate_ = Scan(1).dAccelRate;
    finalRpm_ = Scan(1).fRpm;
  }
  bStopRequest = 0;
  rpm_ = Scan(nScans).fRpm;
  if (accelerating_) rpm_ = EffectiveRpm(0, 0);
  amountRef_ = amountPrev_ = g_.Amount();
  const double s = laws_.s, D = laws_.D;
  const double rpmNow = Scan(nScans).fRpm;
  dtMax_ = s == 0 ? 1000 : Clamp(std::fabs(0.5 * rpmNow * rpmNow * D / s), 10, 1000);
  // The run goes on to the last scan time, however quiet the profile: a run ended early would leave
  // the later scans without the buffer (or with a profile short of equilibrium).  Near equilibrium
  // the steps are dtMax long and reuse their factorisation, so the rest costs little.
  while (running_) {
    if (error_ || tooMany_) break;
    Step();
    if (!ServeScan()) break;
  }
  gStats.steps = steps_;
  gStats.endTime = T_;
  if (!error_) return 0;
  PlayErrorSound();
  platform::MessageBox("ERROR in simulation", "singular tridiagonal matrix in buffer sedimentation!",
                       platform::Icon::None, platform::Buttons::OK, true);
  return 2;
}

}  // namespace

void CompleteBufferParameters(bool fitMAndS) {
  const double rt = RT;
  if (fitMAndS) {
    xBufMb = std::max(xBufMb, 10.0);
    xBufD = std::fabs(xBufS) * 1e-6 * rt / std::fabs(xBufMb);
    xBufRefMb = std::max(xBufRefMb, 10.0);
    xBufRefD = std::fabs(xBufRefS) * 1e-6 * rt / std::fabs(xBufRefMb);
    xBufS = std::copysign(std::fabs(xBufS), xBufMb);
  } else {
    for (double* D : {&xBufD, &xBufRefD}) {
      if (*D < 0) *D = 0.01;
      if (*D > 1000) *D = 1000;
    }
    xBufMb = xBufD > 0 ? 1e-6 * xBufS * rt / xBufD : 10;
    xBufRefMb = xBufRefD > 0 ? 1e-6 * xBufRefS * rt / xBufRefD : 10;
    xBufMb = std::max(xBufMb, 10.0);
    xBufRefMb = std::max(xBufRefMb, 10.0);
  }
  if (xBufConcRatio == 0) xBufConcRatio = 1e-6;
}

void BufferSides(BufferSide* sample, BufferSide* reference) {
  const auto cm2 = [](double d) {
    const double D = std::fabs(d) * 1e-7;
    return D == 0 ? 1e-10 : D;
  };
  const double m = Meniscus, b = Bottom;
  *sample = {m, b, cm2(xBufD), xBufS, xBufSignal};
  reference->meniscus = m - xBufMeniscusDiff;
  reference->bottom = b;
  if (bBufRefDiffers) {
    reference->D = cm2(xBufRefD);
    reference->s = xBufRefS;
    reference->signal = xBufSignal / xBufConcRatio;
  } else {
    reference->D = sample->D;
    reference->s = sample->s;
    reference->signal = bBufMeniscusDiff ? xBufSignal / xBufConcRatio : 0;
  }
}

int SolveBufferLamm(const BufferSide& side, bool referenceSide, const BufferProfileSink& sink,
                    const LammOutputOptions& output) {
  gStats = BufferRunStats{};
  if (side.signal == 0 || nScans < 1 || !LoadedScans().HasHeaders() || !LoadedScans().HasOrder()) return 0;
  // A new block for every side's solution; the last one stays until then.
  gSolution.reset();
  std::unique_ptr<CosoluteGradient> g = gBlockSource(nBufGrid, side.meniscus, side.bottom);
  if (!g) {
    ErrorBox("not enough memory for the buffer sedimentation", 0);
    LammRun().nLammError = 1;
    return 1;
  }
  CosoluteLaws laws;
  laws.s = side.s;
  laws.D = side.D;
  g->Load(side.signal, 0, laws);
  gSolution = std::move(g);
  SideRun run(*gSolution, side, referenceSide, sink, output);
  return run.Run();
}

int SimulateBufferGradient(bool fitMAndS, const BufferProfileSink& sink, const LammOutputOptions& output) {
  CompleteBufferParameters(fitMAndS);
  BufferSide sample, reference;
  BufferSides(&sample, &reference);
  int code = SolveBufferLamm(sample, false, sink, output);
  if (code == 1 || bStopRequest) return code;
  const int second = SolveBufferLamm(reference, true, sink, output);
  return code != 0 ? code : second;
}

BufferBlockSource SetBufferBlockSource(BufferBlockSource source) {
  const BufferBlockSource previous = gBlockSource;
  gBlockSource = source ? source : NewBufferBlock;
  return previous;
}

const BufferRunStats& LastBufferRunStats() { return gStats; }
const CosoluteGradient* LastBufferSolution() { return gSolution.get(); }
