/*
 * Carries the Fenk parameters from the globals into the dialog's texts and states and back.
 * FillSimAppEqTransfer formats the globals, SimAppEqBindings ties each buffer field to its control
 * and text check, SimAppEqEntryFault tests the entries against each other, and
 * TakeSimAppEqTransfer parses them into the globals. Taking does no checks of its own, so it must
 * follow an empty fault text. A new parameter needs a place in the struct, the fill, the table and
 * the take.
 */
#include "equilibrium/sim_app_eq_transfer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "equilibrium/fenk_params.h"
#include "equilibrium/globals.h"
#include "numerics/nrutil.h"
#include "platform/core/build_mode.h"
#include "platform/core/prompts.h"

namespace {

using Buffer = SimAppEqTransferBuffer;

// The array reference carries the field's size into snprintf, so a text that is too long is cut to
// 14 characters and still terminated.
template <class... Args>
void Format(char (&field)[kSimAppEqEditSize], const char* format, Args... args) {
  std::snprintf(field, sizeof field, format, args...);
}

double Value(const char* text) { return LeadingNumber(text); }

std::uint32_t State(bool set) { return set ? 1u : 0u; }

// The meniscus the entry stands for: a loading volume when it exceeds the bottom.
double EnteredMeniscus(const Buffer& b) {
  // With a bottom of 7.2, an entry of 6.0 is a radius and 200 is a volume. An entry equal to the
  // bottom stays a radius, which SimAppEqEntryFault then refuses.
  const double bottom = Value(b.sz628), entry = Value(b.sz627);
  return entry > bottom ? MeniscusFromVolume(entry, bottom) : entry;
}

}  // namespace

// Zeroing the bytes works because the struct holds only character arrays and integers; a member
// with a constructor would be damaged by it.
void InitSimAppEqParamsBuffer(SimAppEqTransferBuffer& buffer) { std::memset(&buffer, 0, sizeof buffer); }

void FillSimAppEqTransfer(SimAppEqTransferBuffer& buffer) {
  FillSimAppEqTransfer(buffer, SimAppEqShownSolvent{xDensity, xViscosity, xVbar1, xVbar2});
}

void FillSimAppEqTransfer(SimAppEqTransferBuffer& b, const SimAppEqShownSolvent& solvent) {
  // The formats also limit what comes back: a speed of 12345.6 is shown as 12346, and confirming
  // the dialog unchanged stores 12346.
  Format(b.sz639, "%.0f", static_cast<double>(xFinalRpm));
  // 832 and 924 are opposite views of one flag, so a filled buffer has exactly one of them set.
  // The pairs 621/620 and 624/625 are built the same way.
  b.st832 = State(!bContinueHistory);
  Format(b.sz612, "%.0f", static_cast<double>(xInitialRpm));
  b.st924 = State(bContinueHistory);
  Format(b.sz421, "%.0f", static_cast<double>(xHistoryDuration));
  b.st640 = State(bFenkMode ? bLoadNewHistory : bJustRunFile);
  Format(b.sz617, "%.4f", static_cast<double>(xEpsilon));
  Format(b.sz616, "%.3f", static_cast<double>(xRightLimit));
  Format(b.sz614, "%.2f", static_cast<double>(xMaxOverConc));
  // Two decimals of an hour are steps of 36 s: 5000 s shows as 1.39 and is taken back as 5004 s.
  Format(b.sz643, "%.2f", static_cast<double>(xOverspeedTime) / 3600);
  b.st626 = State(bExponentialLaw);
  Format(b.sz619, "%d", nSpeedParams);
  Format(b.sz618, "%d", nRepeats);
  b.st623 = State(bSaveScans);
  b.st833 = State(bSaveEqu);
  Format(b.sz627, "%.3f", static_cast<double>(xMeniscus));
  Format(b.sz628, "%.3f", static_cast<double>(xBottom));
  Format(b.sz407, "%.3f", static_cast<double>(xInitialStep));
  Format(b.sz428, "%.0f", static_cast<double>(xM1));
  Format(b.sz426, "%.3f", static_cast<double>(solvent.vbar1));
  b.st621 = State(!bUseFf01);
  Format(b.sz412, "%.3f", static_cast<double>(xS1));
  b.st620 = State(bUseFf01);
  Format(b.sz413, "%.2f", static_cast<double>(xFf01));
  b.st615 = State(bSecondSpecies);
  Format(b.sz406, "%.2f", static_cast<double>(xFraction2));
  Format(b.sz414, "%.0f", static_cast<double>(xM2));
  Format(b.sz420, "%.3f", static_cast<double>(solvent.vbar2));
  b.st624 = State(!bUseFf02);
  Format(b.sz405, "%.3f", static_cast<double>(xS2));
  b.st625 = State(bUseFf02);
  Format(b.sz427, "%.2f", static_cast<double>(xFf02));
  Format(b.sz629, "%.0f", static_cast<double>(xSimTemperature));
  Format(b.sz835, "%.6f", static_cast<double>(solvent.viscosity) * 10);
  Format(b.sz834, "%.6f", static_cast<double>(solvent.density));
}

