#pragma once
// Common ground of the tests of the discrete evaluation's global path: the evaluation fixture with
// scripted global solvers (scripted_solvers.h), the global solvers' arrays with the program's rule
// for their model blocks, a small grid, and a special geometry selected so that the discrete
// species take the global path.  Everything the path changes persistently is put back after each
// test.

#include <memory>

#include "lamm/solver_arrays.h"
#include "tests/fit/evaluation_fixture.h"
#include "tests/fit/scripted_solvers.h"

namespace fittest {

class GlobalPathTest : public EvaluationTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // n scans every 300 s from 300 s at rpm, 120 radii from 6.05 to 7.15 cm, no signal (the scripted
  // solvers do not read the data); optics 'P' (the scans' radii are the grid) or 'R'.
  void InstallEmptyScans(int n = 6, double rpm = 50000, char optics = 'P');
  // Fit rows [scan][point] (0-based copies) in file order.
  std::vector<std::vector<float>> FitRows() const;

  std::unique_ptr<ScriptedSolvers> solvers;
  synthetic::Settings st;

 private:
  LammArrayModel previousModel_;
};

}  // namespace fittest
