/*
 * Minimises the squared difference between the scans' signal and the simulated curves by damped
 * Gauss-Newton steps, and writes the resulting parameters with their errors to a table.
 * RunMLSearch allocates the global work set, scales the start values and calls MLStep repeatedly;
 * MLStep solves for a change and has MLCurvature simulate the trial and rebuild the normal
 * equations. The objective's curves come back through ppScanFit, and an abort through
 * FitRun().bAbortFit, which has to be checked after each evaluation. The sign of lambda selects
 * what MLStep does, so the start call must come first and the lambda = 0 call last. The covariance
 * lives in the work set and must be read before FreeMLArrays.
 */
#include "fit/marquardt_levenberg.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "fit/globals.h"
#include "numerics/cholesky.h"
#include "numerics/text_format.h"
#include "platform/core/debug_log.h"
#include "platform/core/error_box.h"
#include "platform/core/program_paths.h"
#include "platform/core/replacing_file.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

std::size_t nMLArrayByteLimit = std::numeric_limits<std::size_t>::max();
float* pMLScale = nullptr;

namespace {

// A 1-based n x n double matrix whose row pointers dCholSolveReduced takes.
class Square {
 public:
  // Row 0 and column 0 are allocated but serve just to make the indices 1-based. The row pointers
  // are rebuilt after data_ is assigned, since that may move the storage.
  void Resize(int n) {
    n_ = n;
    data_.assign(static_cast<size_t>(n + 1) * (n + 1), 0.0);
    rows_.assign(n + 1, nullptr);
    for (int i = 0; i <= n; ++i) rows_[i] = data_.data() + static_cast<size_t>(i) * (n + 1);
  }
  double** rows() { return rows_.data(); }
  // Copies the values but not rows_: the default assignment would leave this matrix's row pointers
  // aimed at the other object's storage.
  Square& operator=(const Square& o) {
    if (this != &o) {
      if (n_ != o.n_) Resize(o.n_);
      data_ = o.data_;
    }
    return *this;
  }
  Square() = default;

 private:
  int n_ = 0;
  std::vector<double> data_;
  std::vector<double*> rows_;
};

// The work set of one driver call.
struct Work {
  int n = 0;
  ScanSetView scans;  // the set whose fit points the derivatives cover
  Square alpha, covar;
  std::vector<double> beta, trialBeta, delta, trial, derivParams, derivValue, cholDiag, unit, column;
  std::vector<float> evalParams, scale, derivFactor, derivDelta;
  std::vector<std::vector<float>> derivatives;  // per scan: n x (points + 1), row j at j * (points + 1)
  std::vector<std::vector<float>> reference;    // per scan: [1..points]
};

Work* work = nullptr;

// Must mirror what AllocMLArrays allocates: two matrices, nine double vectors, four float vectors,
// and per scan the derivatives plus the reference. For n = 2 and one scan of 100 points, with
// 8-byte doubles, that is 144 + 216 + 48 + 1616 = 2024 bytes.
std::size_t WorkBytes(const ScanSetView& scans, int n) {
  std::size_t points = 0;
  for (int s = 1; s <= scans.Count(); ++s) points += static_cast<std::size_t>(scans.Points(s)) + 1;
  const std::size_t nn = static_cast<std::size_t>(n) + 1;
  return 2 * nn * nn * sizeof(double) + 9 * nn * sizeof(double) + 4 * nn * sizeof(float) +
         points * (nn + 1) * sizeof(float);
}

void Log(const MLEngine& e, const char* text) {
  if (e.continuous) WriteDebugLog(text);
}

template <typename Visit>
void ForEachFitPoint(Visit visit) {
  // Both limits are inclusive; a scan whose last fit point lies below its first contributes
  // nothing.
  const ScanSetView& scans = work->scans;
  for (int s = 1; s <= scans.Count(); ++s)
    for (int i = scans.FitFirst(s); i <= scans.FitLast(s); ++i) visit(s, i);
}

// Works on a float copy, so the caller's scaled parameters stay unscaled. The objective's return
// value is dropped, because the engine forms chi2 itself from ppScanFit.
void Evaluate(MLEngine& e, const double* a, int n) {
  for (int i = 1; i <= n; ++i) work->evalParams[i] = static_cast<float>(a[i]);
  ApplyParameterScale(work->evalParams.data(), n);
  e.objective(work->evalParams.data());
}

// Row j starts at j * (points + 1): with 100 points, j = 2 and i = 5 give index 207.
float& Derivative(int s, int j, int i) {
  return work->derivatives[s][static_cast<size_t>(j) * (work->scans.Points(s) + 1) + i];
}

// Solves covar * x = b; the engine takes whatever the solve returns (zero rows give 0).
void Solve(double** m, const double* b, int n, double* x) {
  dCholSolveReduced(m, b, n, x, work->cholDiag.data());
}

}  // namespace

