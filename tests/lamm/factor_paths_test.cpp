// The static-grid engine's factorisation of a step matrix on each of its paths: row by row, four
// rows at a time in separate passes (AVX), four rows at a time in one pass alongside the minors'
// chain (AVX) and eight rows at a time alongside the chain (AVX-512).  Every path gives the row
// loop's bits, writes nothing beyond the rows it defines, and reports a singular matrix the same
// way; the one pass gives the separate passes' wide layout to the bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "lamm/claverie_rows.h"
#include "lamm/lamm_ideal.h"
#include "platform/core/interrupt.h"
#include "tests/lamm/lamm_fixture.h"
#include "tests/testkit/scripted_dialog_host.h"

namespace {

enum class FactorPath { kRowByRow, kFourRows, kFourRowsOnePass, kEightRows };

bool ProcessorHasAvx512() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
#else
  return false;
#endif
}

// Forces one path for its lifetime (the switches restored after).
class ForcedFactorPath {
 public:
  explicit ForcedFactorPath(FactorPath path)
      : wide_(SetClaverieWideRows(path != FactorPath::kRowByRow)),
        avx512_(SetClaverieFactorAvx512(path == FactorPath::kEightRows)),
        onePass_(SetClaverieFactorOnePass(path == FactorPath::kFourRowsOnePass)),
        minors_(SetClaverieDeterminantPivots(true)) {}
  ~ForcedFactorPath() {
    SetClaverieDeterminantPivots(minors_);
    SetClaverieFactorOnePass(onePass_);
    SetClaverieFactorAvx512(avx512_);
    SetClaverieWideRows(wide_);
  }

 private:
  bool wide_, avx512_, onePass_, minors_;
};

// An engine with a grid of size N whose factor arrays exist, ready for tridagClaverie.
void FactorEngine(CLammIdeal& L, int N) {
  L.CLxMeniscus = 6;
  L.CLxBottom = 7;
  L.CLbClaverie = true;
  ASSERT_TRUE(L.SetGridSize(N));
  L.CLnLowActive = 1;
}

// The arrays of a factorisation, each with the rows it defines for a system of n rows.
struct DefinedRows {
  double* a;
  int from, to;
  const char* name;
};
std::vector<DefinedRows> FactorArrays(const CLammIdeal::StaticFactorSlot& f, int n) {
  return {{f.inv, 1, n, "inv"},         {f.subInv, 2, n, "subInv"},   {f.gam, 2, n, "gam"},
          {f.fwd2, 3, n, "fwd2"},       {f.fwd3, 4, n, "fwd3"},       {f.fwd4, 5, n, "fwd4"},
          {f.back2, 1, n - 2, "back2"}, {f.back3, 1, n - 3, "back3"}, {f.back4, 1, n - 4, "back4"}};
}

class FactorPaths : public testing::TestWithParam<FactorPath> {
 protected:
  void SetUp() override {
    if (GetParam() == FactorPath::kEightRows && !ProcessorHasAvx512())
      GTEST_SKIP() << "the processor has no AVX-512";
  }
};

