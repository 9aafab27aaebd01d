// The texts exchanged with the outside hydrodynamics programs: the report made of a HYDROPRO result
// file, the diffusion coefficients read from BEST/BEMINE output (hostile and truncated texts
// included), their extrapolation to 1/N = 0 against an independent least-squares line, and the
// s-value by the Svedberg equation.

#include "numerics/hydrodynamics_programs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// ---- HYDROPRO report ---------------------------------------------------------------------------------

constexpr const char* kCompare =
    "\n\n(Compare experimental s-values at the same conditions, \ni.e. transform";

TEST(HydroProReport, ErrorLinesComeFirstAndTheResultLineFollows) {
  struct Case {
    const char* name;
    std::string result;
    std::string begins;  // the report's start, up to the advice to compare
  };
  const std::string longTail(2000, 'x');
  const std::vector<Case> cases = {
      {"no error lines", "HYDROPRO\nSedimentation coefficient:  4.512E-13 sec\nTranslational diffusion\n",
       "Sedimentation coefficient:  4.512E-13 sec"},
      {"two error lines, CR LF ends",
       "start\r\n*** too few minibeads\r\nrun on\r\n ***  SIGMIN too small\r\nSedimentation coefficient: "
       "3.0E-13 sec\r\n",
       "Error Messages:\n*** too few minibeads\n***  SIGMIN too small\n\n\nSedimentation coefficient: "
       "3.0E-13 sec"},
      {"four stars are one error", "**** stop\nSedimentation coefficient: 1\n",
       "Error Messages:\n**** stop\n\n\nSedimentation coefficient: 1"},
      {"error line at the very end", "Sedimentation coefficient: 2\n***",
       "Error Messages:\n***\n\n\nSedimentation coefficient: 2"},
      {"a line longer than 999 characters is cut", "***" + longTail + "\nSedimentation coefficient: 5\n",
       "Error Messages:\n***" + std::string(996, 'x') + "\n\n\nSedimentation coefficient: 5"},
      {"no result line", "*** aborted",
       "Error Messages:\n*** aborted\n\n\nno line \"Sedimentation coefficient:\""},
  };
  for (const Case& c : cases) {
    const std::string report = HydroProReportText(c.result);
    EXPECT_EQ(report.rfind(c.begins, 0), 0u) << c.name << "\n" << report;
    const std::size_t compare = report.find(kCompare);
    ASSERT_NE(compare, std::string::npos) << c.name;
    EXPECT_EQ(report.find("Error Messages:") != std::string::npos, c.result.find("***") != std::string::npos)
        << c.name;
    EXPECT_NE(report.find("Biophys. J. 78, 719-730 (2000)", compare), std::string::npos) << c.name;
  }
}

TEST(LineAt, StopsAtLineEndsLimitAndTheEndOfTheText) {
  EXPECT_EQ(LineAt("abc\ndef", 0), "abc");
  EXPECT_EQ(LineAt("abc\rdef", 1), "bc");
  EXPECT_EQ(LineAt("abc", 1), "bc");
  EXPECT_EQ(LineAt("abc", 3), "");
  EXPECT_EQ(LineAt("abc", 99), "");
  EXPECT_EQ(LineAt(std::string(1500, 'y'), 0).size(), 999u);
  EXPECT_EQ(LineAt("abcdef", 0, 4), "abcd");
}

// ---- BEST/BEMINE output ------------------------------------------------------------------------------

std::string Model(const std::string& triangles, const std::string& d) {
  return "  Number of Surface Patches   " + triangles + "\n  Rg = 17.1\n  DTT(EXACT) = " + d + " cm2/s\n";
}

TEST(BoundaryElementOutput, ModelsAreReadWithTheirOwnDValuesOnly) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<BoundaryElementModel> expected;
  };
  const std::vector<Case> cases = {
      {"one model", "BEST run\n" + Model("1200", "6.00E-07"), {{1200, 6.0e-7f}}},
      {"two models",
       Model("1200", "6.1E-07") + Model("2400", "6.05E-07"),
       {{1200, 6.1e-7f}, {2400, 6.05e-7f}}},
      {"marker at the very end is left out",
       Model("1200", "6.0E-07") + "Number of Surface Patches",
       {{1200, 6.0e-7f}}},
      {"marker with blanks only after it",
       Model("900", "5.0E-07") + "Number of Surface Patches   \n",
       {{900, 5.0e-7f}}},
      {"model without DTT before the next model is left out",
       "Number of Surface Patches 500\n(aborted)\n" + Model("1000", "6.2E-07"),
       {{1000, 6.2e-7f}}},
      {"DTT marker at the very end", "Number of Surface Patches 500\n DTT(EXACT) =", {}},
      {"triangles not a number", Model("many", "6.0E-07") + Model("800", "6.3E-07"), {{800, 6.3e-7f}}},
      {"triangles zero", Model("0", "6.0E-07"), {}},
      // A positive count below one is no count: as a float it was 0, and 1/N infinite.
      {"triangles 1e-50", Model("1e-50", "6.0E-07") + Model("800", "6.3E-07"), {{800, 6.3e-7f}}},
      {"triangles 0.5", Model("0.5", "6.0E-07"), {}},
      {"triangles beyond a float", Model("1e300", "6.0E-07"), {}},
      {"D beyond a float", Model("800", "6.05E107") + Model("900", "6.3E-07"), {{900, 6.3e-7f}}},
      {"D not a number", Model("800", "n/a"), {}},
      {"no marker at all", "DTT(EXACT) = 6.0E-07\n", {}},
      {"empty text", "", {}},
  };
  for (const Case& c : cases) {
    const std::vector<BoundaryElementModel> got = ReadBoundaryElementModels(c.text);
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].triangles, c.expected[k].triangles) << c.name;
      EXPECT_EQ(got[k].d, c.expected[k].d) << c.name;
    }
  }
}

