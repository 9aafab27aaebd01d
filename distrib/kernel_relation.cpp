/*
 * Turns one grid point of a continuous distribution into the s, D and vbar that a kernel needs.
 * DeriveKernelSpecies reads the point's stored s and M, and the first model flag that matches
 * picks the relation, so the order of the tests decides when several flags are set. The helpers
 * return a Species. Its s, and its M when the relation computed one, go back into the same grid
 * arrays, so a later call starts from the stored results. Two-dimensional models keep their
 * species in the pMCD2D arrays instead.
 */
#include "distrib/kernel_relation.h"

#include <cmath>

#include "distrib/globals.h"
#include "distrib/model_families.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "numerics/hydrodynamics.h"
#include "numerics/mofs_table.h"
#include "numerics/physics.h"
#include "numerics/rods.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

// Light-scattering data are answered before the scan check, so they need no scans: 293.15 K gives
// 20.
float ContiRelationTemperature() {
  const ScanSetView scans = LoadedScans();
  if (bDLSData) return xTemperatureK - 273.15f;
  if (nScans < 1 || !scans.HasHeaders()) return 20.0f;
  return scans.Header(nScans).fTemperature;
}

namespace {

// hasM stays false where M is the input, as in the c(M) branches, so the stored mass is not
// rewritten there.
struct Species {
  double s = 0, D = 0, M = 0;
  bool hasM = false;  // the relation computed M: store it in pMCDGridAlt
};

// Point 1 of the models whose first point is a discrete species given by s and M.
Species DiscreteSpeciesByMS(float T) {
  Species p;
  p.s = xDiscreteS;
  p.M = xDiscreteM;
  p.D = DFromMS(xDiscreteM, xDiscreteS, T);
  p.hasM = true;
  return p;
}

// Plain c(s): M from the global f/f0, D of that particle.
Species PlainCs(double s, float T) {
  Species p;
  p.s = s;
  p.M = CalculateM(static_cast<float>(s));
  p.D = DFromM(static_cast<float>(p.M), T);
  p.hasM = true;
  return p;
}

// D follows from the pair M and s, not from M alone as in PlainCs, so the relation that supplied M
// also decides D.
Species WithMFromS(double s, double M, float T) {
  Species p;
  p.s = s;
  p.M = M;
  p.D = DFromMS(static_cast<float>(M), static_cast<float>(s), T);
  p.hasM = true;
  return p;
}

Species TwoDimensional(int i, float T) {
  Species p;
  if (bCsff0PlusDiscrete && i == 1) {
    pMCD2DS[1] = xDiscreteS;
    pMCD2DM[1] = xDiscreteM;
    p.s = xDiscreteS;
    p.M = xDiscreteM;
    p.D = xDiscreteM == 0 ? 0.0 : DFromMS(xDiscreteM, xDiscreteS, T);
    pMCD2DFf0[1] = FrictionalRatioFromMS(xDiscreteM, xDiscreteS, VBAR, fBufferDensity, RELVISCOSITY);
  } else {
    p.s = pMCD2DS[i];
    p.M = pMCD2DM[i];
    p.D = DFromMS(pMCD2DM[i], pMCD2DS[i], T);
  }
  pMCD2DD[i] = static_cast<float>(p.D);
  pMCD2DRh[i] = StokesEinsteinD(static_cast<float>(p.D), T) * 1e9f;
  return p;
}

// Rows 15 to 18: the discrete-point family not caught before, invariant D, rods, plain c(M).
Species LaterRows(int i, double s, double M, float T) {
  Species p;
  p.s = s;
  if (IsDiscretePointFamily()) {
    if (i == 1) {
      if (bCsPlusDiscreteD) {
        // xDiscreteD is held in units of 1e-7 cm^2/s: 6 becomes 6e-7. M then follows from s and D.
        p.D = xDiscreteD * 1e-7;
        p.s = xDiscreteS;
        p.M = MFromSD(xDiscreteS, static_cast<float>(p.D), T);
        p.hasM = true;
        return p;
      }
      // With the M(s) table the discrete point takes its M and D like the c(s) model with one
      // discrete component, not the previous point's values.
      return DiscreteSpeciesByMS(T);
    }
    if (bCsWithMsTable) return WithMFromS(s, MFromSTable(s, T), T);
    p = PlainCs(s, T);
    if (bCsPlusNonidealDiscrete) {
      xNonidealS1 = static_cast<float>(p.s);
      xNonidealD1 = static_cast<float>(p.D);
    }
    return p;
  }
  if (bCsInvariantD) {
    p.D = xInvariantD * 1e-7;
    p.M = MFromSD(static_cast<float>(s), static_cast<float>(p.D), T);
    p.hasM = true;
    return p;
  }
  if (bCsLinearRods) return WithMFromS(s, CalculateMofSforLinearRod(s, xRodMassPerLength), T);
  // Here M is the input and s the result: D comes from M, then s from both. M itself is left as
  // stored.
  p.M = M;
  p.D = DFromM(static_cast<float>(M), T);
  p.s = SFromMD(static_cast<float>(M), static_cast<float>(p.D), T);
  return p;
}

}  // namespace