bool MLArraysAllocated() { return work != nullptr; }

void FreeMLArrays() {
  if (!work) return;
  delete work;
  work = nullptr;
  // These pointers refer to vectors inside the deleted set. A null pMLScale also turns
  // ApplyParameterScale into a no-op.
  MarquardtRun().pMLDerivFactor = MarquardtRun().pMLDerivDelta = pMLScale = nullptr;
}

bool AllocMLArrays(const ScanSetView& scans, int n) {
  FreeMLArrays();
  try {
    // Throwing here sends an exceeded limit down the same path as a real allocation failure.
    if (WorkBytes(scans, n) > nMLArrayByteLimit) throw std::bad_alloc();
    auto w = std::make_unique<Work>();
    w->n = n;
    w->scans = scans;
    w->alpha.Resize(n);
    w->covar.Resize(n);
    for (auto* v : {&w->beta, &w->trialBeta, &w->delta, &w->trial, &w->derivParams, &w->derivValue,
                    &w->cholDiag, &w->unit, &w->column})
      v->assign(n + 1, 0.0);
    for (auto* v : {&w->evalParams, &w->scale, &w->derivFactor, &w->derivDelta}) v->assign(n + 1, 0.0f);
    w->derivatives.resize(scans.Count() + 1);
    w->reference.resize(scans.Count() + 1);
    for (int s = 1; s <= scans.Count(); ++s) {
      w->derivatives[s].assign(static_cast<size_t>(n + 1) * (scans.Points(s) + 1), 0.0f);
      w->reference[s].assign(scans.Points(s) + 1, 0.0f);
    }
    // The set becomes global only once complete; if an allocation above throws, the unique_ptr
    // frees the partial set and work stays null.
    work = w.release();
  } catch (const std::bad_alloc&) {
    ErrorBox("could not allocate arrays in Marquard Levenberg routine, increase memory", 0);
    return false;
  }
  for (int i = 1; i <= n; ++i) {
    work->derivFactor[i] = static_cast<float>(xMLDefaultDerivFactor);
    work->derivDelta[i] = static_cast<float>(xMLDefaultDerivDelta);
  }
  MarquardtRun().pMLDerivFactor = work->derivFactor.data();
  MarquardtRun().pMLDerivDelta = work->derivDelta.data();
  pMLScale = work->scale.data();
  return true;
}

void ApplyParameterScale(float* p, int n) {
  if (!pMLScale) return;
  for (int i = 1; i <= n; ++i)
    if (pMLScale[i] != 0) p[i] *= pMLScale[i];
}

double** MLCovariance() { return work ? work->covar.rows() : nullptr; }

