/*
 * Gives each test a started program with two scans loaded, and takes it all down again. SetUp
 * registers the globals with the restorer, resets the model parameters, starts the program, writes
 * the scan files to a temporary folder and loads them by the same command and dialogs a user would
 * meet, with the answers queued ahead. The tests then send commands through w and read the result
 * from the global flags, the fit vector and the record of dialogs. TearDown frees the scans first,
 * then stops the program and releases the global arrays.
 */
#pragma once
// The main window with two absorbance scans at 20 C loaded through "Load New Files", for the tests
// of the model commands.  Every global that a model command or the fit vector's mapping writes is
// kept and put back at the end, and the arrays the commands make are released.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "distrib/distribution_arrays.h"
#include "distrib/globals.h"
#include "distrib/kernel_storage.h"
#include "equilibrium/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/globals.h"
#include "models/model_catalog.h"
#include "numerics/globals.h"
#include "numerics/mofs_table.h"
#include "platform/core/preference_files.h"
#include "plot/analysis_plots.h"
#include "plot/distribution_plot.h"
#include "plot/globals.h"
#include "plot/side_plots.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/scan_set.h"
#include "tests/testkit/main_window.h"
#include "tests/testkit/scan_files.h"

namespace modeltest {

// Every model flag of the model commands (bMCDinS apart), as the catalog lists them.
inline std::vector<std::uint8_t*> ModelFlags() {
  // The leading :: picks the catalog's function. The bare name would find this wrapper and call
  // itself without end.
  const std::span<std::uint8_t* const> flags = ::ModelFlags();
  return {flags.begin(), flags.end()};
}

// The menu items of the models.
inline const std::vector<int>& ModelItems() {
  // Built once, on the first call. Begin and end come from two separate calls, so the catalog must
  // hand out the same storage each time.
  static const std::vector<int> items(::ModelItems().begin(), ::ModelItems().end());
  return items;
}

// Has to run before anything writes these globals, since it records their present values. A global
// that a command newly writes belongs in this list, or its value leaks into the tests that follow
// in the same process.
inline void KeepModelState(testkit::GlobalsRestorer& keep) {
  for (std::uint8_t* flag : ModelFlags()) keep.keep(*flag);
  // bMCDinS needs its own entry here, because the loop over the flags does not reach it.
  keep.keep(bMCDinS, bFitMAndS, bAutoFEAlgorithm, bMovingHatAlgorithm, bClaverieAlgorithm, bFixedDt,
            bAutoSGrid);
  keep.keep(nLammGrid, nGridSize, bContiGridActive, bW2tTimesByLsgs, bTimesFromW2t, bRampOmega);
  keep.keep(bRegTikhonov, bRegMaxEnt, bRegShowBoth, bChangedSinceRun, bApproachToEqTest, bEqTestPlotsMade,
            bMStarScreen);
  keep.keep(bConstantInitialDistribution, bExperimentalInitialDistribution, blocalFitTimeIndepNoise,
            blocalFitRINoise, bConcentrationsByNNLS, blocalAutoVaryBaseline, bFitBaseline, bFaxenMode);
  keep.keep(bDLSData, bEquilibriumData, bElectrophoresisData, bLoadAsElectrophoresis, bBufferSedCorrection,
            xRadialResolution, Meniscus, Bottom, FitLeftLim, FitRightLim, nLoadEveryNth);
  keep.keep(VBAR, VBAR20, fBufferDensity, RELVISCOSITY, VBARRHO, HYDRATION, xTemperatureK, RT,
            xFrictionalRatio, bFitFrictionalRatio);
  keep.keep(MCDsmin, MCDsmax, xMCDResolution, xRegConfidenceLevel, bMCDGridFromFile, bMCDLogGrid,
            bInContiSimplex, bCalibrationScreen, bWantAnalysisPlot, bQuietDistPlotSetup, nBoundaryFractions,
            nScansPerSet);
  keep.keep(ff0min, ff0max, ff0resolution, nFf0Grid, nMCDsResolution2D, xCsff0GridTotal, xReg2DWeight);
  keep.keep(b2DShowM, b2DShowD, b2DShowMFf0, b2DShowRh, xConfChangeM, xConfChangeSMin, xConfChangeSMax,
            xFf0Second, xBimodalSLow, xBimodalSHigh, bFitFf0Second);
  keep.keep(xDiscreteM, xDiscreteS, xDiscreteD, bFitDiscreteM, bFitDiscreteS, xInvariantD, bFitInvariantD,
            xScalingKs, xScalingBs, bFitScalingKs, bFitScalingBs, bFMNoDiffusion, bFitFloatingVbar);
  keep.keep(xCvConstantD, bFitCvConstantD, xDLSTimeInterval, xRodMassPerLength, xWlcCrossSection,
            xWlcPersistenceLength, xWlcMonomerMw, xWlcHydration, bFitWlcPersistence);
  keep.keep(xSofMCoeffA, xSofMCoeffB, xVbarMOffset, xVbarMIncrement, nVbarMScale, nMarkSize);
  keep.keep(xOilVolume, xZoneParam, bFitZoneParam, xElectrophoresisLength);
  keep.keep(MINMENISCUS, MAXMENISCUS, MINBOTTOM, MAXBOTTOM, bUserMeniscusBottomLimits);
  keep.keep(xM1mer, xM4mer, xM8mer, xS1mer, xS4mer, xS8mer, xAssocLog10K1, xAssocLog10K2, xAssocLoadingConc,
            bFitM1mer, bFitS1mer, bFitS4mer, bFitS8mer, bFitAssocLog10KFirst, bFitAssocLog10KSecond,
            bFitAssocLoadingConc);
  keep.keep(xNonidealS1, xNonidealS2, xNonidealD1, xNonidealD2, xAssocLog10K, xLog10Ks, xLog10Kd,
            bFitNonidealS1, bFitNonidealS2, bFitNonidealD1, bFitAssocLog10K, bFitLog10Ks, bFitLog10Kd);
  keep.keep(bNonidealTables, bNonidealCsClLaws, bNonidealCoeffSign, bNonidealKdSign);
  keep.keep(xReactSignalA, xReactSignalB, xReactComplex0, xReactExtA, xReactExtB, xReactMA, xReactMB,
            xReactMAB, xReactSA, xReactSB, xReactSAB, xReactLogK, xReactK, xReactExtAB);
  // Both ends count: ten records, 25 to 34, each kept whole with its fit mark.
  for (int k = 25; k <= 34; ++k) keep.keep(ExtraParams[k]);
}

// A straight absorbance profile from 5.9 to 7.3 cm.
inline testkit::ScanFileSpec AbsorbanceScan() {
  // 141 points at steps of 0.01 end at 5.9 + 140 * 0.01 = 7.3, where the signal has risen from 0.2
  // to 0.2 + 0.5 * 1.4 = 0.9.
  testkit::ScanFileSpec s =
      testkit::MakeScan('R', 141, 5.9, 0.01, [](double r) { return 0.2 + 0.5 * (r - 5.9); });
  s.time = 1000;
  // The expected s and D values of the command tests are computed for 20 C, so another temperature
  // here would no longer match them.
  s.temperature = 20;
  return s;
}

// The members are public because the set-up and check functions of the test tables are free
// functions that get the fixture by reference.
class ModelCommandsTest : public ::testing::Test {
 public:
  void SetUp() override {
    // First, because the parameter reset and the loading below already write kept globals.
    KeepModelState(keep);
    InitModelParameters();
    w = &program.Start();
    names = testkit::WriteScanSeries(Folder(), AbsorbanceScan(), 2, 100, ".RA1");
    Load(names);
    // A fatal failure here makes GoogleTest skip the test body, while TearDown still runs.
    ASSERT_EQ(nScans, 2);
  }
  void TearDown() override {
    // The scans go while the program is there to drop their plots with them.
    FreeScanSet();
    FreeFileList();
    program.Stop();
    FreeSidePlot();
    FreeLammArrays();
    FreeKernelMatrix(nKernelBlockRows);
    FreeNormalEquations(nNeqBlockRows);
    FreeContiModelArrays();
    FreeDistributionPlot();
    FreeMofSTable();
    InitModelParameters();
  }

