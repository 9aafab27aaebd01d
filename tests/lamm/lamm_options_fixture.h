#pragma once
// A test fixture that puts every Lamm option back to its start value before each test and restores
// the values it found afterwards, so that tests of the options never leak settings into others.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lamm/globals.h"
#include "lamm/lamm_options_table.h"
#include "scandata/globals.h"
#include "scandata/scan_header.h"
#include "tests/testkit/core.h"
#include "tests/testkit/text.h"

class LammOptionsTest : public ::testing::Test {
 protected:
  LammOptionsTest() : saved_(CurrentLammOptions()), savedGrid_(nLammGrid) {
    SetLammOptions(LammOptionValues{});
    nLammGrid = 1000;
  }
  ~LammOptionsTest() override {
    SetLammOptions(saved_);
    nLammGrid = savedGrid_;
  }

 private:
  LammOptionValues saved_;
  int savedGrid_;
};

// The options of the stored file "distinct_values.ini" (tests/data/lamm): every option of the file
// away from its start value.
inline LammOptionValues DistinctLammOptions() {
  LammOptionValues v;
  v.xAutoAlgorithmThreshold = 7.5f;
  v.bShutOffBackDiffusion = 0;
  v.xBackDiffusionThreshold = 2.5e-3;
  v.bAutoGridSize = 0;
  v.nGridSize = 640;
  v.xMaxDcPerC = 6.5f;
  v.nGridUpperLimit = 1800;
  v.nGridLowerLimit = 60;
  v.bTimesFromW2t = 1;
  v.bRampOmega = 0;
  v.bAutoFEAlgorithm = 0;
  v.bFixedDt = 1;
  v.bClaverieAlgorithm = 1;
  v.bMovingHatAlgorithm = 0;
  v.bAutoSGrid = 0;
  v.xAutoSGridValue = 3.25;
  v.xFitTolerance = 0.02f;
  v.xFixedDt = 0.75;
  v.xGridOptimizeLevel = 45.0f;
  v.bOptimizeGridSpacing = 0;
  v.bExperimentalInitialDistribution = 1;
  v.bTruncateGrid = 0;
  v.xTruncateThreshold = 1e-5;
  v.bSimulateTimeResolution = 1;
  v.bSimulateRadialResolution = 1;
  v.xScannerSpeed = 1.5f;
  v.xRadialConvolutionRange = 0.012f;
  v.bCheckRotorAcceleration = 0;
  return v;
}

// Two scans in the scan set while the object lives: one recorded at 3000 rpm after 150 s with
// omega^2 t = 1.0e7, one at 50000 rpm after 800 s with omega^2 t = 2.0e10.
class TwoRecordedScans {
 public:
  TwoRecordedScans() : headers_(3) {
    headers_[1].fRpm = 3000.0f;
    headers_[1].dW2t = 1.0e7;
    headers_[1].dTime = headers_[1].dRecordedTime = 150.0;
    headers_[2].fRpm = 50000.0f;
    headers_[2].dW2t = 2.0e10;
    headers_[2].dTime = headers_[2].dRecordedTime = 800.0;
    pScanHeaders = headers_.data();
    nScans = 2;
  }
  ~TwoRecordedScans() {
    if (pScanHeaders == headers_.data()) pScanHeaders = nullptr;
    nScans = 0;
  }
  TwoRecordedScans(const TwoRecordedScans&) = delete;
  TwoRecordedScans& operator=(const TwoRecordedScans&) = delete;

 private:
  std::vector<ScanHeader> headers_;
};

// The exact bytes of an options file stored in tests/data/lamm: the program's start values
// ("start_values.ini"), DistinctLammOptions ("distinct_values.ini") and a save of the options
// dialog ("after_dialog.ini").  Other programs and older versions read this file, so its form must
// not drift when the code that writes it changes.
inline std::string StoredOptionsFile(const std::string& name) {
  return testkit::ReadFile(testkit::TestDataDir() + "/lamm/" + name);
}
