#pragma once
// The transfer buffer of the prior-knowledge dialog TMCDPriorParamsBox (dialog 776).  The main
// window keeps it as a member; InitPriorParamsBoxBuffer empties it at start-up.  A check state is
// a 32-bit 0/1; a row text holds at most 14 characters and the terminator.
//
// GUI thread only.

#include <cstdint>

#include "platform/core/param_dialog.h"

constexpr int kPriorEditSize = 15;
constexpr int kPriorFileNameSize = 1000;
constexpr int kPriorRows = 10;

struct PriorParamsTransferBuffer {
  char szFileName[kPriorFileNameSize];           // 777, shown only
  std::uint32_t stRowInUse[kPriorRows];          // 778-787 "peak #1" .. "peak #10"
  char szLocation[kPriorRows][kPriorEditSize];   // 788-797
  char szWidth[kPriorRows][kPriorEditSize];      // 798-807
  char szAmplitude[kPriorRows][kPriorEditSize];  // 808-817
  std::uint32_t stUsePrior;                      // 818
  std::uint32_t stFromFile;                      // 819
  std::uint32_t stFromPeaks;                     // 820
  std::uint32_t stLoadNewFile;                   // 821
  std::uint32_t stBoundaryTableFile;             // 822
  std::uint32_t stPeaksFromDistribution;         // 823
};

// Empty texts and clear states.
void InitPriorParamsBoxBuffer(PriorParamsTransferBuffer& buffer);

// Fills the buffer from the prior's state: 818 the prior switch; 777 "no filename selected" while
// no file was ever chosen, else the remembered path ("filename too long" from 999 characters on);
// 821, 822 off; of the sources 819 with a file prior in use, else 823 with the discrete-species
// prior, else 820 (none while the prior is off).  Peak entries whose amplitude is not positive are
// made free first; the rows before the first free entry are on and show location, width and
// amplitude as "%.3f ", that row and the later ones are off and show "0.000 ".
void FillPriorParamsTransfer(PriorParamsTransferBuffer& buffer);

// Takes the rows of a buffer confirmed with OK into the peak table: a row that is on sets its
// entry to its three numbers, a row that is off clears its entry; then entries whose amplitude is
// not positive are made free.
void ApplyPriorRows(const PriorParamsTransferBuffer& buffer);

// Whether the dialog may close: every location and width text is a number and every amplitude
// text a non-negative number (rows on or off).  The dialog refuses silently otherwise.
bool PriorRowsAreNumbers(const PriorParamsTransferBuffer& buffer);

// The buffer's fields by control id (layout: resource 776, resources/dialogs.h); no per-field
// tests, the whole-dialog check above does them.
const platform::BindingTable<PriorParamsTransferBuffer>& PriorParamsBindings();

// The dialog over the buffer, with the check above as its canClose.
platform::ParamDialog TMCDPriorParamsBox(PriorParamsTransferBuffer& buffer);