  std::string Folder() const { return data.path().string(); }
  // Picks the files in the open dialog of "Load New Files", every scan of them.
  void Load(const std::vector<std::string>& files) {
    // Queued before the command, since the dialogs open and take their answers while SendCommand
    // runs.
    program.dialogs.answerFiles(Folder(), files);
    program.dialogs.answerPrompt(std::string("1"));
    w->SendCommand(CM_LOAD_NEW_FILES);
  }
  // Caption and text must both match exactly, and the whole record since it was last cleared is
  // searched.
  bool Told(const std::string& caption, const std::string& text) const {
    for (const testkit::Asked& a : program.dialogs.asked())
      if (a.caption == caption && a.text == text) return true;
    return false;
  }
  int Prompted(const std::string& prompt) const {
    int n = 0;
    for (const testkit::Asked& a : program.dialogs.asked())
      if (a.kind == testkit::Asked::Kind::Prompt && a.prompt.prompt == prompt) ++n;
    return n;
  }
  // The checked model items that a menu shows.
  std::vector<int> CheckedModelItems() const {
    // The result has the order of ModelItems(), so an expected list must be written in that order
    // too, as {235, 277}.
    std::vector<int> checked;
    for (int id : ModelItems())
      if (w->IsMenuItemChecked(id)) checked.push_back(id);
    return checked;
  }

  // Members are destroyed in reverse order, so the restorer, declared first, goes last, after the
  // program and the folder.
  testkit::GlobalsRestorer keep;
  testkit::TempFolder data;
  testkit::TestProgram program;
  // Borrowed from the program: set by SetUp and not to be used once the program is stopped.
  TXLAWindow* w = nullptr;
  std::vector<std::string> names;
};

}  // namespace modeltest
