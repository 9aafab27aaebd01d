// A worker of the list solver hands its arrays from one batch to the next (taking the batches of
// the largest s, with the finest grids, first); the rows a batch reads are all written by that
// batch first, so what an earlier batch left in them never reaches a result.  Checked on a list
// of three batches of different grids on one worker and on three (each with arrays of its own):
// every value of every scan has the bits of the same batch solved alone with arrays of its own.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "lamm/lamm_ideal.h"
#include "lamm/lamm_job_list.h"
#include "lamm/lamm_lanes.h"
#include "platform/core/interrupt.h"
#include "tests/lamm/lamm_fixture.h"
#include "tests/lamm/single_species.h"

namespace lanes_reuse_test {

using lammtest::CompactParticleD;
using lammtest::Options;
using lammtest::Scans;

constexpr double kM = 6.0, kB = 7.2, kLeft = 6.05, kRight = 7.15;
constexpr double kGridStep = 14.5 / 199;

std::unique_ptr<Scans> MakeScans() {
  std::vector<double> t;
  for (int j = 0; j < 60; ++j) t.push_back(1200 + 300.0 * j);
  return std::make_unique<Scans>(t, 50000, 200, 400, kLeft, kRight);
}

void LoadTemplate(CLammIdeal& L, Scans& scans) {
  lammtest::Load(L, scans, 1.0, CompactParticleD(1.0), kM, kB, 1.0, Options());
  L.LoadSpeciesAndGeometry(1.0, CompactParticleD(1.0), kM, kB, 1.0, static_cast<float>(kLeft),
                           static_cast<float>(kRight));
  L.CLbInWorkerThread = true;
}

class LaneBuffers : public ::testing::TestWithParam<int> {};

TEST_P(LaneBuffers, ABatchOnArraysOfEarlierBatchesGivesTheBitsOfOneOnItsOwn) {
  bStopRequest = 0;
  // Three batches: slow species, middle ones, and fast ones that shut off back-diffusion.
  const double firsts[] = {0.8, 6.0, 13.0};
  const int n = 3 * kLammLanes;
  std::vector<double> s(n + 1), D(n + 1);
  for (int b = 0; b < 3; ++b)
    for (int q = 0; q < kLammLanes; ++q) {
      const int i = b * kLammLanes + q + 1;
      s[i] = firsts[b] + q * kGridStep;
      D[i] = CompactParticleD(s[i]);
    }
  auto tmplScans = MakeScans();
  CLammIdeal tmpl;
  LoadTemplate(tmpl, *tmplScans);
  ASSERT_TRUE(LammLanesServe(tmpl));

  // The list on the workers.
  std::vector<std::unique_ptr<Scans>> listed(n + 1);
  std::vector<float**> listedRows(n + 1, nullptr);
  for (int i = 1; i <= n; ++i) {
    listed[i] = MakeScans();
    listedRows[i] = listed[i]->rowPtr.data();
  }
  LammJobList list = LammJobListOf(n, s.data(), D.data(), nullptr, listedRows.data(),
                                   tmplScans->radius.data(), tmplScans->points);
  list.threads = GetParam();
  ASSERT_EQ(CLRunLanesList(&tmpl, list), 0);

  // Each batch alone.
  std::vector<std::unique_ptr<Scans>> alone(n + 1);
  std::vector<float**> aloneRows(n + 1, nullptr);
  for (int i = 1; i <= n; ++i) {
    alone[i] = MakeScans();
    aloneRows[i] = alone[i]->rowPtr.data();
  }
  for (int b = 0; b < 3; ++b) {
    int ids[kLammLanes], codes[kLammLanes];
    for (int q = 0; q < kLammLanes; ++q) ids[q] = b * kLammLanes + q + 1;
    SolveLammLaneBatch(tmpl, ids, kLammLanes, s.data(), D.data(), nullptr, aloneRows.data(),
                       tmplScans->radius.data(), tmplScans->points, codes);
    for (int q = 0; q < kLammLanes; ++q) ASSERT_EQ(codes[q], 0);
  }

  for (int i = 1; i <= n; ++i) {
    const Scans &a = *listed[i], &b = *alone[i];
    bool any = false;
    for (int j = 1; j <= a.n; ++j) {
      ASSERT_EQ(std::memcmp(a.rows[j].data(), b.rows[j].data(), a.rows[j].size() * sizeof(float)), 0)
          << "species " << i << " scan " << j;
      for (int r = 1; r <= a.points; ++r) any = any || a.rows[j][r] != 0;
    }
    EXPECT_TRUE(any) << "species " << i << " has no solution to compare";
  }
}

INSTANTIATE_TEST_SUITE_P(Workers, LaneBuffers, ::testing::Values(1, 3));

}  // namespace lanes_reuse_test