TEST(BoundaryElementOutput, AtMostOneHundredModelsAndNoReadBeyondAWord) {
  std::string text;
  for (int k = 1; k <= 130; ++k) text += Model(std::to_string(100 * k), "6.0E-07");
  EXPECT_EQ(ReadBoundaryElementModels(text).size(), 100u);
  // A word is read to at most 999 characters: 999 zeros and then "12" read as 0 (no model), 997
  // zeros and "12" as 12.
  EXPECT_TRUE(ReadBoundaryElementModels(Model(std::string(999, '0') + "12", "1E-07")).empty());
  const auto kept = ReadBoundaryElementModels(Model(std::string(997, '0') + "12", "1E-07"));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].triangles, 12);
}

// ---- Extrapolation -------------------------------------------------------------------------------------

// The least-squares line over points (x, y) in double precision: intercept, slope and the sum of
// squared residuals.
struct RefLine {
  double a, b, ssr;
};
RefLine Reference(const std::vector<double>& x, const std::vector<double>& y) {
  const double n = static_cast<double>(x.size());
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t k = 0; k < x.size(); ++k) sx += x[k], sy += y[k], sxx += x[k] * x[k], sxy += x[k] * y[k];
  RefLine l;
  l.b = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  l.a = (sy - l.b * sx) / n;
  l.ssr = 0;
  for (std::size_t k = 0; k < x.size(); ++k) l.ssr += std::pow(y[k] - l.a - l.b * x[k], 2);
  return l;
}

TEST(BoundaryElementExtrapolation, OneModelGivesItsOwnD) {
  const auto e = ExtrapolateBoundaryElementModels({{1500, 6.0e-7f}});
  EXPECT_EQ(e.used, 1);
  EXPECT_EQ(e.d0, 6.0e-7f);
  EXPECT_EQ(e.slope, 0);
}

TEST(BoundaryElementExtrapolation, TwoModelsGiveTheLineThroughThemSortedByTriangles) {
  // D = 6e-7 - 2e-5 / N: at N = 1000 and 4000, given smallest first.
  const auto e = ExtrapolateBoundaryElementModels({{1000, 5.8e-7f}, {4000, 5.95e-7f}});
  EXPECT_EQ(e.used, 2);
  EXPECT_EQ(e.sorted[0].triangles, 4000);
  EXPECT_NEAR(e.d0, 6.0e-7, 1e-12);
  EXPECT_NEAR(e.slope, -2e-5, 1e-8);
}

TEST(BoundaryElementExtrapolation, EqualTrianglesGiveTheMeanD) {
  const auto e = ExtrapolateBoundaryElementModels({{1000, 5.0e-7f}, {1000, 7.0e-7f}});
  EXPECT_NEAR(e.d0, 6.0e-7, 1e-12);
  EXPECT_EQ(e.slope, 0);
}

TEST(BoundaryElementExtrapolation, AFarOffSmallestModelIsDropped) {
  // Four models near D = 6e-7 - 2e-5 x (x = 1/N) with a small scatter, and the smallest model
  // (250 triangles) far below the line.
  const std::vector<double> n = {8000, 4000, 2000, 1000, 250};
  const std::vector<double> scatter = {2e-11, -4e-11, 4e-11, -2e-11, 0};
  std::vector<BoundaryElementModel> models;
  std::vector<double> x, d;
  for (std::size_t k = 0; k < n.size(); ++k) {
    const float dk = k == 4 ? 5.0e-7f : static_cast<float>(6e-7 - 2e-5 / n[k] + scatter[k]);
    models.push_back({static_cast<float>(n[k]), dk});
    x.push_back(1.0f / static_cast<float>(n[k]));
    d.push_back(dk);
  }
  const RefLine four = Reference({x.begin(), x.begin() + 4}, {d.begin(), d.begin() + 4});
  const RefLine three = Reference({x.begin(), x.begin() + 3}, {d.begin(), d.begin() + 3});
  const RefLine five = Reference(x, d);
  // The case is what it claims: dropping the fifth model helps, dropping the fourth does not.
  ASSERT_GT(0.3 * five.ssr, four.ssr);
  ASSERT_LE(0.3 * four.ssr, three.ssr);

  // Given in mixed order: the extrapolation sorts them.
  std::swap(models[0], models[4]);
  const auto e = ExtrapolateBoundaryElementModels(models);
  EXPECT_EQ(e.used, 4);
  EXPECT_NEAR(e.d0, four.a, 1e-4 * four.a);
  EXPECT_NEAR(e.slope, four.b, 1e-3 * std::fabs(four.b));
  EXPECT_NEAR(e.d0, 6.0e-7, 1e-10);
}

TEST(BoundaryElementSValue, SvedbergEquationAtStandardConditions) {
  // s = M D (1 - v rho) / (R T): 1e5 * 6e-7 * (1 - 0.73 * 0.99823) / (8.31451e7 * 293.15) = 6.678e-13 s.
  EXPECT_NEAR(BoundaryElementSValue(100000, 0.73f, 6.0e-7f), 6.678, 5e-4);
  EXPECT_NEAR(BoundaryElementSValue(50000, 0.73f, 6.0e-7f), 3.339, 5e-4);
  // A particle as dense as water does not sediment.
  EXPECT_NEAR(BoundaryElementSValue(100000, 1.0f / 0.99823f, 6.0e-7f), 0.0, 1e-6);
}

}  // namespace
