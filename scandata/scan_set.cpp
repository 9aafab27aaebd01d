/*
 * Manages the memory of the global scan set and its load list. AllocScanSlots creates the empty
 * per-scan tables, a loader fills in the point counts, radii and signals, MakeScanWorkArrays adds
 * the fit arrays, views and curves of one scan, and FreeScanSet releases it all. Scans, points and
 * list entries are counted from 1, and nScans and pnScanPoints give the sizes used for freeing, so
 * they must match what was allocated. BuildFileListFromScans goes the other way and derives a load
 * list from the set in memory.
 */
#include "scandata/scan_set.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <type_traits>

#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"
#include "scandata/radial_grid.h"

namespace {

// The slots come by reference and are cleared after deletion, so a missing table, an empty slot or
// a second call does no harm.
template <class T>
void DeleteObject(T**& slots, int i) {
  if (slots && slots[i]) {
    delete slots[i];
    slots[i] = nullptr;
  }
}

// Frees only the table; the objects its slots point to must be gone before, or their addresses are
// lost.
template <class T>
void DeletePointerArray(T**& slots) {
  delete[] slots;
  slots = nullptr;
}

// n must be the length the array was allocated with, which is why FreeScanSet reads it from
// pnScanPoints.
void FreePointArray(float** slots, int i, int n) {
  if (slots && slots[i]) {
    free_vector(slots[i], 1, n);
    slots[i] = nullptr;
  }
}

void FreeIntArray(int*& v, int n) {
  if (v) free_ivector(v, 1, n);
  v = nullptr;
}

}  // namespace

// Null until it is installed; FreeScanSet tests it before calling.
void (*pfnFreeIsoConcentrationTable)() = nullptr;

// The hooks run first, while the arrays and counts still exist. Can be called with no set loaded:
// the loop then has no passes and null tables are passed over.
void FreeScanSet() {
  if (pfnScanSetReleasing) pfnScanSetReleasing();
  if (pfnFreeIsoConcentrationTable) pfnFreeIsoConcentrationTable();
  if (pfnFreeNonlinearDetectionArrays) pfnFreeNonlinearDetectionArrays();

  for (int i = 1; i <= nScans; ++i) {
    // Read before the loop frees anything; pnScanPoints itself must survive until all scans are
    // done.
    const int n = pnScanPoints ? pnScanPoints[i] : 0;
    if (ppScanFileName && ppScanFileName[i]) {
      delete[] ppScanFileName[i];
      ppScanFileName[i] = nullptr;
    }
    FreePointArray(ppScanRadius, i, n);
    FreePointArray(ppScanFit, i, n);
    FreePointArray(ppScanSpeciesSignal, i, n);
    FreePointArray(ppScanResidual, i, n);
    FreePointArray(ppScanSignal, i, n);
    FreePointArray(ppScanStdDev, i, n);
    DeleteObject(ppRadiusVec, i);
    DeleteObject(ppSignalVec, i);
    DeleteObject(ppStdDevVec, i);
    DeleteObject(ppFitVec, i);
    DeleteObject(ppResidualVec, i);
    DeleteObject(ppDataCurve, i);
    DeleteObject(ppStdDevCurve, i);
    DeleteObject(ppFitCurve, i);
    DeleteObject(ppResidualCurve, i);
  }

  DeletePointerArray(ppScanFileName);
  DeletePointerArray(ppScanRadius);
  DeletePointerArray(ppScanFit);
  DeletePointerArray(ppScanSpeciesSignal);
  DeletePointerArray(ppScanResidual);
  DeletePointerArray(ppScanSignal);
  DeletePointerArray(ppScanStdDev);
  delete[] pScanHeaders;
  pScanHeaders = nullptr;
  delete[] pDLSHeaders;
  pDLSHeaders = nullptr;
  DeletePointerArray(ppRadiusVec);
  DeletePointerArray(ppSignalVec);
  DeletePointerArray(ppStdDevVec);
  DeletePointerArray(ppFitVec);
  DeletePointerArray(ppResidualVec);
  DeletePointerArray(ppDataCurve);
  DeletePointerArray(ppStdDevCurve);
  DeletePointerArray(ppFitCurve);
  DeletePointerArray(ppResidualCurve);

  // The grid is released before the per-scan counts: it is freed with the count it was built for.
  FreeCommonRadialGrid(nScans);
  FreeIntArray(pnScanPoints, nScans);
  FreeIntArray(pnScanOrder, nScans);
  FreeIntArray(pnFitFirstPoint, nScans);
  FreeIntArray(pnFitLastPoint, nScans);

  if (pfnDestroyDataPlots) pfnDestroyDataPlots();

  // Cleared only now, because the loop and the sized frees above take their range from it.
  nScans = 0;
  bSRangeWarningAccepted = 0;
  bChangedSinceRun = 1;
}

