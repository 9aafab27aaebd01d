#pragma once
// The tables of the M* screen: per data set i = 1..nMSSets (entry 0 unused) the working copy of the
// scan and what the M* transformation (equilibrium/mstar_transform.h) computes from it.  Per-point
// arrays are 1-based (slot 0 unused) over the set's nMSPoints[i] points.  The screen makes them when
// it is entered (InitMStarSets) and empties them when it is left (FreeMStarSets); they outlive each
// recomputation because the screen's plots, readouts and copy commands read them.  One object for
// the program, reached through MStar(); a start-state restore empties it.
//
// GUI thread only.

#include <vector>

struct MStarTables {
  int nMSSets = 0;                                         // sets of the tables (nScans at entry)
  std::vector<int> nMSPoints;                              // points of the working copy
  std::vector<int> nMSPrepended;                           // points added before the first data point
  std::vector<int> nMSFirstFit, nMSLastFit;                // fit limits of the scan, shifted
  std::vector<int> nMSMeniscusIndex, nMSBottomIndex;       // point nearest to m, resp. b
  std::vector<std::vector<float>> pMSSignal;               // copy of the scan's signal, 0 at added points
  std::vector<std::vector<float>> pMSRadius;               // cm, with the added points
  std::vector<std::vector<float>> pMSFit;                  // c(M) smoothing: the fitted curve in m..b
  std::vector<std::vector<float>> pMSWork;                 // working signal of M* and the hinge point
  std::vector<std::vector<float>> pMStar, pMStarFit;       // kDa
  std::vector<std::vector<float>> pMSR2;                   // cm^2
  std::vector<std::vector<float>> pMSLnC, pMSLnCSmooth;    // ln(c - c_b)
  std::vector<std::vector<float>> pMSCorr, pMSCorrSmooth;  // c - c_b
  std::vector<std::vector<float>> pMSLnCLine, pMSLnCFit;
  std::vector<std::vector<float>> pMwappLnC, pMwappDcDr, pMwappFit;  // kDa
  // The small curves of each set, 1-based: 100 points each for the three extrapolation and
  // baseline curves, 2 for the meniscus marker, 1 for the Mwavg marker.
  std::vector<std::vector<float>> pMSMeniscusCurveX, pMSMeniscusCurveY;
  std::vector<std::vector<float>> pMSBottomCurveX, pMSBottomCurveY;
  std::vector<std::vector<float>> pMSBaselineCurveX, pMSBaselineCurveY;
  std::vector<std::vector<float>> pMSMeniscusMarkerX, pMSMeniscusMarkerY;
  std::vector<std::vector<float>> pMSMwavgMarkerX, pMSMwavgMarkerY;
  std::vector<float> xMSBuoyantFactor;   // k, mol/g per cm^2
  std::vector<float> xMSMeniscusSignal;  // a_i above the baseline (A0 or Ja), >= 0
  std::vector<float> xMSLinearFitM;      // kDa, from the line of ln c on r^2
  std::vector<float> xMSMwavg;           // kDa, M* extrapolated to the bottom
  std::vector<int> nMSSetProblem;        // 0, or why the set is skipped (mstar_transform.h)
};

// The program's M* tables (defined in equilibrium/globals.cpp).
MStarTables& MStar();