// Random diagonally dominant systems of sizes around the blocks of eight and sixteen rows, in a
// grid larger than the system (rows n+1..N must stay as they were) and with minors far from 1
// (the chain rescales them): every factor over its rows, their layout for the blocks of 32 rows
// and the solution for windows starting at row 1 and higher up are the row-by-row path's bits; the arrays' rows the factorisation does not
// define keep what they held.  The solution of the row-by-row path solves the system (an
// independent check of the reference).
TEST_P(FactorPaths, FactorsAndSolutionsAreTheRowByRowBits) {
  std::mt19937 rng(73);
  std::uniform_real_distribution<double> u(-1, 1);
  constexpr double kSentinel = -12345.678;
  for (double scale : {1.0, 1e-40, 1e+45, 0.02, 40.0}) {
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 18, 25, 26, 33, 34, 41, 65, 100, 318, 1001}) {
      const int N = n + 11;
      std::vector<double> sub(N + 1), diag(N + 1), super(N + 1), rhs(N + 1);
      for (int i = 1; i <= N; ++i) {
        sub[i] = scale * u(rng);
        super[i] = scale * u(rng);
        diag[i] = scale * (2.5 + u(rng));
        rhs[i] = u(rng);
      }
      for (int lo : {1, 5, 12}) {
        if (lo > n) continue;
        SCOPED_TRACE(testing::Message() << "n " << n << ", scale " << scale << ", window from " << lo);
        std::vector<std::vector<double>> factors[2];
        std::vector<double> x[2], layout32[2];
        int blocks32[2] = {-1, -1};
        for (int pass = 0; pass < 2; ++pass) {
          const ForcedFactorPath path(pass == 0 ? FactorPath::kRowByRow : GetParam());
          CLammIdeal L;
          FactorEngine(L, N);
          // A first factorisation lays out the slot; its arrays are then marked.
          x[pass].assign(N + 1, kSentinel);
          L.tridagClaverie(sub.data(), diag.data(), super.data(), rhs.data(), x[pass].data(), n);
          const std::vector<DefinedRows> arrays = FactorArrays(L.CLStaticFactors[L.CLnStaticFactorSlot], n);
          for (const DefinedRows& r : arrays) std::fill(r.a, r.a + N + 1, kSentinel);
          std::fill(x[pass].begin(), x[pass].end(), kSentinel);
          L.CLnLowActive = lo;
          L.tridagClaverie(sub.data(), diag.data(), super.data(), rhs.data(), x[pass].data(), n);
          ASSERT_EQ(L.CLnSingular, 0);
          ASSERT_EQ(L.CLStaticFactors[L.CLnStaticFactorSlot].inv, arrays[0].a);  // the same slot
          for (const DefinedRows& r : arrays) {
            factors[pass].emplace_back(r.a, r.a + N + 1);
            // Beyond n, nothing is written on any path.
            for (int i = n + 1; i <= N; ++i) ASSERT_EQ(r.a[i], kSentinel) << r.name << " row " << i;
          }
          const CLammIdeal::StaticFactorSlot& slot = L.CLStaticFactors[L.CLnStaticFactorSlot];
          blocks32[pass] = slot.wide32Halves;
          const int blocks = (slot.wide32Halves + 1) / 2;
          layout32[pass].assign(slot.wide32Fwd, slot.wide32Fwd + blocks * claverie_rows::kWide32ForwardBlock);
          layout32[pass].insert(layout32[pass].end(), slot.wide32Back,
                                slot.wide32Back + blocks * claverie_rows::kWide32BackBlock);
        }
        // The halves of blocks of 32 rows that end before row n, laid out alike on every path.
        ASSERT_EQ(blocks32[0], n >= 17 ? (n - 1) / 16 : 0);
        ASSERT_EQ(blocks32[1], blocks32[0]);
        ASSERT_EQ(layout32[0].size(), layout32[1].size());
        ASSERT_EQ(std::memcmp(layout32[0].data(), layout32[1].data(), layout32[0].size() * sizeof(double)), 0);
        const std::vector<DefinedRows> rows = FactorArrays(CLammIdeal::StaticFactorSlot{}, n);
        for (std::size_t k = 0; k < rows.size(); ++k) {
          if (rows[k].to < rows[k].from) continue;  // a small system defines no such factor
          const std::size_t count = static_cast<std::size_t>(rows[k].to - rows[k].from + 1);
          ASSERT_EQ(std::memcmp(factors[0][k].data() + rows[k].from, factors[1][k].data() + rows[k].from,
                                count * sizeof(double)),
                    0)
              << rows[k].name;
        }
        ASSERT_EQ(std::memcmp(x[0].data() + 1, x[1].data() + 1, n * sizeof(double)), 0);
        for (int i = n + 1; i <= N; ++i) ASSERT_EQ(x[1][i], kSentinel) << "solution row " << i;
        if (lo == 1) {
          for (int i = 1; i <= n; ++i) {
            double v = diag[i] * x[0][i];
            if (i > 1) v += sub[i] * x[0][i - 1];
            if (i < n) v += super[i] * x[0][i + 1];
            ASSERT_NEAR(v, rhs[i], 1e-11) << "row " << i;
          }
        }
      }
    }
  }
}