// Forms alpha = J^T J and beta = J^T (data - fit) from forward differences. On an abort it returns
// with alpha, beta and chi2 incomplete, so callers must test bAbortFit before using them.
void MLCurvature(MLEngine& e, double* a, int n, double** alpha, double* beta, double& chi2) {
  Log(e, "\nEntering Contimlcof");
  for (int j = 1; j <= n; ++j) {
    for (int k = 1; k <= j; ++k) alpha[j][k] = 0;
    beta[j] = 0;
  }
  chi2 = 0;
  Evaluate(e, a, n);
  if (FitRun().bAbortFit) return;
  Log(e, "\nContimlcof simulated and ref is set");
  MarquardtRun().xMLPointCount = 0;
  ForEachFitPoint([](int s, int i) {
    // The curves must be copied now, because the derivative evaluations below overwrite ppScanFit.
    work->reference[s][i] = ppScanFit[s][i];
    MarquardtRun().xMLPointCount += 1;
  });
  for (int j = 1; j <= n; ++j) {
    const double product = static_cast<double>(work->derivFactor[j]) * a[j];
    // This is the shifted parameter value, not the step. With the default settings a = 1 gives
    // 1.0005, a step of 0.0005, and a = 0 gives 0.001.
    work->derivValue[j] = product != 0 ? product : static_cast<double>(work->derivDelta[j]);
  }
  for (int j = 1; j <= n; ++j) {
    // Resets the whole vector so that the previous parameter's shift does not carry over.
    for (int i = 1; i <= n; ++i) work->derivParams[i] = a[i];
    work->derivParams[j] = work->derivValue[j];
    const double dx = work->derivValue[j] - a[j];
    if (dx != 0) {
      Evaluate(e, work->derivParams.data(), n);
      if (FitRun().bAbortFit) return;
      ForEachFitPoint([&](int s, int i) {
        Derivative(s, j, i) = static_cast<float>((ppScanFit[s][i] - work->reference[s][i]) / dx);
      });
    } else {
      if (SerialFitRun().bSerialFitRunning)
        SerialFitRun().nSerialFitError = 9;
      else
        ErrorBox("zero differential in mlcof", 0);
      ForEachFitPoint([&](int s, int i) { Derivative(s, j, i) = 0; });
    }
  }
  Log(e, ", partial derivative done");
  ForEachFitPoint([&](int s, int i) {
    const double d = static_cast<double>(work->scans.Signal(s)[i]) - work->reference[s][i];
    for (int j = 1; j <= n; ++j) {
      const double w = Derivative(s, j, i);
      // A zero derivative adds nothing to this row of alpha or to beta[j], so the inner loop can
      // be skipped.
      if (w == 0) continue;
      for (int k = 1; k <= j; ++k) alpha[j][k] += w * Derivative(s, k, i);
      beta[j] += d * w;
    }
    chi2 += d * d;
  });
  Log(e, ", sosq done");
  // The sums above fill just the lower triangle; the solver and the covariance code get the full
  // symmetric matrix.
  for (int j = 2; j <= n; ++j)
    for (int k = 1; k < j; ++k) alpha[k][j] = alpha[j][k];
  MarquardtRun().xMLTestRmsd =
      MarquardtRun().xMLPointCount > 0 ? std::sqrt(chi2 / MarquardtRun().xMLPointCount) : 0;
  Log(e, " --> Contimlcof done.");
}

