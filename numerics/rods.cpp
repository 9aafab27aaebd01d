#include "numerics/rods.h"

#include <cmath>
#include <string>

#include "numerics/globals.h"
#include "numerics/hydrodynamics.h"
#include "numerics/matrix_file.h"
#include "numerics/nrutil.h"
#include "numerics/physics.h"
#include "numerics/roots.h"
#include "platform/core/services.h"

using numerics_detail::RelationGuard;

double SFromMLinearRod(double mass) {
  const double ml = xRodMassPerLength;
  if (mass <= 1 || ml <= 1) return 0.0;
  const double length = mass / ml * 1e-9;                           // m
  const double volume = mass / AVOGADRO * VBAR * 1e-6;              // m^3
  const double diameter = std::sqrt(4.0 * volume / (PI * length));  // m
  const double p = length / diameter;
  const double eta = static_cast<double>(STANDARDVISCOSITY) * RELVISCOSITY;
  if (p < 1) {  // shorter than wide: the compact sphere
    const double r0 = CalculateRadius(static_cast<float>(mass), VBAR);
    return (1.0 - VBARRHO) * mass * (BOLTZMANN * 1e4 / (6.0 * PI * eta * r0)) / RGAS * 1e13;
  }
  const double gamma = p >= 10 ? 0.386 : 0.312 + 0.561 / p + 0.1 / (p * p);
  return (std::log(p) + gamma) * ml * 1e9 * (1.0 - VBARRHO) / (3.0 * AVOGADRO * PI * eta * 1000.0) * 1e13;
}

double LinearRodSResidual(double mass) { return SFromMLinearRod(mass) - xRodTargetS; }

double CalculateMofSforLinearRod(double s, double massPerLength) {
  xRodTargetS = s;
  xRodMassPerLength = massPerLength;
  if (VBAR <= 0) {
    RelationGuard("VBAR <= 0 in function CalculateMofSforLinearRod");
    return 0.0;
  }
  if (STANDARDVISCOSITY * RELVISCOSITY <= 0) {
    RelationGuard("STANDARDVISCOSITY*RELVISCOSITY <= 0 in function CalculateMofSforLinearRod");
    return 0.0;
  }
  // The brackets below halve and double until s is passed; without a positive s nothing
  // sediments and there is no mass to find.
  if (!(s > 0)) return 0.0;
  // A rod of at most 1 g/mol per nm has no s (SFromMLinearRod is 0): no bracket would ever pass s.
  if (!(massPerLength > 1)) {
    RelationGuard("mass per length <= 1 in function CalculateMofSforLinearRod");
    return 0.0;
  }
  const double sphereMass = CalculateMff02(static_cast<float>(s), 1.0f);
  double lower = sphereMass, upper = sphereMass;
  while (LinearRodSResidual(lower) >= 0) lower *= 0.5;
  // s of a thin rod grows only as ln M: a high s may lie beyond any mass (and beyond the range
  // of double).  As the worm-like chain does, such an s gets the bracket where the search stops.
  while (LinearRodSResidual(upper) <= 0) {
    upper *= 2.0;
    if (upper > kMaxRodMass) return upper;
  }
  return zbrent(LinearRodSResidual, lower, upper, 1.0);
}