// The right-hand side of a step, the right matrix times the last profile, is each row's three
// products summed in the row loop's order (two at the ends), for windows from row 1 and higher up
// (rows below the window 0, the window's first row with its three terms) and sizes around the
// blocks of four and eight rows; nothing is written past row n.
TEST_P(FactorPaths, RightHandSidesAreTheRowLoopsSums) {
  std::mt19937 rng(79);
  std::uniform_real_distribution<double> u(-1, 1);
  const ForcedFactorPath path(GetParam());
  for (int n : {1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 17, 18, 25, 26, 40, 318}) {
    const int N = n + 9;
    CLammIdeal L;
    FactorEngine(L, N);
    std::vector<double> bSub(N + 2), bDiag(N + 2), bSuper(N + 2), old(N + 2);
    for (int i = 0; i <= N + 1; ++i) {
      bSub[i] = u(rng);
      bDiag[i] = u(rng);
      bSuper[i] = u(rng);
      old[i] = u(rng);
    }
    for (int lo : {1, 2, 4, 5, 12}) {
      if (lo > n) continue;
      SCOPED_TRACE(testing::Message() << "n " << n << ", window from " << lo);
      L.CLnLowActive = lo;
      std::vector<double> result(N + 1, 7.0);
      L.ClaverieRightHandSide(bSub.data(), bDiag.data(), bSuper.data(), old.data(), result.data(), n);
      const int first = lo >= 4 ? lo - 1 : 1;
      for (int i = 1; i <= N; ++i) {
        double expected = 7.0;  // past n: untouched
        if (i < first) {
          expected = 0.0;
        } else if (i <= n) {
          if (n == 1) {
            expected = bDiag[1] * old[1];
          } else if (i == 1) {
            expected = bDiag[1] * old[1] + bSuper[1] * old[2];
          } else if (i == n) {
            expected = bDiag[n] * old[n] + bSub[n] * old[n - 1];
          } else {
            expected = bDiag[i] * old[i];
            expected += bSub[i] * old[i - 1];
            expected += bSuper[i] * old[i + 1];
          }
        }
        ASSERT_EQ(std::memcmp(&result[i], &expected, sizeof(double)), 0)
            << "row " << i << ": " << result[i] << " against " << expected;
      }
    }
  }
}

// A row of zeros (a minor and a pivot that vanish exactly), a value that is not a number or an
// infinite one, in rows at the ends of the blocks of eight and sixteen and at the last row, ends the
// factorisation as singular with its message on every path.
TEST_P(FactorPaths, SingularMatricesFailWithTheirMessage) {
  testkit::ScriptedDialogHost host;
  const ForcedFactorPath path(GetParam());
  const int n = 27;
  const double kinds[] = {0.0, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()};
  for (int row : {1, 2, 3, 9, 10, 17, 18, 26, 27}) {
    for (double value : kinds) {
      SCOPED_TRACE(testing::Message() << "row " << row << ", value " << value);
      CLammIdeal L;
      FactorEngine(L, n);
      std::vector<double> sub(n + 1, 1.0), diag(n + 1, 3.0), super(n + 1, 1.0), rhs(n + 1, 1.0),
          x(n + 1, 0.0);
      diag[row] = value;
      if (value == 0.0) sub[row] = 0.0;
      host.clear();
      L.tridagClaverie(sub.data(), diag.data(), super.data(), rhs.data(), x.data(), n);
      EXPECT_EQ(L.CLnSingular, 1);
      EXPECT_EQ(L.CLStaticFactors[L.CLnStaticFactorSlot].dt, 0);
      EXPECT_EQ(host.countContaining(row == 1 ? "Error 1 in tridag" : "Error 2 in tridag"), 1);
    }
  }
}

// Whole static-grid solutions (the start options, 4 S at 50000 rpm, with the window at the
// meniscus and without) give the row-by-row path's scans to the bit, with the same steps and
// factorisations.
TEST_P(FactorPaths, SolutionsAreTheRowByRowBits) {
  bStopRequest = 0;
  for (bool truncate : {true, false}) {
    SCOPED_TRACE(testing::Message() << (truncate ? "window" : "whole grid"));
    std::vector<std::vector<float>> rows[2];
    int steps[2] = {0, 0}, factorisations[2] = {0, 0};
    for (int pass = 0; pass < 2; ++pass) {
      const ForcedFactorPath path(pass == 0 ? FactorPath::kRowByRow : GetParam());
      lammtest::Scans scans({600, 1800, 3600, 7200}, 50000, 0, 300, 6.0, 7.2);
      lammtest::Options o;
      o.CLbAutoAlgorithm = false;
      o.CLbMovingHat = false;
      o.CLbClaverie = true;
      o.CLbTruncateGrid = truncate;
      CLammIdeal L;
      lammtest::Load(L, scans, 4, 6e-7, 6.0, 7.2, 1.0, o);
      ASSERT_EQ(L.Solve(), 0);
      rows[pass] = scans.rows;
      steps[pass] = L.CLnSteps;
      factorisations[pass] = L.CLnFactorisations;
    }
    EXPECT_EQ(steps[0], steps[1]);
    EXPECT_EQ(factorisations[0], factorisations[1]);
    EXPECT_GT(factorisations[1], 5);
    for (std::size_t j = 1; j < rows[0].size(); ++j)
      ASSERT_EQ(std::memcmp(rows[0][j].data(), rows[1][j].data(), rows[0][j].size() * sizeof(float)), 0)
          << "scan " << j;
    EXPECT_GT(*std::max_element(rows[1][1].begin(), rows[1][1].end()), 0.5f);
  }
}

