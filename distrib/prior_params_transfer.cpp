/*
 * Carries the prior's settings between the program state and the dialog through a plain buffer of
 * texts and check states. FillPriorParamsTransfer writes the state into the buffer, the binding
 * table ties its fields to control ids, and ApplyPriorRows takes the peak rows back. The close
 * check has to pass before that, because ApplyPriorRows converts the texts without testing them.
 * Buffer rows count from 0, peak table entries from 1.
 */
#include "distrib/prior_params_transfer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "distrib/globals.h"
#include "distrib/priors.h"
#include "platform/core/prompts.h"
#include "resources/dialogs.h"

namespace {

using Buffer = PriorParamsTransferBuffer;
using RowTexts = char (Buffer::*)[kPriorRows][kPriorEditSize];

// Rounds to three decimals, so 4.5678 becomes "4.568 ", and cuts whatever exceeds the field.
void Show(char* field, double value) { std::snprintf(field, kPriorEditSize, "%.3f ", value); }

double Value(const char* text) { return LeadingNumber(text); }

// Row k's text of one column, bound to control id.
platform::FieldBinding RowText(int id, RowTexts column, int k) {
  platform::FieldBinding b;
  b.id = id;
  b.capacity = kPriorEditSize;
  // Captures the column and row instead of an address, so one shared table can serve whichever
  // buffer is passed in.
  b.get = [column, k](const void* buffer) {
    const char* text = (static_cast<const Buffer*>(buffer)->*column)[k];
    // The bounded length keeps the read inside the row even if its terminator is absent.
    return std::string(text, strnlen(text, kPriorEditSize));
  };
  b.set = [column, k](void* buffer, const std::string& value) {
    char* text = (static_cast<Buffer*>(buffer)->*column)[k];
    // Leaves one place for the terminator: of a 20-character entry the first 14 are stored.
    const std::size_t n = value.size() < kPriorEditSize - 1 ? value.size() : kPriorEditSize - 1;
    std::memcpy(text, value.data(), n);
    text[n] = '\0';
  };
  return b;
}

platform::FieldBinding RowState(int id, int k) {
  platform::FieldBinding b;
  b.id = id;
  b.get = [k](const void* buffer) {
    return std::string(static_cast<const Buffer*>(buffer)->stRowInUse[k] ? "1" : "0");
  };
  b.set = [k](void* buffer, const std::string& value) {
    static_cast<Buffer*>(buffer)->stRowInUse[k] = value == "1";
  };
  return b;
}

}  // namespace

void InitPriorParamsBoxBuffer(PriorParamsTransferBuffer& buffer) { std::memset(&buffer, 0, sizeof buffer); }

void FillPriorParamsTransfer(PriorParamsTransferBuffer& b) {
  b.stUsePrior = bUsePriorProbabilities ? 1 : 0;
  const char* name = !bPriorFileChosen                     ? "no filename selected"
                     : szRememberedPriorFile.size() >= 999 ? "filename too long"
                                                           : szRememberedPriorFile.c_str();
  std::snprintf(b.szFileName, sizeof b.szFileName, "%s", name);
  b.stLoadNewFile = b.stBoundaryTableFile = 0;
  const bool on = bUsePriorProbabilities != 0;
  const bool file = !szPriorFileName.empty();
  // At most one of the three sources is on: a file beats the discrete species, and these beat the
  // peak table.
  b.stFromFile = on && file;
  b.stPeaksFromDistribution = on && !file && bPriorFromDiscreteSpecies;
  b.stFromPeaks = on && !file && !bPriorFromDiscreteSpecies;
  // Has to run before the loop, which recognises a free entry by its negative width.
  FreeNonPositivePriorPeaks();
  bool free = false;
  for (int k = 1; k <= kPriorRows; ++k) {
    // Once set, free stays set: widths 0.2, -1, 0.3 switch on row 1 only. A width of 0 is not
    // free, it marks a delta peak.
    free = free || aPriorPeakWidth[k] < 0;
    const int r = k - 1;
    b.stRowInUse[r] = free ? 0 : 1;
    Show(b.szLocation[r], free ? 0 : aPriorPeakLocation[k]);
    Show(b.szWidth[r], free ? 0 : aPriorPeakWidth[k]);
    Show(b.szAmplitude[r], free ? 0 : aPriorPeakAmplitude[k]);
  }
}

void ApplyPriorRows(const PriorParamsTransferBuffer& b) {
  for (int k = 1; k <= kPriorRows; ++k) {
    const int r = k - 1;
    if (b.stRowInUse[r]) {
      aPriorPeakLocation[k] = Value(b.szLocation[r]);
      aPriorPeakWidth[k] = Value(b.szWidth[r]);
      aPriorPeakAmplitude[k] = Value(b.szAmplitude[r]);
    } else {
      ClearPriorPeak(k);
    }
  }
  // An amplitude of 0 passes the close check, so such a row is freed here after it was stored.
  FreeNonPositivePriorPeaks();
}

bool PriorRowsAreNumbers(const PriorParamsTransferBuffer& b) {
  for (int r = 0; r < kPriorRows; ++r)
    if (!IsNumber(b.szLocation[r]) || !IsNumber(b.szWidth[r]) || !IsNonNegativeNumber(b.szAmplitude[r]))
      return false;
  return true;
}

const platform::BindingTable<PriorParamsTransferBuffer>& PriorParamsBindings() {
  static const platform::BindingTable<Buffer> table = [] {
    platform::BindingTable<Buffer> t;
    t.fields.push_back(platform::TextField(777, &Buffer::szFileName));
    // The id blocks lie next to each other: row 9 gets 787 and the locations begin at 788. A
    // larger kPriorRows would make them overlap.
    for (int r = 0; r < kPriorRows; ++r) t.fields.push_back(RowState(778 + r, r));
    for (int r = 0; r < kPriorRows; ++r) t.fields.push_back(RowText(788 + r, &Buffer::szLocation, r));
    for (int r = 0; r < kPriorRows; ++r) t.fields.push_back(RowText(798 + r, &Buffer::szWidth, r));
    for (int r = 0; r < kPriorRows; ++r) t.fields.push_back(RowText(808 + r, &Buffer::szAmplitude, r));
    t.fields.push_back(platform::StateField(818, &Buffer::stUsePrior));
    t.fields.push_back(platform::StateField(819, &Buffer::stFromFile));
    t.fields.push_back(platform::StateField(820, &Buffer::stFromPeaks));
    t.fields.push_back(platform::StateField(821, &Buffer::stLoadNewFile));
    t.fields.push_back(platform::StateField(822, &Buffer::stBoundaryTableFile));
    t.fields.push_back(platform::StateField(823, &Buffer::stPeaksFromDistribution));
    return t;
  }();
  return table;
}

platform::ParamDialog TMCDPriorParamsBox(PriorParamsTransferBuffer& buffer) {
  platform::ParamDialog d;
  BuildParamDialog(Dialog776(), PriorParamsBindings(), buffer, &d);
  // The check holds a reference, so the buffer must outlive the returned dialog.
  d.canClose = [&buffer](platform::ParamDialog&) { return PriorRowsAreNumbers(buffer); };
  return d;
}