const platform::BindingTable<SimAppEqTransferBuffer>& SimAppEqBindings() {
  using platform::StateField;
  using platform::TextField;
  const auto nonNegative = IsNonNegativeNumber;
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid. It holds member pointers, not addresses, and thus serves any buffer. The s fields 412
  // and 405 accept negative numbers because a floating species has a negative s.
  static const platform::BindingTable<Buffer> table{{
      TextField(628, &Buffer::sz628, nonNegative),
      TextField(627, &Buffer::sz627, nonNegative),
      TextField(616, &Buffer::sz616, nonNegative),
      TextField(407, &Buffer::sz407, nonNegative),
      TextField(612, &Buffer::sz612, nonNegative),
      TextField(639, &Buffer::sz639, nonNegative),
      TextField(421, &Buffer::sz421, nonNegative),
      TextField(629, &Buffer::sz629, nonNegative),
      TextField(834, &Buffer::sz834, nonNegative),
      TextField(835, &Buffer::sz835, nonNegative),
      StateField(832, &Buffer::st832),
      TextField(412, &Buffer::sz412, IsNumber),
      TextField(428, &Buffer::sz428, nonNegative),
      TextField(426, &Buffer::sz426, nonNegative),
      TextField(413, &Buffer::sz413, nonNegative),
      StateField(621, &Buffer::st621),
      StateField(620, &Buffer::st620),
      StateField(615, &Buffer::st615),
      TextField(406, &Buffer::sz406, nonNegative),
      TextField(405, &Buffer::sz405, IsNumber),
      TextField(414, &Buffer::sz414, nonNegative),
      TextField(420, &Buffer::sz420, nonNegative),
      TextField(427, &Buffer::sz427, nonNegative),
      StateField(624, &Buffer::st624),
      StateField(625, &Buffer::st625),
      TextField(614, &Buffer::sz614, nonNegative),
      TextField(617, &Buffer::sz617, nonNegative),
      TextField(643, &Buffer::sz643, nonNegative),
      TextField(619, &Buffer::sz619, nonNegative),
      StateField(626, &Buffer::st626),
      TextField(618, &Buffer::sz618, nonNegative),
      StateField(924, &Buffer::st924),
      StateField(623, &Buffer::st623),
      StateField(833, &Buffer::st833),
      StateField(640, &Buffer::st640),
  }};
  return table;
}

