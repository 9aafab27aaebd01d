#pragma once
// The transfer buffer of the buffer-mismatch dialog TBufferSedBox (dialogs 572 and 575, command
// 552).  The main window keeps it as a member; InitBufferSedTransfer zeroes it at start-up.  Fields
// follow the dialog's controls in creation order: a check state is a 32-bit 0/1, an edit text
// holds at most 14 characters and the terminator.
//
// GUI thread only.

#include <cstdint>

constexpr int kBufferSedEditSize = 15;

struct BufferSedTransferBuffer {
  std::uint32_t st553;             // turn on buffer mismatch model
  std::uint32_t st554;             // excess signal in sample side (hidden)
  std::uint32_t st555;             // excess signal in reference side (hidden)
  char sz556[kBufferSedEditSize];  // D or Mb of the buffer
  std::uint32_t st557;             // float it
  char sz558[kBufferSedEditSize];  // s of the buffer
  std::uint32_t st559;             // float it
  char sz560[kBufferSedEditSize];  // signal of the buffer
  std::uint32_t st561;             // float it
  std::uint32_t st562;             // with meniscus mismatch
  char sz563[kBufferSedEditSize];  // meniscus difference
  std::uint32_t st564;             // float it
  char sz565[kBufferSedEditSize];  // relative concentration
  std::uint32_t st566;             // float it
  std::uint32_t st567;             // different buffer in reference
  char sz568[kBufferSedEditSize];  // reference D or Mb
  std::uint32_t st569;             // float it
  char sz570[kBufferSedEditSize];  // reference s
  std::uint32_t st571;             // float it
};

// All states 0, all texts empty.
void InitBufferSedTransfer(BufferSedTransferBuffer& buffer);
