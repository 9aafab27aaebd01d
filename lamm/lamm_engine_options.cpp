/*
 * Turns the stored global option variables into plain option values: integer flags become bools by
 * comparison with zero, and the engine options take their output part from the smaller function,
 * so both agree.
 */
#include "lamm/lamm_engine_options.h"

#include "lamm/globals.h"
#include "scandata/globals.h"

LammOutputOptions StoredLammOutputOptions() {
  LammOutputOptions o;
  o.rampOmega = bRampOmega != 0;
  o.absorbanceOptics = bAbsorbanceData != 0;
  return o;
}

LammEngineOptions StoredLammEngineOptions() {
  LammEngineOptions o;
  o.movingFrame = bMovingHatAlgorithm != 0;
  o.staticGrid = bClaverieAlgorithm != 0;
  o.fixedDt = bFixedDt != 0;
  o.autoSGrid = bAutoSGrid != 0;
  o.sGridValue = xAutoSGridValue;
  o.truncateGrid = bTruncateGrid != 0;
  o.twoZoneGrid = bTwoZoneStaticGrid != 0;
  o.shutOffBackDiffusion = bShutOffBackDiffusion != 0;
  o.output = StoredLammOutputOptions();
  return o;
}
