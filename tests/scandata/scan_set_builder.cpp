/*
 * Copies plain test vectors into the global scan set, giving each scan its own arrays, vector
 * views over them and curves over the views. InstallScanSet releases the previous set before it
 * fills the globals, so a second install in one test replaces the first. LinearScan makes input
 * for it, and ResetScanDataGlobals puts the shared globals back between tests. Scans and points
 * are numbered from 1 in the globals but from 0 in the input vectors.
 */
#include "tests/scandata/scan_set_builder.h"

#include <algorithm>
#include <numeric>

#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"
#include "scandata/scan_set.h"

namespace {

// The block is indexed 1..size, so v[0] lands in a[1]; that is why the copy starts at a + 1.
float* Copy(const std::vector<float>& v) {
  float* a = vector(1, static_cast<long>(v.size()));
  std::copy(v.begin(), v.end(), a + 1);
  return a;
}

CVector* View(float* a, int n) {
  auto* v = new CVector();
  v->AttachFrom(a, static_cast<std::uint32_t>(n), 1);
  return v;
}

}  // namespace

// The point count comes from r alone and sizes every view, so y, and third when given, must be as
// long as r.
void InstallScanSet(const std::vector<TestScan>& scans) {
  FreeScanSet();
  const int n = static_cast<int>(scans.size());
  nScans = n;
  pnScanOrder = ivector(1, n);
  pnScanPoints = ivector(1, n);
  pnFitFirstPoint = ivector(1, n);
  pnFitLastPoint = ivector(1, n);
  // The trailing () zeroes the slots, so a scan without a third column keeps null entries that can
  // be tested for.
  ppScanFileName = new char*[n + 1]();
  ppScanRadius = new float*[n + 1]();
  ppScanSignal = new float*[n + 1]();
  ppScanStdDev = new float*[n + 1]();
  ppScanFit = new float*[n + 1]();
  ppScanSpeciesSignal = new float*[n + 1]();
  ppScanResidual = new float*[n + 1]();
  pScanHeaders = new ScanHeader[n + 1];
  ppRadiusVec = new CVector*[n + 1]();
  ppSignalVec = new CVector*[n + 1]();
  ppFitVec = new CVector*[n + 1]();
  ppResidualVec = new CVector*[n + 1]();
  ppStdDevVec = new CVector*[n + 1]();
  ppDataCurve = new CCurve*[n + 1]();
  ppFitCurve = new CCurve*[n + 1]();
  ppResidualCurve = new CCurve*[n + 1]();
  ppStdDevCurve = new CCurve*[n + 1]();
  for (int i = 1; i <= n; ++i) {
    const TestScan& s = scans[i - 1];
    const int np = static_cast<int>(s.r.size());
    ppScanFileName[i] = new char[kPathChars];
    CopyToBuffer(ppScanFileName[i], kPathChars, s.name);
    pnScanPoints[i] = np;
    pnFitFirstPoint[i] = 1;
    pnFitLastPoint[i] = np;
    ppScanRadius[i] = Copy(s.r);
    ppScanSignal[i] = Copy(s.y);
    ppScanResidual[i] = Copy(s.y);
    // Fit and species signal get storage but no values here; a test that reads them fills them
    // first.
    ppScanFit[i] = vector(1, np);
    ppScanSpeciesSignal[i] = vector(1, np);
    if (!s.third.empty()) ppScanStdDev[i] = Copy(s.third);
    pScanHeaders[i].dTime = pScanHeaders[i].dRecordedTime = s.time;
    pScanHeaders[i].nPoints = np;
    ppRadiusVec[i] = View(ppScanRadius[i], np);
    ppSignalVec[i] = View(ppScanSignal[i], np);
    ppFitVec[i] = View(ppScanFit[i], np);
    ppResidualVec[i] = View(ppScanResidual[i], np);
    ppDataCurve[i] = new CCurve(ppRadiusVec[i], ppSignalVec[i]);
    ppFitCurve[i] = new CCurve(ppRadiusVec[i], ppFitVec[i]);
    ppResidualCurve[i] = new CCurve(ppRadiusVec[i], ppResidualVec[i]);
    if (ppScanStdDev[i]) {
      ppStdDevVec[i] = View(ppScanStdDev[i], np);
      ppStdDevCurve[i] = new CCurve(ppRadiusVec[i], ppStdDevVec[i]);
    }
  }
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 1);
  // Times 300, 100, 200 give the order 2, 3, 1. The stable sort keeps file order for equal times.
  std::stable_sort(order.begin(), order.end(),
                   [](int a, int b) { return pScanHeaders[a].dTime < pScanHeaders[b].dTime; });
  for (int k = 1; k <= n; ++k) pnScanOrder[k] = order[static_cast<std::size_t>(k - 1)];
}

TestScan LinearScan(const std::string& name, double time, int n, float r0, float dr, float a, float b) {
  TestScan s;
  s.name = name;
  s.time = time;
  for (int k = 0; k < n; ++k) {
    const float r = r0 + static_cast<float>(k) * dr;
    s.r.push_back(r);
    s.y.push_back(a + b * r);
  }
  return s;
}

// The set is freed while its hooks are still installed; they are cleared afterwards so none
// reaches the next test.
void ResetScanDataGlobals() {
  FreeScanSet();
  FreeFileList();
  bAbsorbanceData = bIntensityData = bInterferenceData = bFluorescenceData = 0;
  bElectrophoresisData = bDLSData = bEquilibriumData = 0;
  bRemoveSpikes = 1;
  xSpikeLevelAbsorbance = 0.4f;
  xSpikeLevelFluorescence = 100.0f;
  xSpikeLevel = 0.4f;
  bNColumnFormat = 0;
  nDataFileColumns = 2;
  // At this value LoadAveragingWidth returns 0, whereas 0.005 would come back as the width.
  xRadialResolution = 0.001f;
  Meniscus = Bottom = FitLeftLim = FitRightLim = 0;
  nInitScanPoints = 0;
  szLoadPath[0] = '\0';
  pfnFreeNonlinearDetectionArrays = nullptr;
  pfnReapplyNonlinearDetection = nullptr;
  pfnDestroyDataPlots = nullptr;
  pfnSerialFitRunning = nullptr;
  pfnComponentIncluded = nullptr;
  pfnExtrapolateInitialDataLeft = nullptr;
  pfnExtrapolateInitialDataRight = nullptr;
}
