#pragma once
// The window icons of the build modes, by their resource numbers: 304 and 305 (large and small,
// analysis and M* modes), 930 and 931 (large and small, Fenk mode).  They are drawn, not loaded.

#include <QIcon>

QIcon ProgramIcon(int id);
