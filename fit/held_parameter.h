#pragma once
// A parameter that the error-surface tools hold at trial values: a fit-vector entry together with
// the model value behind it and that value's own fit flag.  A trial value goes into both; holding
// clears both flags.
//
// Thread: GUI thread.

#include "fit/globals.h"
#include "lammsystems/globals.h"

struct HeldParameter {
  int entry;       // 1..nFitParams
  float* model;    // the model value beside the entry
  int* modelFlag;  // its fit flag

  void Hold() const {
    pbFitParams[entry] = 0;
    *modelFlag = 0;
  }
  void Apply(float value) const {
    pFitParams[entry] = value;
    *model = value;
  }
  void SetModelValue(float value) const { *model = value; }

  static HeldParameter SOfComponent1() { return {5, &pS[1], &pbFitS[1]}; }
  static HeldParameter MOrDOfComponent1() { return {1, &pMorD[1], &pbFitMorD[1]}; }
  static HeldParameter SOfSpecies1() { return {5, &xNonidealS1, &bFitNonidealS1}; }
  static HeldParameter SOfSpecies2() { return {6, &xNonidealS2, &bFitNonidealS2}; }
  static HeldParameter Log10K() { return {3, &xAssocLog10K, &bFitAssocLog10K}; }
};
