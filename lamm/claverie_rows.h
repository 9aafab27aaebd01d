#pragma once
// What the static-grid engine's sources share: the switch to the vector rows and the sizes of the
// wide layouts of a factorisation.

namespace claverie_rows {

// Doubles per block of 32 rows (claverie_blocks32.cpp): forward, 1/pivot and sub-diagonal/pivot of
// rows 0-3 of each group, what rows 2-4 owe to the row before it, the three steps' multipliers of
// the scan through the groups and what each group's last row owes to the row before the block;
// back alike.
constexpr int kWide32ForwardBlock = 120;
constexpr int kWide32BackBlock = 88;

#if defined(__x86_64__)
// The processor has AVX and the wide rows are not switched off (SetClaverieWideRows).
bool HasAvx();
// As HasAvx, with AVX-512 for the factorisation and the right-hand sides, not switched off
// (SetClaverieFactorAvx512).
bool HasFactorAvx512();
#endif

}  // namespace claverie_rows