void DeriveKernelSpecies(int i, float T, double* sOut, double* DOut, double* vbarOut) {
  // A missing array or an index beyond nMCDGridPoints reads as 0 instead of running off the grid.
  const double M = pMCDGridAlt && i <= nMCDGridPoints ? pMCDGridAlt[i] : 0.0;
  xCurrentM = M;
  const double grid = pMCDGrid && i <= nMCDGridPoints ? pMCDGrid[i] : 0.0;
  double vbar = VBAR;
  Species p;
  p.s = grid;
  p.M = M;
  if (IsLightScatteringModel()) {
    // The alternate grid holds log10 of D for this model: -7 gives 1e-7. The early return skips
    // the write-back, so both grids stay as they are.
    p.D = std::pow(10.0, M);
    *sOut = p.s, *DOut = p.D, *vbarOut = vbar;
    return;
  }
  if (bCMWithVbarPrior) {
    // VBARRHO is the product with VBAR, so the two change together, and before D and s are
    // derived.
    VBAR = static_cast<float>(VbarFromMass(static_cast<float>(M)));
    VBARRHO = fBufferDensity * VBAR;
    vbar = VBAR;
    p.D = DFromM(static_cast<float>(M), T);
    p.s = SFromMD(static_cast<float>(M), static_cast<float>(p.D), T);
  } else if (bCMPowerLaw) {
    p.s = SFromM(static_cast<float>(M));
    p.D = DFromMS(static_cast<float>(M), static_cast<float>(p.s), T);
  } else if (bCMInvariantD && !bElectrophoresisCv) {
    // In this model xFrictionalRatio carries the fixed D in units of 1e-7 cm^2/s, not a ratio.
    p.D = xFrictionalRatio * 1e-7;
    // The factor 1e13 turns seconds into S. There is no buoyancy term, so M acts as a buoyant
    // mass.
    p.s = 1e13 * M * p.D / RTOfKelvin(T + 273.15);
  } else if (bElectrophoresisCv) {
    p.D = xCvConstantD * 1e-7;
  } else if (bLsGStar) {
    p.D = 0;
  } else if (bLsGStarPlusDiscrete) {
    if (i == 1) {
      p = DiscreteSpeciesByMS(T);
      pMCDGrid[1] = xDiscreteS;
    } else {
      p.D = 0;
    }
  } else if (IsTwoDimensionalModel()) {
    p = TwoDimensional(i, T);
  } else if (bMCDinS) {
    p = PlainCs(grid, T);
  } else if (bCsBimodalFf0 || bCsBimodalFf0PlusDiscrete) {
    if (bCsBimodalFf0PlusDiscrete && i == 1) {
      p = DiscreteSpeciesByMS(T);
      pMCDGrid[1] = xDiscreteS;
    } else if (xBimodalSLow <= grid && grid <= xBimodalSHigh) {
      // Both limits count as inside: with 4 and 6, s = 4 and s = 6 take the second f/f0.
      p.M = CalculateMff02(static_cast<float>(grid), xFf0Second);
      p.D = DFromMff0(static_cast<float>(p.M), T, xFf0Second);
      p.hasM = true;
    } else {
      p = PlainCs(grid, T);
    }
  } else if (bCsFixFf0FloatVbar) {
    p = WithMFromS(grid, CalculateM(static_cast<float>(grid)), T);
  } else if (bCsScalingLaw) {
    p = WithMFromS(grid, MFromSPowerLaw(static_cast<float>(grid), xScalingKs, xScalingBs), T);
  } else if (bFMScalingLaw) {
    p.s = SFromMPowerLaw(static_cast<float>(M), xScalingKs, xScalingBs);
    p.D = bFMNoDiffusion ? 0.0 : DFromMS(static_cast<float>(M), static_cast<float>(p.s), T);
  } else if (bCsWormlikeChain) {
    p = WithMFromS(grid, CalculateMofSforWormLikeChain(static_cast<float>(grid)), T);
  } else if (bCsConformationalChange) {
    // All s inside the closed range share one mass, so D there grows in proportion to s.
    const bool inside = xConfChangeSMin <= grid && grid <= xConfChangeSMax;
    p = WithMFromS(grid, inside ? static_cast<double>(xConfChangeM) : CalculateM(static_cast<float>(grid)),
                   T);
  } else {
    p = LaterRows(i, grid, M, T);
  }
  if (p.hasM && pMCDGridAlt && i <= nMCDGridPoints) pMCDGridAlt[i] = static_cast<float>(p.M);
  // Replaces the mass read on entry, which the relation has superseded.
  if (p.hasM) xCurrentM = p.M;
  if (!IsTwoDimensionalModel() && pMCDGrid && i <= nMCDGridPoints) pMCDGrid[i] = static_cast<float>(p.s);
  *sOut = p.s;
  *DOut = p.D;
  *vbarOut = vbar;
}
