#pragma once
// The transfer buffer of the parameter dialog TParamsBox (command 212).  The main window keeps it
// as a member so that the dialog opens with the texts of its last use; InitParamsTransfer gives it
// its state at start-up.  Fields follow the dialog's controls in creation order: a check or radio
// state is a 32-bit 0/1, an edit text holds at most 14 characters and the terminator.  Each field
// is named after its control id; the roles of the ids depend on the model's dialog layout.
//
// GUI thread only.

#include <cstdint>

#include "platform/core/param_dialog.h"

constexpr int kParamsEditSize = 15;

struct ParamsTransferBuffer {
  // Components 1..4: included, fit flags of c, M|D and s, then their values.
  std::uint32_t st401, st402, st403, st404;
  char sz405[kParamsEditSize], sz406[kParamsEditSize], sz407[kParamsEditSize];
  std::uint32_t st408, st409, st410, st411;
  char sz412[kParamsEditSize], sz413[kParamsEditSize], sz414[kParamsEditSize];
  std::uint32_t st415, st416, st417, st418;
  char sz419[kParamsEditSize], sz420[kParamsEditSize], sz421[kParamsEditSize];
  std::uint32_t st422, st423, st424, st425;
  char sz426[kParamsEditSize], sz427[kParamsEditSize], sz428[kParamsEditSize];
  // Radio buttons: experimental / constant initial distribution.
  std::uint32_t st429, st430;
  // TI noise, RI noise, baseline.
  std::uint32_t st431, st455, st432;
  char sz433[kParamsEditSize];
  // Meniscus.
  std::uint32_t st434;
  char sz435[kParamsEditSize];
  // Bottom and the three further edits.
  std::uint32_t st436;
  char sz437[kParamsEditSize], sz438[kParamsEditSize], sz439[kParamsEditSize], sz440[kParamsEditSize];
  std::uint32_t st441, st442;
  char sz443[kParamsEditSize];
  std::uint32_t st444, st445, st446, st447, st448, st449, st450, st451, st452, st453, st454;
};

// The start-up state: the check marks 1, 1, 0, 1 of each component row, radio 430 on, 431 and
// 441 on, everything else clear and every text empty.
void InitParamsTransfer(ParamsTransferBuffer& buffer);

// The buffer's fields by control id (the layouts are resources/params_dialogs.h).  The edits carry
// no number test of their own: which texts must be numbers depends on the model, and the dialog
// checks them together with its other rules, in their order (app/params_box.h).
const platform::BindingTable<ParamsTransferBuffer>& ParamsBindings();
