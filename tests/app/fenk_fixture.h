#pragma once
// The window of the rotor-speed planning tools in a test: the program (Fenk or analysis build) at
// 1400 x 1000, the planning state put back to that of a fresh start before and after each test,
// the species set through the parameter dialog, and readers of the painted texts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "equilibrium/approach_to_eq_sim.h"
#include "equilibrium/fenk_params.h"
#include "equilibrium/globals.h"
#include "equilibrium/time_to_eq_optimizer.h"
#include "numerics/globals.h"
#include "numerics/nrutil.h"
#include "platform/core/program_paths.h"
#include "plot/fenk_plots.h"
#include "resources/command_ids.h"
#include "scandata/scan_set.h"
#include "speedprofile/rotor_speed_profile.h"
#include "tests/testkit/main_window.h"

// The built-in Fenk parameters in the order of their file.
inline const std::vector<double> kFenkDefaults = {
    15000, 0, 280,  280,   900, 30000, 7.2, 6.75, 7.15, 6.77,   1, 0,   20, 0.001, 5, 1.5, 0, 0, 1, 1, 1,
    0,     0, 4.31, 65000, 1.4, 1,     0,   0,    6.5,  130000, 0, 1.4, 1,  0,     0, 0,   1, 1, 0, 0};

class PlanningWindow : public ::testing::Test {
 protected:
  explicit PlanningWindow(BuildMode mode) : program(mode) {}
  void SetUp() override {
    keep.keep(fBufferDensity, RELVISCOSITY, VBAR, VBARRHO);
    fBufferDensity = 0.998234f;
    RELVISCOSITY = 1;
    VBAR = 0.73f;
    VBARRHO = VBAR * fBufferDensity;
    Fresh();
  }
  void TearDown() override {
    if (w) FreeScanSet();
    program.Stop();
    Fresh();
  }
  // The planning state of a fresh program start.
  void Fresh() {
    BuiltIn();
    FreeFenkPlots();
    delete pFenkSim;
    pFenkSim = nullptr;
    delete pConstSpeedSim;
    pConstSpeedSim = nullptr;
    delete pOptimizerSim;
    pOptimizerSim = nullptr;
    delete pHistoryProfile;
    pHistoryProfile = nullptr;
    bProfileLoaded = bProfileResult = bConstResult = bShowDifferences = 0;
    szFenkTeqConstText.clear();
    szFenkTeqText.clear();
    szFenkInitialText.clear();
    szFenkResultPath.clear();
    szRotorSpeedFile.clear();
    szHistoryFile.clear();
    szParamFileName.clear();
    szResultPath.clear();
    bFenkParamsRead = 0;
    EqOptimizer().xSimDuration = 0;
    xMaxSimTime = 0;
    xTeqConst = 0;
    xPlotRpmMax = 35000;
    xPlotDiffMax = 0.1f;
  }
  // The built-in Fenk parameters.
  void BuiltIn() {
    const std::string path = program.file("builtin-fenk.ini");
    testkit::WriteNumberLines(path, kFenkDefaults);
    ASSERT_TRUE(ReadSimAppEqParams(path));
    if (pSpeedParams) free_vector(pSpeedParams, 1, nSpeedParams);
    pSpeedParams = nullptr;
    nSpeedParams = 5;
    xHistoryDuration = 0;
    bJustRunFile = bLoadNewHistory = 0;
  }
  TXLAWindow& Start() {
    w = &program.Start();
    w->SetClientSize(1400, 1000);
    // Scans another test of the same process left loaded are not this test's.
    FreeScanSet();
    return *w;
  }
  // The dialog's entries of the species (M 65000, s 4.31 S used, vbar 0.73, density 0.99823, 20 C)
  // and any further entries.
  static std::map<int, std::string> SpeciesEntries(std::map<int, std::string> extra = {}) {
    std::map<int, std::string> entries = {{428, "65000"}, {621, "1"},       {412, "4.31"},
                                          {426, "0.73"},  {834, "0.99823"}, {629, "20"}};
    for (const auto& [id, value] : extra) entries[id] = value;
    return entries;
  }
  // The species set through the Fenk mode's parameter command.
  void SetSpecies(std::map<int, std::string> extra = {}) {
    program.dialogs.answerParam(SpeciesEntries(std::move(extra)), platform::IDOK);
    w->SendCommand(CM_FENK_PARAMETERS);
    ASSERT_TRUE(program.dialogs.allAnswersUsed());
    program.dialogs.clear();
  }
  // The texts of one full paint, in the order drawn.
  std::vector<std::string> PaintedTexts() {
    std::vector<platform::Primitive> log;
    w->Invalidate();
    w->SetDrawLog(&log);
    w->RenderClient();
    w->SetDrawLog(nullptr);
    std::vector<std::string> texts;
    for (const platform::Primitive& p : log)
      if (p.kind == platform::Primitive::Kind::Text) texts.push_back(p.text);
    return texts;
  }
  static int Count(const std::vector<std::string>& texts, const std::string& text) {
    int n = 0;
    for (const std::string& t : texts) n += t == text;
    return n;
  }
  static int CountStarting(const std::vector<std::string>& texts, const std::string& head) {
    int n = 0;
    for (const std::string& t : texts) n += t.rfind(head, 0) == 0;
    return n;
  }
  // The number after head in the first text that begins with it (NaN without one).
  static double NumberAfter(const std::vector<std::string>& texts, const std::string& head) {
    for (const std::string& t : texts)
      if (t.rfind(head, 0) == 0) return std::atof(t.c_str() + head.size());
    return std::nan("");
  }
  static std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('/') + 1); }

  testkit::TestProgram program;
  testkit::GlobalsRestorer keep;
  TXLAWindow* w = nullptr;
};

class FenkWindow : public PlanningWindow {
 protected:
  FenkWindow() : PlanningWindow(BuildMode::Fenk) {}
};
