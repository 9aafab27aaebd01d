// The global solvers' band entries: their messages and error flag on a failed pivot, and the
// re-solve with kept factors.

#include "lammsystems/band_entries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "lamm/globals.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/globals.h"
#include "scandata/globals.h"
#include "tests/testkit/core.h"
#include "tests/testkit/scripted_dialog_host.h"

namespace {

// Work arrays for n points.
struct Arrays {
  // Saving comes first: the previous values must be held in keep before any of them is
  // overwritten, and the arrays of the earlier grid are released before nLammGrid changes to n. A
  // failed allocation is reported here, not in the test that uses the arrays.
  explicit Arrays(int n) {
    keep.keep(nLammGrid, Meniscus, Bottom, bMovingHatAlgorithm, bClaverieAlgorithm, LammRun().nLammError);
    FreeLammArrays();
    Meniscus = 6, Bottom = 7, bMovingHatAlgorithm = 0, bClaverieAlgorithm = 1;
    nLammGrid = n;
    EXPECT_TRUE(AllocLammArrays());
  }
  // The body runs before the member keep is destroyed, so the arrays are gone by the time the old
  // grid size and flags return.
  ~Arrays() { FreeLammArrays(); }
  testkit::GlobalsRestorer keep;
};

using Solve = std::function<void(const double*, const double*, const double*, const double*, double*, int)>;

}  // namespace

TEST(BandEntries, FailedPivotsShowTheirMessageAndSetTheFlag) {
  const int n = 10;
  Arrays arrays(n);
  testkit::ScriptedDialogHost host;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Entry {
    const char* name;
    Solve solve;
  };
  const std::vector<Entry> entries = {{"tridag", tridag},
                                      {"tridagConcDep", tridagConcDep},
                                      {"tridagReact", tridagReact},
                                      {"tridagVarCoef", [](auto a, auto b, auto c, auto r, auto x, int m) {
                                         tridagVarCoef(a, b, c, r, x, m);
                                       }}};
  struct Case {
    int row;
    double pivot;
    const char* message;
  };
  for (const Entry& e : entries) {
    for (const Case& c : {Case{1, 0.0, "Error 1 in tridag"}, Case{5, 0.0, "Error 2 in tridag"},
                          Case{5, nan, "Error 2 in tridag"}}) {
      // The arrays are 1-based, with slot 0 unused. The -5 in x is a marker that shows whether a
      // solver has written an element.
      std::vector<double> lower(n + 1, 1.0), diag(n + 1, 3.0), upper(n + 1, 1.0), rhs(n + 1, 1.0),
          x(n + 1, -5.0);
      // p follows the pivots of the elimination up to the row before the failing one. For row 5
      // they run 3, 2.6667, 2.625, 2.6190, so diag[5] becomes 1/2.6190 = 0.3818 and the
      // elimination cancels it to zero. For row 1 nothing precedes, and the diagonal is itself the
      // pivot.
      double p = diag[1];
      for (int i = 2; i < c.row; ++i) p = diag[i] - lower[i] * upper[i - 1] / p;
      diag[c.row] =
          c.row == 1 || std::isnan(c.pivot) ? c.pivot : c.pivot + lower[c.row] * upper[c.row - 1] / p;
      // The host and the flag are shared by all cases; without clearing, an earlier failure would
      // satisfy the checks below.
      host.clear();
      LammRun().nLammError = 0;
      e.solve(lower.data(), diag.data(), upper.data(), rhs.data(), x.data(), n);
      EXPECT_EQ(LammRun().nLammError, 1) << e.name << " " << c.row;
      EXPECT_EQ(host.countContaining(c.message), 1) << e.name << " " << c.row;
      EXPECT_EQ(host.asked().size(), 1u) << e.name;
      if (c.row == 1) {
        for (int i = 1; i <= n; ++i) EXPECT_EQ(x[i], -5.0) << e.name;  // untouched
      } else {
        // 1/3 is rhs[1]/diag[1]. Back substitution would have subtracted a multiple of x[2], so
        // this value also shows that it did not run.
        EXPECT_DOUBLE_EQ(x[1], 1.0 / 3.0) << e.name;  // the forward solution up to the failed row
      }
    }
  }
}

// Steps of unchanged length reuse the factors of the first: the same result, bit for bit, as a
// fresh factorisation; a good system leaves nLammError clear and asks nothing.
TEST(BandEntries, ReuseEqualsAFreshSolve) {
  const int n = 40;
  Arrays arrays(n);
  testkit::ScriptedDialogHost host;
  std::vector<double> lower(n + 1), diag(n + 1), upper(n + 1), rhs(n + 1), x(n + 1), again(n + 1),
      fresh(n + 1);
  // The off-diagonal magnitudes of a row add up to at most 1.095 (row 39) while the diagonal stays
  // above 1.17, so the matrix is diagonally dominant and no pivot vanishes. lower[1] and upper[n]
  // lie outside the matrix.
  for (int i = 1; i <= n; ++i) {
    lower[i] = i > 1 ? -0.4 - 0.01 * i : 0;
    upper[i] = i < n ? -0.5 + 0.005 * i : 0;
    diag[i] = 1.2 + 0.02 * std::sin(i);
    rhs[i] = std::cos(0.2 * i);
  }
  LammRun().nLammError = 0;
  tridagVarCoef(lower.data(), diag.data(), upper.data(), rhs.data(), x.data(), n);
  for (int i = 1; i <= n; ++i) rhs[i] = x[i];  // the next step's right-hand side
  // Neither diagonal nor upper band is passed: they enter through the factors the preceding
  // tridagVarCoef left, so that call must have had the same matrix and size.
  tridagReuse(lower.data(), rhs.data(), again.data(), n);
  tridagVarCoef(lower.data(), diag.data(), upper.data(), rhs.data(), fresh.data(), n);
  EXPECT_EQ(std::memcmp(again.data() + 1, fresh.data() + 1, n * sizeof(double)), 0);
  std::vector<double> product(n + 1);
  // Equal results could still both be wrong, so the solution is multiplied back by the matrix and
  // compared with the right-hand side.
  TridiagMatVec(lower.data(), diag.data(), upper.data(), fresh.data(), product.data(), n);
  for (int i = 1; i <= n; ++i) EXPECT_NEAR(product[i], rhs[i], 1e-13);
  EXPECT_EQ(LammRun().nLammError, 0);
  EXPECT_TRUE(host.asked().empty());
}