// Tables get n + 1 slots so that index n is valid, and they start out null, so a partly filled set
// can still be released. Existing pointers are overwritten, so an earlier set must be freed first.
// The caller sets nScans and the header records itself.
void AllocScanSlots(int n) {
  auto slots = [n](auto**& array) { array = new std::remove_reference_t<decltype(*array)>[n + 1](); };
  slots(ppScanFileName);
  slots(ppScanRadius);
  slots(ppScanSignal);
  slots(ppScanStdDev);
  slots(ppScanFit);
  slots(ppScanSpeciesSignal);
  slots(ppScanResidual);
  slots(ppRadiusVec);
  slots(ppSignalVec);
  slots(ppFitVec);
  slots(ppResidualVec);
  slots(ppStdDevVec);
  slots(ppDataCurve);
  slots(ppFitCurve);
  slots(ppResidualCurve);
  slots(ppStdDevCurve);
  for (int** index : {&pnScanOrder, &pnScanPoints, &pnFitFirstPoint, &pnFitLastPoint}) *index = ivector(1, n);
  // Order of loading until the scans are sorted by time.
  for (int i = 1; i <= n; ++i) pnScanOrder[i] = i;
}

CVector* MakeScanView(float* array, int n) {
  auto* v = new CVector();
  v->AttachFrom(array, static_cast<std::uint32_t>(n), 1);
  return v;
}

// Needs pnScanPoints[i], ppScanRadius[i] and ppScanSignal[i] to be set. The third column gets no
// view or curve here.
void MakeScanWorkArrays(int i) {
  const int n = pnScanPoints[i];
  ppScanFit[i] = vector(1, n);
  ppScanSpeciesSignal[i] = vector(1, n);
  ppScanResidual[i] = vector(1, n);
  // Before any fit the residuals equal the signal, as if the fitted curve were zero. The + 1 skips
  // the unused element 0.
  std::copy(ppScanSignal[i] + 1, ppScanSignal[i] + n + 1, ppScanResidual[i] + 1);
  pnFitFirstPoint[i] = 1;
  pnFitLastPoint[i] = n;
  ppRadiusVec[i] = MakeScanView(ppScanRadius[i], n);
  ppSignalVec[i] = MakeScanView(ppScanSignal[i], n);
  ppFitVec[i] = MakeScanView(ppScanFit[i], n);
  ppResidualVec[i] = MakeScanView(ppScanResidual[i], n);
  ppDataCurve[i] = new CCurve(ppRadiusVec[i], ppSignalVec[i]);
  ppFitCurve[i] = new CCurve(ppRadiusVec[i], ppFitVec[i]);
  ppResidualCurve[i] = new CCurve(ppRadiusVec[i], ppResidualVec[i]);
}

void FreeFileList() {
  if (ppTmpFileName) {
    for (int i = 1; i <= nTmpFileNames; ++i) delete[] ppTmpFileName[i];
    delete[] ppTmpFileName;
    ppTmpFileName = nullptr;
  }
  nTmpFileNames = 0;
}

// excluded is a scan's index, not its place in time; 0 or an index out of range leaves nothing
// out. With the time order 2, 3, 1 and excluded 3, the list holds scan 2 and then scan 1.
void BuildFileListFromScans(int excluded) {
  if (nTmpFileNames > 0 || ppTmpFileName) FreeFileList();

  std::string folder = szLoadPath;
  while (!folder.empty() && IsPathSeparator(folder.back())) folder.pop_back();
  // A single-file load leaves that file's path in szLoadPath; its entries live beside it.
  std::error_code ec;
  // The error code keeps the test from throwing; a path that cannot be examined is treated as a
  // folder.
  if (!folder.empty() && std::filesystem::is_regular_file(folder, ec)) {
    const PathParts file = SplitPath(folder);
    folder = file.drive + file.dir;
    while (!folder.empty() && IsPathSeparator(folder.back())) folder.pop_back();
  }
  // The dummy name "x" makes SplitPath take the whole folder as drive and directory instead of
  // reading its last part as a file name.
  const PathParts dataFolder = SplitPath(folder + "/x");
  CopyToBuffer(szDataDrive, kPathChars, dataFolder.drive);
  CopyToBuffer(szDataDir, kPathChars, dataFolder.dir);

  const bool leaveOut = excluded > 0 && excluded <= nScans;
  nTmpFileNames = leaveOut ? nScans - 1 : nScans;
  if (nTmpFileNames < 0) nTmpFileNames = 0;
  ppTmpFileName = new char*[nTmpFileNames + 1]();

  int entry = 0;
  for (int k = 1; k <= nScans && entry < nTmpFileNames; ++k) {
    const int i = pnScanOrder ? pnScanOrder[k] : k;
    if (i == excluded) continue;
    const PathParts scan = SplitPath(ppScanFileName && ppScanFileName[i] ? ppScanFileName[i] : "");
    // Overwritten on each pass, so the data name and extension end up as those of the last scan
    // listed.
    CopyToBuffer(szDataName, kPathChars, scan.name);
    CopyToBuffer(szDataExt, kPathChars, scan.ext);
    ppTmpFileName[++entry] = new char[kPathChars];
    CopyToBuffer(ppTmpFileName[entry], kPathChars,
                 std::string(szDataDrive) + szDataDir + scan.name + scan.ext);
  }
  // Set to the entries really created, since FreeFileList walks exactly this many.
  nTmpFileNames = entry;
}