void MLStep(MLEngine& e, double* a, int n, double& chi2, double& lambda) {
  WriteDebugLog(e.continuous ? "\nEntering Contimlmin" : "\nEnter mlmin");
  FitRun().nFitEvalCount = 0;
  double** alpha = work->alpha.rows();
  double** covar = work->covar.rows();
  // The start call does not return after the first curvature: it goes on to try a step with lambda
  // = 0.01, so it normally costs two curvature evaluations.
  if (lambda < 0) {
    e.fitted = n;
    lambda = 0.01;
    MLCurvature(e, a, n, alpha, work->beta.data(), chi2);
    if (FitRun().bAbortFit) {
      Log(e, " --> JUMPOUT");
      return;
    }
    e.previousChi2 = chi2;
    for (int j = 1; j <= n; ++j) work->trial[j] = a[j];
  }
  if (lambda == 0) e.fitted = n;
  for (int j = 1; j <= n; ++j) {
    for (int k = 1; k <= n; ++k) covar[j][k] = alpha[j][k];
    // Raising the diagonal shortens the step: an element of 4 becomes 4.04 at lambda = 0.01 and 8
    // at lambda = 1.
    covar[j][j] = alpha[j][j] * (1 + lambda);
  }
  if (lambda == 0) {
    // The covariance in physical units: alpha and beta unscaled, then alpha inverted column by column.
    const float* scale = work->scale.data();
    // A derivative by a scaled parameter is the physical one times its scale, so each element is
    // divided by both scales: 30 with scales 2 and 5 becomes 3. This changes alpha and beta in
    // place, so another step needs a new start call.
    for (int j = 1; j <= n; ++j) {
      if (scale[j] != 0) work->beta[j] /= scale[j];
      for (int k = 1; k <= n; ++k) {
        if (scale[j] != 0) alpha[j][k] /= scale[j];
        if (scale[k] != 0) alpha[j][k] /= scale[k];
      }
    }
    for (int c = 1; c <= n; ++c) {
      for (int j = 1; j <= n; ++j) work->unit[j] = j == c ? 1 : 0;
      Solve(alpha, work->unit.data(), n, work->column.data());
      for (int j = 1; j <= n; ++j) covar[j][c] = work->column[j];
    }
    Log(e, " --> *alamda=0 out");
    return;
  }
  double* delta = work->delta.data();
  Solve(covar, work->beta.data(), n, delta);
  // Assumes a small step until one parameter changes by more than the limit. A parameter at 0 is
  // judged by its absolute change.
  MarquardtRun().bMLStepTooSmall = 1;
  for (int j = 1; j <= n && MarquardtRun().bMLStepTooSmall; ++j) {
    const double relative = a[j] != 0 ? std::fabs(delta[j] / a[j]) : std::fabs(delta[j]);
    if (relative > xMLMinRelStep) MarquardtRun().bMLStepTooSmall = 0;
  }
  if (MarquardtRun().bMLStepTooSmall) {
    Log(e, " --> *alambda=0 out or bpdaTooSmall");
    return;
  }
  double* trial = work->trial.data();
  for (int j = 1; j <= n; ++j) {
    trial[j] = a[j] + delta[j];
    // Limits the size of a trial but keeps its sign: from a = 1, a trial of 15 becomes 10 and one
    // of -15 becomes -10. A parameter at 0 has no such limit.
    if (a[j] != 0 && std::fabs(trial[j] / a[j]) > xMLMaxGrowth)
      trial[j] = (trial[j] > 0) == (a[j] > 0) ? xMLMaxGrowth * a[j] : -xMLMaxGrowth * a[j];
  }
  // The trial's curvature goes into covar and trialBeta, so alpha and beta still describe the
  // accepted point if the trial is rejected.
  MLCurvature(e, trial, n, covar, work->trialBeta.data(), chi2);
  if (FitRun().bAbortFit) {
    Log(e, " --> JUMPOUT");
    return;
  }
  // The comparison is strict, so an equal chi2 is rejected, as is NaN, which compares false.
  if (chi2 < e.previousChi2) {
    lambda *= 0.1;
    e.previousChi2 = chi2;
    for (int j = 1; j <= n; ++j) {
      for (int k = 1; k <= n; ++k) alpha[j][k] = covar[j][k];
      work->beta[j] = work->trialBeta[j];
      a[j] = trial[j];
    }
  } else {
    lambda *= 10;
    // Restoring chi2 lets the driver see a rejected step as no change.
    chi2 = e.previousChi2;
  }
  Log(e, " --> Contimlmin done.");
}

