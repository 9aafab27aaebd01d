#pragma once
// The transfer buffer of the time-to-equilibrium dialog TimeToEQPBox ("Parameters For Optimizing
// Time To Equilibrium").  The main window keeps it as a member; InitSimAppEqParamsBuffer empties
// it at start-up.  Fields follow the dialog's controls in creation order, named after their ids: an
// edit text holds at most 14 characters and the terminator, a check or radio state is a 32-bit 0/1.
//
// GUI thread only.

#include <cstdint>

constexpr int kSimAppEqEditSize = 15;

struct SimAppEqTransferBuffer {
  char sz628[kSimAppEqEditSize];  // bottom
  char sz627[kSimAppEqEditSize];  // meniscus or loading volume
  char sz616[kSimAppEqEditSize];  // right limit of the criterion
  char sz407[kSimAppEqEditSize];  // initial step
  char sz612[kSimAppEqEditSize];  // initial equilibrium speed
  char sz639[kSimAppEqEditSize];  // final equilibrium speed
  char sz421[kSimAppEqEditSize];  // history "up to [sec]"
  char sz629[kSimAppEqEditSize];  // temperature
  char sz834[kSimAppEqEditSize];  // density
  char sz835[kSimAppEqEditSize];  // viscosity (cP)
  std::uint32_t st832;            // initial equilibrium at ...
  char sz412[kSimAppEqEditSize];  // s of species 1
  char sz428[kSimAppEqEditSize];  // M of species 1
  char sz426[kSimAppEqEditSize];  // vbar of species 1
  char sz413[kSimAppEqEditSize];  // f/f0 of species 1
  std::uint32_t st621;            // use s
  std::uint32_t st620;            // use f/f0
  std::uint32_t st615;            // with a second species
  char sz406[kSimAppEqEditSize];  // fraction of species 2
  char sz405[kSimAppEqEditSize];  // s of species 2
  char sz414[kSimAppEqEditSize];  // M of species 2
  char sz420[kSimAppEqEditSize];  // vbar of species 2
  char sz427[kSimAppEqEditSize];  // f/f0 of species 2
  std::uint32_t st624;            // use s2
  std::uint32_t st625;            // use f/f0 2
  char sz614[kSimAppEqEditSize];  // max over-concentration
  char sz617[kSimAppEqEditSize];  // target rmsd
  char sz643[kSimAppEqEditSize];  // overspeed time (h)
  char sz619[kSimAppEqEditSize];  // number of speed parameters
  std::uint32_t st626;            // exponential parameterization
  char sz618[kSimAppEqEditSize];  // number of repeats
  std::uint32_t st924;            // continue the rpm(t) history
  std::uint32_t st623;            // save scans of the best prediction
  std::uint32_t st833;            // save as EQU method
  std::uint32_t st640;            // load new initial speed steps / just run a file
};

// Empty texts and clear states.
void InitSimAppEqParamsBuffer(SimAppEqTransferBuffer& buffer);

#include "platform/core/param_dialog.h"

// The solvent and the partial specific volumes the dialog shows (density g/ml, viscosity Pa s,
// vbar ml/g), which are defaults where the stored values are not set yet.
struct SimAppEqShownSolvent {
  float density = 0, viscosity = 0, vbar1 = 0, vbar2 = 0;
};

// Fills the buffer from the Fenk parameters in the formats of the dialog (the viscosity times 10,
// the overspeed time in hours).  640 shows bLoadNewHistory in the Fenk build, else bJustRunFile.
// The form with a solvent shows it in place of xDensity, xViscosity, xVbar1 and xVbar2.
void FillSimAppEqTransfer(SimAppEqTransferBuffer& buffer);
void FillSimAppEqTransfer(SimAppEqTransferBuffer& buffer, const SimAppEqShownSolvent& solvent);

// The buffer's fields by control id (layouts 942 and 926, resources/time_to_eq_dialogs.h): every
// edit must hold a number >= 0, the two s values (412, 405) a number of either sign.
const platform::BindingTable<SimAppEqTransferBuffer>& SimAppEqBindings();

// What the user asked for that would make the planned run impossible, after the field tests: a
// loading volume larger than the cell holds, a bottom not beyond the meniscus, a final speed or
// target of 0, fewer speed-law parameters than the law needs (2 exponential, 1 step law) or more
// than the file keeps, no optimization repeat (the planning would run none and keep its start
// vector) or more than the file keeps, or a frictional ratio of 0 from which s is to be computed.
// Empty when the values can be taken.
const char* SimAppEqEntryFault(const SimAppEqTransferBuffer& buffer);

// Takes the values of a confirmed buffer into the Fenk parameters: an entered meniscus beyond the
// bottom is a loading volume (MeniscusFromVolume); the viscosity is stored divided by 10, the
// overspeed time in seconds; 612 only while 832 is on; 640 sets bLoadNewHistory (and clears
// bJustRunFile) in the Fenk build, else bJustRunFile.  A new number of speed-law parameters
// discards pSpeedParams.
void TakeSimAppEqTransfer(const SimAppEqTransferBuffer& buffer);
