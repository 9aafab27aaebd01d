#pragma once
// The menus and accelerator tables of the three build modes, as data: MENU_1 (analysis mode),
// MENU_MSTAR (M* mode) and MENU_FENK (Fenk mode); accelerator table 303 (analysis and M* modes) and
// 939 (Fenk mode).  Texts carry '&' before the underlined letter and '\t' before the shortcut
// hint; items marked checked or grayed start so when the menu is loaded.  The window builds its
// menu bar from these (platform::FrameWindow::SetMenuTable) and enables only the commands whose
// handlers it has.

#include "platform/core/menu_table.h"

const platform::MenuTable& MenuAnalysis();  // MENU_1
const platform::MenuTable& MenuMStar();     // MENU_MSTAR
const platform::MenuTable& MenuFenk();      // MENU_FENK

const platform::AccelTable& AcceleratorTable303();  // analysis and M* modes
const platform::AccelTable& AcceleratorTable939();  // Fenk mode