float SFromMWormLikeChain(float mass) {
  // The chain relations keep their own rounded constants.
  constexpr double kNA = 6.023e23;
  constexpr double kInvPi = 0.3182686187141948;  // 1 / 3.142
  const double area = xWlcCrossSection, persistence = xWlcPersistenceLength;
  const double m0 = xWlcMonomerMw, h = xWlcHydration, v = VBAR;
  const double kuhn = 2.0 * persistence;                                         // nm
  const double lengthPerMonomer = m0 * v * 1e21 / kNA / area;                    // nm
  const double hydratedDensity = (h * m0 + m0) / (v * m0 + h * m0);              // g/ml
  const double hydratedVolume = (h * m0 + m0) * 1e21 / (hydratedDensity * kNA);  // nm^3
  const double hydratedArea = hydratedVolume / lengthPerMonomer;                 // nm^2
  const double hydratedDiameter = 2.0 * std::sqrt(hydratedArea * kInvPi);
  const double ml = m0 / lengthPerMonomer;
  const double d = hydratedDiameter / kuhn;  // reduced diameter
  const double length = mass / (kuhn * ml);  // reduced contour length
  if (mass < m0) return 0.0f;
  if (length <= 0) return 0.0f;
  if (length < 0.1) {
    xRodMassPerLength = ml;
    return static_cast<float>(SFromMLinearRod(mass));
  }
  const double d2 = d * d, d3 = d2 * d, d4 = d3 * d;
  double q;
  if (length < 2.4) {
    const double b1 = 1 - 0.01412 * d2 + 0.00592 * d4;
    const double b2 = 0.3863 - 0.1667 * d + 0.0016 * d2 - 0.0224 * d3 - 0.0007 * d4;
    const double b3 = 0.1667 + 0.0222 * d2 + 0.0017 * d4;
    const double b4 = 0.01883 - 0.00789 * d2 - 0.00038 * d4;
    const double b5 = -0.002039 + 0.000805 * d2 + 0.000017 * d4;
    const double b6 = 0.04167 * d + 0.00567 * d3;
    const double b7 = 0.5 + 0.0786 * d - 0.0094 * d2 + 0.0107 * d3 + 0.0039 * d4;
    const double b8 = -0.0625 + 0.00132 * d2 - 0.00055 * d4;
    const double b9 = 0.001302 * d + 0.000181 * d3;
    const double b10 = 0.001953 - 0.000064 * d2 + 0.000027 * d4;
    const double l = length, r = d / length, lnLd = std::log(length / d);
    q = b1 * lnLd + b2 + b3 * l + b4 * l * l + b5 * l * l * l + b6 * r * lnLd + b7 * r + b8 * r * r +
        b9 * r * r * r + b10 * r * r * r * r;
  } else {
    const double lnD = std::log(d);
    const double c2 =
        -lnD * (1 - 0.01412 * d2 + 0.00592 * d4) - 1.0561 - 0.1667 * d - 0.19 * d2 - 0.0224 * d3 + 0.019 * d4;
    const double c3 = 0.1382 + 0.691 * d2;
    const double c4 =
        -lnD * (0.04167 * d2 + 0.00567 * d4) - 0.3301 + 0.5 * d - 0.5854 * d2 - 0.0094 * d3 - 0.0421 * d4;
    const double c5 = -0.03 + 0.1209 * d2 + 0.0259 * d4;
    const double rootL = std::sqrt(length);
    q = 1.843 * rootL + c2 + c3 / rootL + c4 / length + c5 / (length * rootL);
  }
  // Friction in water at 20 C (0.01 poise, lengths in cm), buoyancy of water at 20 C fixed at 0.27.
  const double friction = 0.09426 * length * kuhn * 1e-7 / q;  // g/s
  const double s20w = (ml * kuhn * length) * 1e13 * 0.27 / (kNA * friction);
  return SFromS20w(static_cast<float>(s20w));
}

float WormChainSResidual(float mass) { return xWlcTargetS - SFromMWormLikeChain(mass); }

float CalculateMofSforWormLikeChain(float s) {
  const float sphereMass = CalculateMff02(s, 1.0f);
  if (sphereMass < xWlcMonomerMw) return sphereMass;
  float lower = sphereMass;
  while (SFromMWormLikeChain(lower) > s) {
    lower /= 3.0f;
    if (lower < xWlcMonomerMw) return lower;
  }
  float upper = 100.0f * sphereMass;
  while (SFromMWormLikeChain(upper) < s) {
    upper *= 3.0f;
    if (upper > 1e20f) return upper;
  }
  xWlcTargetS = s;
  bWlcBracketWarning = 1;
  return zbrentf(WormChainSResidual, lower, upper, 0.001f * s);
}

bool WriteWormChainMofS(const float* grid, const float* gridM, int n) {
  const float vrho20 = VBAR * STANDARDDENSITY;  // single precision, as VBARRHO
  const double buoyancyRatio = (1.0 - vrho20) / (1.0 - VBARRHO);
  const double s20wFactor =
      buoyancyRatio * (static_cast<double>(STANDARDVISCOSITY) * RELVISCOSITY) / STANDARDVISCOSITY;
  double** table = dmatrix(1, n, 1, 2);
  if (!table) return false;
  for (int i = 1; i <= n; ++i) {
    table[i][1] = s20wFactor * grid[i];
    table[i][2] = buoyancyRatio * gridM[i] * 0.001;
  }
  const std::string path =
      szWormChainMofsFile.empty() ? platform::ProgramFolder() + "~WormChain_mofs.dat" : szWormChainMofsFile;
  const bool written = WriteDMatrixRows(table, 1, n, 1, 2, path.c_str());
  free_dmatrix(table, 1, n, 1, 2);
  return written;
}