const char* SimAppEqEntryFault(const SimAppEqTransferBuffer& b) {
  const double bottom = Value(b.sz628), entry = Value(b.sz627);
  // The volume is tested before EnteredMeniscus converts it, so that the conversion below sees
  // only a volume that fits.
  if (entry > bottom && !VolumeFitsCell(entry, bottom)) return "the loading volume exceeds the cell";
  if (!(bottom > EnteredMeniscus(b))) return "the bottom is not beyond the meniscus";
  if (!(Value(b.sz639) > 0)) return "the final speed is 0";
  if (!(Value(b.sz617) > 0)) return "the target rmsd is 0";
  // Rounded down exactly as TakeSimAppEqTransfer does, so the number tested is the number stored:
  // 1.9 counts as 1, enough for the step law but not for the exponential law.
  const double params = std::floor(Value(b.sz619));
  if (params < (b.st626 ? 2 : 1) || params > kMaxSpeedParams) return "the speed law needs other parameters";
  const double repeats = std::floor(Value(b.sz618));
  if (repeats < 1 || repeats > kMaxRepeats) return "the repeats lie outside what the optimizer runs";
  // Only the "use s" state decides, here and in TakeSimAppEqTransfer; 620 and 625 are shown but
  // not read back. The species 2 test below applies whether or not 615 is set.
  if (!b.st621 && !(Value(b.sz413) > 0)) return "s of species 1 from a frictional ratio of 0";
  if (!b.st624 && !(Value(b.sz427) > 0)) return "s of species 2 from a frictional ratio of 0";
  return "";
}

void TakeSimAppEqTransfer(const SimAppEqTransferBuffer& b) {
  auto f = [](const char* text) { return static_cast<float>(Value(text)); };
  auto whole = [](const char* text) { return static_cast<int>(std::floor(Value(text))); };
  xFinalRpm = f(b.sz639);
  bContinueHistory = b.st924 ? 1 : 0;
  // 832 wins if both states are set. When it is clear, xInitialRpm keeps its earlier value.
  if (b.st832) {
    bContinueHistory = 0;
    xInitialRpm = f(b.sz612);
  }
  xHistoryDuration = f(b.sz421);
  if (bFenkMode) {
    bLoadNewHistory = b.st640 ? 1 : 0;
    // BuildSpeedSteps reads a file whenever bJustRunFile is set, so a value left over from before
    // must not survive where 640 means something else.
    bJustRunFile = 0;
  } else {
    bJustRunFile = b.st640 ? 1 : 0;
  }
  xEpsilon = f(b.sz617);
  xRightLimit = f(b.sz616);
  xMaxOverConc = f(b.sz614);
  xOverspeedTime = f(b.sz643) * 3600;
  bExponentialLaw = b.st626 ? 1 : 0;
  const int speedParams = whole(b.sz619);
  // The old vector has to be freed before nSpeedParams changes, since free_vector needs the bounds
  // it was allocated with. An unchanged count keeps the present parameters.
  if (speedParams != nSpeedParams && pSpeedParams) {
    free_vector(pSpeedParams, 1, nSpeedParams);
    pSpeedParams = nullptr;
  }
  nSpeedParams = speedParams;
  nRepeats = whole(b.sz618);
  bSaveScans = b.st623 ? 1 : 0;
  bSaveEqu = b.st833 ? 1 : 0;
  xBottom = f(b.sz628);
  // Uses the bottom from the buffer, not the global, so it does not depend on xBottom being stored
  // first.
  xMeniscus = static_cast<float>(EnteredMeniscus(b));
  xInitialStep = f(b.sz407);
  xM1 = f(b.sz428);
  xVbar1 = f(b.sz426);
  bUseFf01 = b.st621 ? 0 : 1;
  xS1 = f(b.sz412);
  xFf01 = f(b.sz413);
  bSecondSpecies = b.st615 ? 1 : 0;
  // The values of species 2 are stored even when it is switched off, so they reappear when the
  // dialog is filled again.
  xFraction2 = f(b.sz406);
  xM2 = f(b.sz414);
  xVbar2 = f(b.sz420);
  bUseFf02 = b.st624 ? 0 : 1;
  xS2 = f(b.sz405);
  xFf02 = f(b.sz427);
  xSimTemperature = f(b.sz629);
  // Undoes the factor 10 of FillSimAppEqTransfer, so 1.002 in the field is stored as 0.1002; the
  // two factors must change together.
  xViscosity = f(b.sz835) * 0.1f;
  xDensity = f(b.sz834);
}
