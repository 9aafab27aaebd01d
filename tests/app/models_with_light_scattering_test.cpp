// A model chosen on velocity scans stays chosen when a light-scattering set is loaded after it (the
// loader keeps the model switches).  Whatever that model is, Run and Fit on the light-scattering set
// then neither crash nor solve Lamm equations on a grid that was never made for them: the models
// that only sedimentation data have (the interacting ones) say so, as their commands do when the
// set is loaded first.  Every model of the catalog, one after the other in one program.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "distrib/globals.h"
#include "fit/discrete_evaluation.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "models/model_catalog.h"
#include "platform/core/interrupt.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "tests/app/dls_decay_set.h"
#include "tests/app/model_commands_fixture.h"
#include "tests/testkit/main_window.h"
#include "tests/testkit/scan_files.h"

namespace {

// Four velocity scans at 3000 rpm, a boundary moving from 6.2 to 6.5 cm.
std::vector<std::string> WriteMovingBoundaryScans(const std::string& folder) {
  std::vector<std::string> names;
  for (int k = 1; k <= 4; ++k) {
    const double rb = 6.2 + 0.1 * (k - 1);
    testkit::ScanFileSpec s = testkit::MakeScan('R', 101, 6.0, 0.01, [rb](double r) {
      return r < 6.05 ? 0.0 : 0.4 * (1 + std::erf((r - rb) / 0.03));
    });
    s.rpm = 3000;
    s.time = 30.0 * k;
    const std::string name = "0000" + std::to_string(k) + ".RA1";
    testkit::WriteTestScan(folder + "/" + name, s);
    names.push_back(name);
  }
  return names;
}

TEST(ModelsWithLightScattering, RunAndFitOnASetLoadedAfterAnyModelComputeNoLammSolution) {
  // The models, the light-scattering set's solvent and geometry are put back for the tests after.
  testkit::GlobalsRestorer keep;
  modeltest::KeepModelState(keep);
  testkit::TempFolder data;
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  w.SetClientSize(1000, 700);
  bInfoWizardMessages = 0;
  const std::string folder = data.path().string();
  const std::vector<std::string> velocity = WriteMovingBoundaryScans(folder);
  testkit::WriteDecayDlsSet(folder + "/set1.dlsdat", 40, 1500);
  // Every question of the model commands answered with its first choice (OK, Yes, the default).
  program.dialogs.permissive([] { return 0u; });
  int refused = 0;
  for (const ModelRow& row : ModelCatalog()) {
    SCOPED_TRACE(std::string(row.name) + " (command " + std::to_string(row.command) + ")");
    program.dialogs.clear();
    program.dialogs.answerFiles(folder, velocity);
    w.SendCommand(CM_LOAD_NEW_FILES);
    ASSERT_EQ(bDLSData, 0);
    w.SendCommand(row.command);
    program.dialogs.clear();
    program.dialogs.answerFiles(folder, {"set1.dlsdat"});
    w.SendCommand(CM_LOAD_DLS_DATA);
    ASSERT_EQ(bDLSData, 1);
    program.dialogs.clear();
    w.SendCommand(CM_RUN);
    w.SendCommand(CM_FIT);
    const int said = program.dialogs.countContaining("this model is not implemented for DLS data");
    if (said > 0) ++refused;
    // A model that solves Lamm equations only says so.
    if (bMonomerDimer || bMonomerTrimer || bMonomer124 || bMonomer148 || bNonidealSingle || bABComplex) {
      EXPECT_EQ(said, 2);  // once each by Run and Fit, which then compute nothing
      // The evaluation itself, as a series or a search calls it, refuses too and stops the caller.
      bStopRequest = 0;
      RunDiscreteSed();
      EXPECT_EQ(program.dialogs.countContaining("this model is not implemented for DLS data"), 3);
      EXPECT_EQ(bStopRequest, 1);
      bStopRequest = 0;
    }
    EXPECT_FALSE(w.RenderClient().isNull());
  }
  EXPECT_GT(refused, 0);
  FreeScanSet();
  FreeFileList();
  program.Stop();
  FreeLammArrays();
  InitModelParameters();
}

}  // namespace
