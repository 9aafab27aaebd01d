#pragma once
// Releasing the loaded scan set and keeping its load list (the full paths from which the set is
// read again).  The loaders call FreeScanSet before they allocate a new set (also after a failed
// read, with nScans set to the slots filled so far); the Exit command calls it too.  The load
// list outlives the set: only FreeFileList, BuildFileListFromScans and the list-file commands
// replace it.
//
// Thread: GUI thread only (the set is global state read by the workers).

class CVector;

// Releases the whole set: first what the window shows of it (pfnScanSetReleasing), the
// nonlinear-detection arrays (pfnFreeNonlinearDetectionArrays),
// every per-scan array, view, curve and name, the per-scan pointer and value arrays, the common
// grid and noise arrays (FreeCommonRadialGrid) and the three data panes (pfnDestroyDataPlots).
// Afterwards nScans = 0, every per-scan pointer is null, bSRangeWarningAccepted = 0 and
// bChangedSinceRun = 1.  Never fails; tolerates null arrays and entries (a partly built set).
void FreeScanSet();
// Called first by FreeScanSet: the distributions' total-concentration level table, which describes
// the set being released (null: nothing).
extern void (*pfnFreeIsoConcentrationTable)();

// Allocates the per-scan pointer arrays (names, point arrays, views, curves) and the 1-based
// index vectors (point counts, time order, fit ranges) of a new set of n scans, every slot empty
// and pnScanOrder[i] = i; the header records are the caller's.  The previous set must have been
// released (FreeScanSet).  nScans is not changed.
void AllocScanSlots(int n);

// The arrays, views and curves of slot i once its radii and signal are read (pnScanPoints[i]
// points): ppScanFit and ppScanSpeciesSignal at 0, ppScanResidual a copy of the signal, the fit
// range 1..n, the four views and the data, fit and residual curves.
void MakeScanWorkArrays(int i);
// A new non-owning view of array[1..n] (the caller deletes it).
CVector* MakeScanView(float* array, int n);

// Deletes the load list entries 1..nTmpFileNames and the list; nTmpFileNames = 0.
void FreeFileList();

// Replaces the load list by the full paths of the loaded scans in time order (pnScanOrder),
// leaving out the scan whose file-order index is excluded (0: none).  The folder of the entries
// is szLoadPath (a trailing separator removed); when szLoadPath names a file rather than a
// folder (a single-file load), that file's folder is used.  szDataDrive and szDataDir receive
// the folder, szDataName and szDataExt the name and extension of the last entry.
void BuildFileListFromScans(int excluded);
