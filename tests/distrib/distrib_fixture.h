#pragma once
// Common ground of the distribution tests: every model flag and grid parameter of the
// distributions at a known state, the blocks and arrays released after each test, a scripted
// dialog host and a small scan set on a common grid.

#include <gtest/gtest.h>

#include <vector>

#include "tests/synthetic/synthetic_scans.h"
#include "tests/testkit/core.h"
#include "tests/testkit/scripted_dialog_host.h"

namespace distribtest {

// Clears every continuous model flag, the discrete-point and buffer options, and sets the grid
// parameters to a c(s) grid of 0-15 S with 100 points.
void ResetDistributionModel();
// Releases the distribution's arrays and blocks, the M(s) table and the scan set.
void ReleaseDistribution();

class DistribTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A small interference scan set (shared grid): 5 scans every 600 s from 1200 s at 50000 rpm,
  // radii 6.05 .. 7.15 cm in n points, a flat signal of 1.  Meniscus 6.0, bottom 7.2.
  void InstallSmallScanSet(int nRadii = 111);

  testkit::ScriptedDialogHost host;
  testkit::TempFolder folder{false};
};

}  // namespace distribtest
