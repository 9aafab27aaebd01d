#pragma once
// The transfer buffer of the prior-knowledge dialog TMCDPriorParamsBox (dialog 776).  The main
// window keeps it as a member; InitPriorParamsBoxBuffer empties it at start-up.  A check state is
// a 32-bit 0/1; a row text holds at most 14 characters and the terminator.
//
// GUI thread only.

#include <cstdint>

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
