/*
 * Builds one table that ties the numbers of a data set's parameter file to the program globals
 * they come from and return to. Each row has a getter for the number written and a setter for the
 * number read, and may carry a test and a name. Entries() builds the table once, group by group in
 * file order, so a row's position equals its entry number. On reading, ReadNumbers fetches the
 * stored numbers and Converted turns one into a value its row accepts. The setter comes after
 * that, because setters cast without checking.
 */
#include "app/parameter_file_entries.h"

#include <climits>
#include <cmath>

#include "distrib/globals.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "numerics/cvector.h"
#include "numerics/globals.h"
#include "scandata/globals.h"

namespace tmpparams {

namespace {

bool NonNegative(double v) { return v >= 0; }
// Tested after truncation: a stored 0.9 arrives as 0 and is refused, while 1.7 arrives as 1 and
// passes.
bool Positive(double v) { return v >= 1; }

// The row keeps a reference to the global itself, so that object must outlive the static table and
// stay at its address. A non-zero value of another size is still written as 1.
template <class T>
Entry FlagEntry(int i, T& global, Missing missing = Missing::Zero) {
  Entry e;
  e.index = i;
  e.kind = Kind::Flag;
  e.get = [&global] { return global ? 1.0 : 0.0; };
  e.set = [&global](double v) { global = static_cast<T>(v); };
  e.missing = missing;
  return e;
}

// Unlike a flag, the number keeps its size, and a missing entry leaves the global alone. The
// setter's cast needs a number already made whole and within the integer range, which is the work
// of Converted.
template <class T>
Entry IntEntry(int i, T& global, const char* name = "", std::function<bool(double)> usable = {}) {
  Entry e;
  e.index = i;
  e.kind = Kind::Int;
  e.get = [&global] { return static_cast<double>(global); };
  e.set = [&global](double v) { global = static_cast<T>(v); };
  e.name = name;
  e.usable = std::move(usable);
  return e;
}

template <class T>
Entry ValueEntry(int i, T& global, const char* name = "", std::function<bool(double)> usable = {}) {
  Entry e;
  e.index = i;
  e.kind = Kind::Value;
  e.get = [&global] { return static_cast<double>(global); };
  e.set = [&global](double v) { global = static_cast<T>(v); };
  e.name = name;
  e.usable = std::move(usable);
  return e;
}

// For entries whose number is computed, shared by several globals or indexed by component. A name
// is added through v.back(), which must happen before another row is pushed.
Entry Custom(int i, Kind kind, std::function<double()> get, std::function<void(double)> set,
             Missing missing = Missing::Unchanged) {
  Entry e;
  e.index = i;
  e.kind = kind;
  e.get = std::move(get);
  e.set = std::move(set);
  e.missing = missing;
  return e;
}

// Entries 1-36: component k's nine entries from 9(k - 1) + 1 on.
void Component(std::vector<Entry>& v, int k) {
  // Component 1 covers entries 1 to 9; component 4 has b = 27 and covers 28 to 36. The lambdas
  // take k by value because they run after this function has returned.
  const int b = 9 * (k - 1);
  // The component flags are Int rather than Flag, so a stored 2 stays 2, where a Flag row would
  // read it as 0.
  v.push_back(Custom(
      b + 1, Kind::Int, [k] { return static_cast<double>(pbComponentIncluded[k]); },
      [k](double x) { pbComponentIncluded[k] = static_cast<int>(x); }));
  v.push_back(Custom(
      b + 2, Kind::Value, [k] { return static_cast<double>(pConc[k]); },
      [k](double x) { pConc[k] = static_cast<float>(x); }));
  // Amplitudes solved by NNLS are stored as floated for the included components.
  v.push_back(Custom(
      b + 3, Kind::Int,
      [k] {
        return static_cast<double>(bConcentrationsByNNLS ? (pbComponentIncluded[k] ? 1 : 0) : pbFitConc[k]);
      },
      [k](double x) { pbFitConc[k] = static_cast<int>(x); }));
  v.push_back(Custom(
      b + 4, Kind::Value, [k] { return static_cast<double>(pMorD[k]); },
      [k](double x) { pMorD[k] = static_cast<float>(x); }));
  v.push_back(Custom(
      b + 5, Kind::Int, [k] { return static_cast<double>(pbFitMorD[k]); },
      [k](double x) { pbFitMorD[k] = static_cast<int>(x); }));
  v.push_back(Custom(
      b + 6, Kind::Value, [k] { return static_cast<double>(pS[k]); },
      [k](double x) { pS[k] = static_cast<float>(x); }));
  v.push_back(Custom(
      b + 7, Kind::Int, [k] { return static_cast<double>(pbFitS[k]); },
      [k](double x) { pbFitS[k] = static_cast<int>(x); }));
  v.push_back(Custom(
      b + 8, Kind::Value, [k] { return static_cast<double>(pCompExtra[k]); },
      [k](double x) { pCompExtra[k] = static_cast<float>(x); }));
  v.push_back(Custom(
      b + 9, Kind::Int, [k] { return static_cast<double>(pbFitCompExtra[k]); },
      [k](double x) { pbFitCompExtra[k] = static_cast<int>(x); }));
}

// Entries 37-94, always present.
void Model(std::vector<Entry>& v) {
  v.push_back(ValueEntry(37, xBaseline));
  // Written as 1 while the baseline is varied automatically, whatever bFitBaseline holds. Reading
  // sets bFitBaseline alone and leaves blocalAutoVaryBaseline as it is.
  v.push_back(Custom(
      38, Kind::Int, [] { return blocalAutoVaryBaseline ? 1.0 : static_cast<double>(bFitBaseline); },
      [](double x) { bFitBaseline = static_cast<int>(x); }));
  v.push_back(ValueEntry(39, Meniscus, "meniscus"));
  v.push_back(ValueEntry(40, Bottom, "bottom"));
  v.push_back(ValueEntry(41, FitLeftLim, "left fit limit"));
  v.push_back(ValueEntry(42, FitRightLim, "right fit limit"));
  v.push_back(IntEntry(43, nGridSize, "grid size", Positive));
  v.push_back(ValueEntry(44, xSpareParam20));
  v.push_back(IntEntry(45, blocalVaryMeniscus));
  v.push_back(ValueEntry(46, VBAR20, "vbar at 20 C"));
  v.push_back(IntEntry(47, blocalVaryBottom));
  v.push_back(ValueEntry(48, MAXMENISCUS, "upper meniscus bound"));
  v.push_back(ValueEntry(49, MINMENISCUS, "lower meniscus bound"));
  v.push_back(ValueEntry(50, MAXBOTTOM, "upper bottom bound"));
  v.push_back(ValueEntry(51, MINBOTTOM, "lower bottom bound"));
  v.push_back(ValueEntry(52, VBAR, "vbar"));
  v.push_back(ValueEntry(53, fBufferDensity, "buffer density"));
  v.push_back(FlagEntry(54, bLocalBaseline));
  v.push_back(FlagEntry(55, bLocalBottom));
  v.push_back(FlagEntry(56, bLocalMeniscus));
  v.push_back(FlagEntry(57, bLocalConc));
  v.push_back(FlagEntry(58, bAutoFEAlgorithm));
  v.push_back(FlagEntry(59, bFitMAndS));
  v.push_back(FlagEntry(60, bMovingHatAlgorithm));
  v.push_back(FlagEntry(61, bClaverieAlgorithm));
  v.push_back(ValueEntry(62, xFixedDt, "max dc/c", NonNegative));
  v.push_back(ValueEntry(63, xDtMinRelIncrease));
  v.push_back(ValueEntry(64, xDtTargetRelIncrease));
  v.push_back(ValueEntry(65, xFitTolerance, "fit tolerance", NonNegative));
  v.push_back(FlagEntry(66, bFixedDt));
  v.push_back(FlagEntry(67, bDiscreteSpecies));
  v.push_back(FlagEntry(68, bMonomerDimer));
  v.push_back(FlagEntry(69, bMonomerTrimer));
  v.push_back(FlagEntry(70, bMonomer124));
  v.push_back(FlagEntry(71, bNonidealSingle));
  // The setter is empty: the number stands for a combination of model flags, so storing it in one
  // global would not select the model.
  v.push_back(Custom(
      72, Kind::Code, [] { return static_cast<double>(ContinuousModelCode()); }, [](double) {}));
  v.back().name = "continuous model";
  v.push_back(FlagEntry(73, bConstantInitialDistribution));
  v.push_back(FlagEntry(74, bExperimentalInitialDistribution));
  v.push_back(FlagEntry(75, blocalFitTimeIndepNoise));
  v.push_back(FlagEntry(76, bAutoFEAlgorithm));
  v.push_back(FlagEntry(77, bAutoSGrid));
  // One number drives two flags: a 1 sets both bFitSimStartTime and bSedTimeOffset, and a 0 clears
  // both.
  v.push_back(Custom(
      78, Kind::Flag, [] { return bFitSimStartTime ? 1.0 : 0.0; },
      [](double x) { bFitSimStartTime = bSedTimeOffset = static_cast<std::uint8_t>(x); }));
  v.push_back(ValueEntry(79, xSimStartTime, "simulation start time"));
  v.push_back(FlagEntry(80, blocalFitRINoise));
  // bTimesFromW2t has no entry of its own. Reading a 1 sets bRampOmega and clears bTimesFromW2t,
  // and a 0 does the reverse, so the two end up as opposites.
  v.push_back(Custom(
      81, Kind::Flag, [] { return bRampOmega ? 1.0 : 0.0; },
      [](double x) {
        bRampOmega = static_cast<std::uint8_t>(x);
        bTimesFromW2t = bRampOmega ? 0 : 1;
      }));
  v.push_back(FlagEntry(82, bMonomer148));
  v.push_back(FlagEntry(83, bEquilibriumAnalysis));
  // The codes differ from entry 72: bCsff0 is 1 here and 3 there, bCsff0PlusDiscrete is 2 here and
  // 4 there. bContinuousModel plays no part in this one.
  v.push_back(Custom(
      84, Kind::Written, [] { return bCsff0               ? 1.0
                                     : bCsff0PlusDiscrete ? 2.0
                                                          : 0.0; }, [](double) {}));
  v.push_back(ValueEntry(85, ff0min, "f/f0 min"));
  v.push_back(ValueEntry(86, ff0max, "f/f0 max"));
  v.push_back(ValueEntry(87, ff0resolution, "f/f0 resolution"));
  v.push_back(ValueEntry(88, xReg2DWeight, "2d regularization"));
  // The value is kept in three places, its own global, pCompExtra[1] and fit slot 16, which have
  // to agree. Entry 8 also sets pCompExtra[1], so with rows applied in file order this later entry
  // wins. Entry 90 works the same way with pCompExtra[2], slot 17 and entry 17.
  v.push_back(Custom(
      89, Kind::Value, [] { return static_cast<double>(xDiscreteM); },
      [](double x) { xDiscreteM = pCompExtra[1] = pFitParams[16] = static_cast<float>(x); }));
  v.back().name = "M of the discrete species";
  v.push_back(Custom(
      90, Kind::Value, [] { return static_cast<double>(xDiscreteS); },
      [](double x) { xDiscreteS = pCompExtra[2] = pFitParams[17] = static_cast<float>(x); }));
  v.back().name = "s of the discrete species";
  v.push_back(FlagEntry(91, bAutoGridSize));
  v.push_back(ValueEntry(92, xMaxDcPerC, "points per sigma", NonNegative));
  // The grid limits are read together (parameter_file.cpp): the lower may not exceed the upper.
  v.push_back(IntEntry(93, nGridUpperLimit, "grid upper limit", NonNegative));
  // Rounding down makes a small negative number fail the test: -0.5 becomes -1 and is refused,
  // where truncation would give 0 and pass.
  v.back().kind = Kind::IntFloor;
  v.push_back(IntEntry(94, nGridLowerLimit, "grid lower limit", NonNegative));
  v.back().kind = Kind::IntFloor;
}

// Entries 95-117: the buffer mismatch.
void BufferMismatch(std::vector<Entry>& v) {
  v.push_back(FlagEntry(95, bBufferSedCorrection));
  // A file without this entry or entry 98 gets 1 for it; the other flags of this group fall back
  // to 0.
  v.push_back(FlagEntry(96, bBufSignalPositive, Missing::One));
  v.push_back(FlagEntry(97, bBufSignalNegative));
  // The setter allows two results: exactly 1 gives 1, and any other number, 0 and 0.5 included,
  // gives -1.
  v.push_back(Custom(
      98, Kind::Value, [] { return xBufSignalSign; }, [](double x) { xBufSignalSign = x == 1 ? 1 : -1; },
      Missing::One));
  v.push_back(FlagEntry(99, bSubtractBufferMismatch));
  v.push_back(ValueEntry(100, xBufD));
  v.push_back(ValueEntry(101, xBufMb));
  v.push_back(ValueEntry(102, xBufS));
  v.push_back(ValueEntry(103, xBufSignal));
  v.push_back(FlagEntry(104, bBufMeniscusDiff));
  v.push_back(ValueEntry(105, xBufMeniscusDiff));
  v.push_back(ValueEntry(106, xBufConcRatio));
  v.push_back(FlagEntry(107, bBufRefDiffers));
  v.push_back(ValueEntry(108, xBufRefD));
  v.push_back(ValueEntry(109, xBufRefMb));
  v.push_back(ValueEntry(110, xBufRefS));
  for (int k = 0; k < 7; ++k) v.push_back(FlagEntry(111 + k, pbBufFit[k]));
}

// Entries 118-186: resolution of the optics, zone and multiple-species models, fluorescence.
void SignalModel(std::vector<Entry>& v) {
  v.push_back(ValueEntry(118, xScannerSpeed));
  v.push_back(ValueEntry(119, xRadialConvolutionRange));
  v.push_back(FlagEntry(120, bSimulateTimeResolution));
  v.push_back(FlagEntry(121, bSimulateRadialResolution));
  v.push_back(FlagEntry(122, bZoneCentrifugation));
  v.push_back(FlagEntry(123, bZoneLsGStar));
  v.push_back(FlagEntry(124, bZoneCs));
  v.push_back(FlagEntry(125, bZoneComplement));
  v.push_back(ValueEntry(126, xZoneParam));
  v.push_back(FlagEntry(127, bFitZoneParam));
  v.push_back(FlagEntry(128, bNonidealMultiSpecies));
  v.push_back(FlagEntry(129, bSyntheticBoundary));
  // Ten pairs of flag and value from ExtraParams[25] to ExtraParams[34]: j = 0 gives entries 130
  // and 131, j = 9 gives 148 and 149. The rows refer to the elements themselves, so the array must
  // stay where it is.
  for (int j = 0; j < 10; ++j) {
    ExtraFitParam& term = ExtraParams[25 + j];
    v.push_back(FlagEntry(130 + 2 * j, term.bFit));
    v.push_back(ValueEntry(131 + 2 * j, term.x));
  }
  for (int s = 1; s <= 3; ++s) v.push_back(ValueEntry(149 + s, xMultiSpeciesExtinction[s]));
  v.push_back(FlagEntry(153, bFitRadialMagGradient));
  v.push_back(ValueEntry(154, xRadialMagFactor));
  v.push_back(FlagEntry(155, bRadialMagGradient));
  v.push_back(FlagEntry(156, bNonlinearDetection));
  v.push_back(ValueEntry(157, xNonlinearPower));
  v.push_back(ValueEntry(158, xNonlinearBaseline));
  v.push_back(FlagEntry(159, bFitNonlinearPower));
  v.push_back(FlagEntry(160, bFitPhotophysicsRate));
  v.push_back(ValueEntry(161, xPhotophysicsRate));
  v.push_back(FlagEntry(162, bTemporalSignalChange));
  v.push_back(FlagEntry(163, bFitConvolutionWidth));
  v.push_back(ValueEntry(164, xConvolutionWidth));
  v.push_back(FlagEntry(165, bRadialConvolution));
  v.push_back(FlagEntry(166, bFitShadowCone));
  v.push_back(ValueEntry(167, xShadowConeRadius));
  v.push_back(FlagEntry(168, bExcitationShadow));
  v.push_back(FlagEntry(169, bShowTransformed));
  v.push_back(ValueEntry(170, xConvolutionStdRange));
  v.push_back(FlagEntry(171, bPhotophysicsExp));
  v.push_back(FlagEntry(172, bCheckRotorAcceleration));
  v.push_back(FlagEntry(173, bFitPhotophysicsLimit));
  v.push_back(ValueEntry(174, xPhotophysicsLimit));
  v.push_back(FlagEntry(175, bLinearDrift));
  v.push_back(FlagEntry(176, bFitLinearDrift));
  // A file without the drift rate held the photophysical rate in percent.
  v.push_back(ValueEntry(177, xLinearDriftRate));
  v.push_back(FlagEntry(178, bJODepletion));
  v.push_back(FlagEntry(179, bFitJOs));
  v.push_back(FlagEntry(180, bFitJOD));
  v.push_back(FlagEntry(181, bFitJOAmplitude));
  v.push_back(FlagEntry(182, bFitJOks));
  v.push_back(ValueEntry(183, xJOs));
  // D in units of 1e-7 cm^2/s.
  v.push_back(Custom(
      184, Kind::Value, [] { return static_cast<double>(xJOD) * 1e7; },
      [](double x) { xJOD = static_cast<float>(x * 1e-7); }));
  v.push_back(ValueEntry(185, xJOAmplitude));
  v.push_back(ValueEntry(186, xJOLogKs));
  // Writes a constant 0 as the last line, which keeps the table at 188 rows; reading it changes
  // nothing.
  v.push_back(Custom(
      187, Kind::Written, [] { return 0.0; }, [](double) {}));
}

}  // namespace

// The first matching flag decides, so the order matters when several are set: bCsff0 together with
// bCsPlusDiscrete gives 3, not 2. With bContinuousModel off the other flags are not looked at.
int ContinuousModelCode() {
  if (!bContinuousModel) return 0;
  if (bCsff0) return 3;
  if (bCsff0PlusDiscrete) return 4;
  if (bCsScalingLaw) return 5;
  if (bFMScalingLaw) return 6;
  if (bCsPlusDiscrete) return 2;
  return 1;
}

std::vector<float> ReadNumbers(const std::string& path) {
  CVector file;
  file.ReadFromFile(path.c_str());
  return std::vector<float>(file.data, file.data + file.count);
}

// The bounds are worked out in double, since INT_MAX + 1 would overflow as an int. Both are
// exclusive: with a 32-bit int, -2147483648 passes and 2147483648 does not.
bool InIntRange(double v) {
  return v > static_cast<double>(INT_MIN) - 1 && v < static_cast<double>(INT_MAX) + 1;
}

// The row's own test sees the number after rounding, not the one stored. *value may already be
// written when the answer is false, so a caller must look at the result before using it.
bool Converted(const Entry& e, float stored, double* value) {
  const double v = stored;
  switch (e.kind) {
    case Kind::Flag:
      *value = v == 1 ? 1 : 0;
      // Leaves before the finite check and the row's test, so a flag is never refused: a stored
      // NaN, 0.9 or 2 reads as 0.
      return true;
    case Kind::Int:
    case Kind::IntFloor:
      if (!std::isfinite(v) || !InIntRange(v)) return false;
      *value = e.kind == Kind::Int ? std::trunc(v) : std::floor(v);
      break;
    default:
      if (!std::isfinite(v)) return false;
      *value = v;
      break;
  }
  return !e.usable || e.usable(*value);
}

const std::vector<Entry>& Entries() {
  // Built on the first call and kept until the program ends. The order of the groups is the order
  // of the file, so a row pushed out of turn would shift the ones after it.
  static const std::vector<Entry> entries = [] {
    std::vector<Entry> v;
    v.reserve(188);
    // Entry 0: how the file was written; the restore offer reads it, the reader does not.
    v.push_back(Custom(
        0, Kind::Written, [] { return 1.0; }, [](double) {}));
    for (int k = 1; k <= 4; ++k) Component(v, k);
    Model(v);
    BufferMismatch(v);
    SignalModel(v);
    return v;
  }();
  return entries;
}

}  // namespace tmpparams
