// SelectKthSmallest against the independent truth: the k-th element of a sorted copy, for every k,
// on small tables of cases (one element, duplicates, sorted and reversed input, all equal) and on
// seeded random arrays of many lengths.

#include "numerics/select_kth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Checks every k of values (0-based input) against a sorted copy, and the partition the routine
// promises around a[k].
void ExpectEveryKMatchesSortedCopy(const std::vector<float>& values, const char* name) {
  const int n = static_cast<int>(values.size());
  std::vector<float> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  for (int k = 1; k <= n; ++k) {
    std::vector<float> a(1, 0.0f);  // a[0] unused: 1-based
    a.insert(a.end(), values.begin(), values.end());
    const float v = SelectKthSmallest(k, n, a.data());
    EXPECT_EQ(v, sorted[k - 1]) << name << ", k = " << k;
    EXPECT_EQ(a[k], v) << name << ", k = " << k;
    for (int i = 1; i < k; ++i) EXPECT_LE(a[i], v) << name << ", k = " << k << ", i = " << i;
    for (int i = k + 1; i <= n; ++i) EXPECT_GE(a[i], v) << name << ", k = " << k << ", i = " << i;
    std::vector<float> back(a.begin() + 1, a.end());
    std::sort(back.begin(), back.end());
    EXPECT_EQ(back, sorted) << name << ": the values are only rearranged";
  }
}

TEST(SelectKthSmallest, EqualsTheKthValueOfASortedCopy) {
  const struct {
    const char* name;
    std::vector<float> values;
  } cases[] = {
      {"one element", {3.5f}},
      {"two elements out of order", {2.0f, 1.0f}},
      {"two equal", {1.0f, 1.0f}},
      {"three", {3.0f, 1.0f, 2.0f}},
      {"duplicates", {5, 1, 5, 3, 1, 5, 2, 3, 3, 1}},
      {"all equal", {7, 7, 7, 7, 7, 7, 7}},
      {"sorted", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"reversed", {9, 8, 7, 6, 5, 4, 3, 2, 1}},
      {"negative and zero", {0.0f, -1.5f, 2.5f, -0.0f, -1.5f, 1e-30f, -3e20f}},
  };
  for (const auto& c : cases) ExpectEveryKMatchesSortedCopy(c.values, c.name);
}

TEST(SelectKthSmallest, RandomArraysOfManyLengths) {
  std::mt19937 gen(1234);
  std::normal_distribution<float> normal(0.0f, 1.0f);
  std::uniform_int_distribution<int> few(0, 4);
  for (int n : {4, 5, 16, 17, 100, 101}) {
    std::vector<float> smooth(n), coarse(n);
    for (int i = 0; i < n; ++i) {
      smooth[i] = normal(gen);
      coarse[i] = static_cast<float>(few(gen));  // many duplicates
    }
    ExpectEveryKMatchesSortedCopy(smooth, "normal deviates");
    ExpectEveryKMatchesSortedCopy(coarse, "five distinct values");
  }
}

TEST(SelectKthSmallest, IndicesOutsideTheArrayAreClampedToItsEnds) {
  const struct {
    int k;
    float expected;
  } cases[] = {{0, 1.0f}, {-3, 1.0f}, {6, 5.0f}, {1000, 5.0f}};
  for (const auto& c : cases) {
    float a[] = {0, 4, 2, 5, 1, 3};
    EXPECT_EQ(SelectKthSmallest(c.k, 5, a), c.expected) << "k = " << c.k;
  }
  float none[] = {0};
  EXPECT_EQ(SelectKthSmallest(1, 0, none), 0.0f);
}

}  // namespace