// One factorisation on a path from arrays that were marked beforehand: every factor array over the
// whole grid, the layouts of the blocks of 32 rows a system of n rows can lay out and the one
// after, the solution, the count of halves laid out and the verdict.
struct Factorisation {
  std::vector<std::vector<double>> arrays;
  std::vector<double> wideFwd, wideBack, x;
  int halves = 0, singular = 0, messages = 0;
};

Factorisation FactoriseOn(FactorPath path, const std::vector<double>& sub, const std::vector<double>& diag,
                          const std::vector<double>& super, const std::vector<double>& rhs, int N, int n,
                          int lo, testkit::ScriptedDialogHost& host) {
  constexpr double kSentinel = -12345.678;
  const ForcedFactorPath forced(path);
  CLammIdeal L;
  FactorEngine(L, N);
  Factorisation out;
  // A first call lays out the slot (its pivots sound: the diagonal alone); then every array is
  // marked.
  {
    const std::vector<double> one(N + 1, 1.0), zero(N + 1, 0.0);
    out.x.assign(N + 1, 0.0);
    L.tridagClaverie(zero.data(), one.data(), zero.data(), one.data(), out.x.data(), n);
  }
  CLammIdeal::StaticFactorSlot& f = L.CLStaticFactors[L.CLnStaticFactorSlot];
  double* arrays[] = {f.inv, f.subInv, f.gam, f.fwd2, f.fwd3, f.fwd4, f.back2, f.back3, f.back4};
  const int blocks = n >= 1 ? (n - 1) / 32 + 1 : 1;
  for (double* a : arrays) std::fill(a, a + N + 1, kSentinel);
  std::fill(f.wide32Fwd, f.wide32Fwd + blocks * claverie_rows::kWide32ForwardBlock, kSentinel);
  std::fill(f.wide32Back, f.wide32Back + blocks * claverie_rows::kWide32BackBlock, kSentinel);
  std::fill(out.x.begin(), out.x.end(), kSentinel);
  L.CLnLowActive = lo;
  host.clear();
  L.tridagClaverie(sub.data(), diag.data(), super.data(), rhs.data(), out.x.data(), n);
  for (double* a : arrays) out.arrays.emplace_back(a, a + N + 1);
  out.wideFwd.assign(f.wide32Fwd, f.wide32Fwd + blocks * claverie_rows::kWide32ForwardBlock);
  out.wideBack.assign(f.wide32Back, f.wide32Back + blocks * claverie_rows::kWide32BackBlock);
  out.halves = f.wide32Halves;
  out.singular = L.CLnSingular;
  out.messages = host.countContaining("Error 2 in tridag");
  return out;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The one pass against the separate passes over the rows, for systems around the blocks of four
// and sixteen rows, windows from row 1 and higher up, and matrices whose minors the chain rescales
// (scales far from 1), whose pivots vary widely (no diagonal dominance), and that are close to
// singular (the second difference with its lowest eigenvalue taken off the diagonal): every factor
// array over the whole grid (the rows a factorisation does not define included), the wide layouts
// and their count, and the solution are the same bits.  A system of n rows lays out the halves
// (16 rows) of blocks of 32 that end before row n.
TEST(FactorOnePass, GivesTheSeparatePassesBitsAndWideLayout) {
  testkit::ScriptedDialogHost host;
  std::mt19937 rng(97);
  std::uniform_real_distribution<double> u(-1, 1);
  enum Kind { kDominant, kUndominated, kNearSingular };
  for (Kind kind : {kDominant, kUndominated, kNearSingular}) {
    for (double scale : {1.0, 1e-40, 1e+45, 0.02, 40.0}) {
      for (int n : {2,  3,  4,  5,  6,  7,  8,  9,  15, 16, 17, 18, 19,  20,  21,  31,  32,  33,
                    34, 35, 36, 37, 47, 48, 49, 50, 51, 64, 65, 66, 100, 257, 318, 319, 1001}) {
        const int N = n + 13;
        std::vector<double> sub(N + 1), diag(N + 1), super(N + 1), rhs(N + 1);
        const double nearSingular = 2 * std::cos(3.14159265358979323846 / (n + 1));
        for (int i = 1; i <= N; ++i) {
          switch (kind) {
            case kDominant:
              sub[i] = scale * u(rng);
              super[i] = scale * u(rng);
              diag[i] = scale * (2.5 + u(rng));
              break;
            case kUndominated:
              sub[i] = scale * u(rng);
              super[i] = scale * u(rng);
              diag[i] = scale * 0.3 * u(rng);
              break;
            case kNearSingular:
              sub[i] = super[i] = -scale;
              diag[i] = scale * nearSingular;
              break;
          }
          rhs[i] = u(rng);
        }
        for (int lo : {1, 4, 5, 12, 17, 20, 33}) {
          if (lo > n) continue;
          SCOPED_TRACE(testing::Message()
                       << "kind " << kind << ", n " << n << ", scale " << scale << ", window from " << lo);
          const Factorisation separate =
              FactoriseOn(FactorPath::kFourRows, sub, diag, super, rhs, N, n, lo, host);
          const Factorisation one =
              FactoriseOn(FactorPath::kFourRowsOnePass, sub, diag, super, rhs, N, n, lo, host);
          ASSERT_EQ(separate.singular, one.singular);
          ASSERT_EQ(separate.messages, one.messages);
          if (kind == kDominant) {
            ASSERT_EQ(one.singular, 0);
          }
          if (one.singular) continue;
          for (std::size_t k = 0; k < one.arrays.size(); ++k)
            ASSERT_TRUE(SameBits(separate.arrays[k], one.arrays[k])) << "factor array " << k;
          ASSERT_EQ(separate.halves, one.halves);
          ASSERT_EQ(one.halves, n >= 17 ? (n - 1) / 16 : 0);
          ASSERT_TRUE(SameBits(separate.wideFwd, one.wideFwd));
          ASSERT_TRUE(SameBits(separate.wideBack, one.wideBack));
          ASSERT_TRUE(SameBits(separate.x, one.x));
        }
      }
    }
  }
}

// A minor or pivot that is zero, not a number or infinite (a minor below the normal range: its
// reciprocal pivot overflows), or a pivot near overflow that is still sound, in every row of
// systems that do and do not fill their last block of sixteen rows: the one pass reports it as the
// separate passes do (verdict and one message), and a sound one has their bits.  Row 1 goes to its
// own test before either pass.
TEST(FactorOnePass, SingularMatricesGiveTheSeparatePassesVerdict) {
  testkit::ScriptedDialogHost host;
  const double kinds[] = {0.0, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(), 1e-300, 1e-310};
  for (int n : {5, 16, 17, 33, 42, 49}) {
    const int N = n + 5;
    for (int row = 2; row <= n; ++row) {
      for (double value : kinds) {
        SCOPED_TRACE(testing::Message() << "n " << n << ", row " << row << ", value " << value);
        std::vector<double> sub(N + 1, 1.0), diag(N + 1, 3.0), super(N + 1, 1.0), rhs(N + 1, 1.0);
        diag[row] = value;
        if (value == 0.0) sub[row] = 0.0;
        // Tiny values: with the row's couplings tiny as well, its minor is the value times the
        // minor before (kept near 1); 1e-300 leaves a sound pivot near overflow, 1e-310 an
        // infinite one.
        if (value > 0 && value < 1) sub[row] = super[row - 1] = value;
        const Factorisation separate =
            FactoriseOn(FactorPath::kFourRows, sub, diag, super, rhs, N, n, 1, host);
        const Factorisation one =
            FactoriseOn(FactorPath::kFourRowsOnePass, sub, diag, super, rhs, N, n, 1, host);
        ASSERT_EQ(separate.singular, one.singular);
        ASSERT_EQ(separate.messages, one.messages);
        if (value == 0.0 || std::isnan(value) || value == 1e-310) {
          ASSERT_EQ(one.singular, 1);
        }
        if (value == 1e-300) {
          ASSERT_EQ(one.singular, 0);
        }
        ASSERT_EQ(one.messages, one.singular);
        if (!one.singular) {
          for (std::size_t k = 0; k < one.arrays.size(); ++k)
            ASSERT_TRUE(SameBits(separate.arrays[k], one.arrays[k])) << "factor array " << k;
          ASSERT_TRUE(SameBits(separate.wideFwd, one.wideFwd));
          ASSERT_TRUE(SameBits(separate.wideBack, one.wideBack));
          ASSERT_TRUE(SameBits(separate.x, one.x));
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tridiagonal, FactorPaths,
                         testing::Values(FactorPath::kRowByRow, FactorPath::kFourRows,
                                         FactorPath::kFourRowsOnePass, FactorPath::kEightRows),
                         [](const testing::TestParamInfo<FactorPath>& info) {
                           switch (info.param) {
                             case FactorPath::kRowByRow:
                               return std::string("RowByRow");
                             case FactorPath::kFourRows:
                               return std::string("FourRowsAtATime");
                             case FactorPath::kFourRowsOnePass:
                               return std::string("FourRowsInOnePass");
                             default:
                               return std::string("EightRowsAtATime");
                           }
                         });

}  // namespace
