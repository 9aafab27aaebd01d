#pragma once
// Common ground of the evaluation tests: the model state at the program's start (model_state.h),
// the Lamm options at their start values, a solvent of water at 20 C, the scan-set hooks that the
// main window installs (included components, nonlinear-detection copies), a scripted dialog host,
// and scan sets of seeded synthetic data.  Everything is released after each test.

#include <gtest/gtest.h>

#include <vector>

#include "tests/fit/model_state.h"
#include "tests/synthetic/synthetic_scans.h"
#include "tests/testkit/core.h"
#include "tests/testkit/scripted_dialog_host.h"

namespace fittest {

// 40 scans every 300 s from 300 s at 50000 rpm, radii 6.05 .. 7.15 cm in nRadii points, a cell
// from 6.0 to 7.2 cm, absorbance ('R', common grid interpolated) or interference ('P', the scans'
// own radii as grid).
synthetic::Settings AcceptanceSettings(char optics, int nRadii = 400);

// The numerical options of the reference data: the static-grid engine on a fixed grid of n points.
LammNumericalOptions StaticGridOptions(int n);

class EvaluationTest : public ModelStateTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Installs the scans as the loaded set (with its common grid).
  void Install(const std::vector<synthetic::Scan>& scans, const synthetic::Settings& st);
  // Makes the settings' scans and installs them.
  void MakeAndInstall(const synthetic::Settings& st);
  // Component c as (s in S, D in 1e-7 cm^2/s, loading), included, in the D-and-s description.
  void SetComponent(int c, float s, float D7, float loading);

  testkit::ScriptedDialogHost host;
};

}  // namespace fittest