MLEnd RunMLSearch(MLEngine& e, float* p, int n, const std::function<void(int n)>& fillSteps,
                  const std::function<void()>& progress, int maxIterations) {
  if (!AllocMLArrays(e.scans, n)) return MLEnd::NoMemory;
  if (fillSteps) fillSteps(n);
  std::vector<double> a(n + 1, 0.0);
  for (int i = 1; i <= n; ++i) {
    // The scale must be taken from p before physical() overwrites it. A start value of -3 gives
    // scale -3 and a = 1, so a stays positive at the start for either sign.
    work->scale[i] = p[i];
    a[i] = p[i] != 0 ? 1.0 : 0.0;
  }
  auto physical = [&] {
    for (int i = 1; i <= n; ++i) p[i] = static_cast<float>(a[i]);
    ApplyParameterScale(p, n);
  };
  FitRun().nFitStepCount = 0;
  MarquardtRun().xMLChiSquare = 0;
  MarquardtRun().xMLLambda = -1;
  MLStep(e, a.data(), n, MarquardtRun().xMLChiSquare, MarquardtRun().xMLLambda);
  if (progress) progress();
  bool firstMark = false, stop = false;
  while (!FitRun().bAbortFit && !stop && FitRun().nFitStepCount < maxIterations) {
    FitRun().nFitStepCount += 1;
    const double oldChi2 = MarquardtRun().xMLChiSquare;
    MLStep(e, a.data(), n, MarquardtRun().xMLChiSquare, MarquardtRun().xMLLambda);
    if (MarquardtRun().bMLStepTooSmall) firstMark = true;
    if (FitRun().bAbortFit) break;
    // A rejected step leaves chi2 equal to oldChi2 and fails this test, so just accepted steps
    // count here. A fall from 2 to 1.9999999 is a relative change of 5e-8 and counts as
    // converging.
    if (MarquardtRun().xMLChiSquare < oldChi2 &&
        (std::fabs(oldChi2 - MarquardtRun().xMLChiSquare) / oldChi2 < xMLRelChiTol ||
         MarquardtRun().xMLChiSquare < xMLChiFloor)) {
      if (firstMark)
        stop = true;
      else
        firstMark = true;
      if (progress) progress();
    }
  }
  // An interrupted search skips the covariance call but still returns the last accepted
  // parameters, since a trial reaches a only on acceptance.
  if (FitRun().bAbortFit) {
    physical();
    return MLEnd::Interrupted;
  }
  MarquardtRun().xMLLambda = 0;
  MLStep(e, a.data(), n, MarquardtRun().xMLChiSquare, MarquardtRun().xMLLambda);
  physical();
  return MLEnd::Converged;
}

std::string FormatParameterTable(const float* p, double** covariance, int n, double chiSquare,
                                 double points) {
  // With chi2 = 20, 104 points and 4 parameters the variance is 0.2, so a diagonal element of 0.05
  // gives an error of sqrt(0.01) = 0.1. Requiring points > n also keeps the divisor positive.
  const bool scaled = points > n;
  const double variance = scaled ? chiSquare / (points - n) : 1.0;
  std::string text = scaled
                         ? StringPrintf(
                               "# value (1-sigma error) - covariance row; (J^T J)^-1 scaled by the residual "
                               "variance chi^2/(N-n) = %e (chi^2 = %e, N = %.0f points, n = %d parameters)\n",
                               variance, chiSquare, points, n)
                         : StringPrintf(
                               "# value (error) - covariance row; (J^T J)^-1 unscaled: no degree of freedom "
                               "left for the residual variance (N = %.0f points, n = %d parameters)\n",
                               points, n);
  for (int i = 1; i <= n; ++i) {
    text += StringPrintf("%d: %e\t(%e)\t - ", i, static_cast<double>(p[i]),
                         std::sqrt(variance * covariance[i][i]));
    for (int k = 1; k <= n; ++k) text += StringPrintf("%e\t", variance * covariance[i][k]);
    text += "\n";
  }
  return text;
}

std::string ParameterTablePath() {
  const std::string& folder = szProgramFolder.empty() ? szTempFolder : szProgramFolder;
  return folder.empty() ? std::string() : folder + "/mlcovariance.txt";
}

bool WriteParameterTable(const float* p, double** covariance, int n) {
  const std::string path = ParameterTablePath();
  if (path.empty() || !covariance) return false;
  platform::ReplacingFile out(path);
  if (!out) return false;
  const std::string text =
      FormatParameterTable(p, covariance, n, MarquardtRun().xMLChiSquare, MarquardtRun().xMLPointCount);
  // Leaves before Commit on a short write, so an incomplete table does not replace the existing
  // one.
  if (std::fwrite(text.data(), 1, text.size(), out.get()) != text.size()) return false;
  return out.Commit();
}

bool WriteParameterTableOrReport(const float* p, double** covariance, int n) {
  if (WriteParameterTable(p, covariance, n)) return true;
  if (!SerialFitRun().bSerialFitRunning)
    ErrorBox(("could not write the parameter table " + ParameterTablePath()).c_str(), 0);
  return false;
}
