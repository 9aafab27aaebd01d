#pragma once
// The build mode of the running program.  Each executable fixes it at build time (ravlen: the
// analysis mode, ravlen-mstar: the M* mode, fenk: the Fenk mode); nothing switches it at run time.
// The test programs set it before they make a window of the mode they test.

enum class BuildMode { Analysis = 0, MStar = 1, Fenk = 2 };

extern BuildMode nBuildMode;
// 1 in the Fenk build, 0 otherwise; a few routines ask for the mode at run time.
extern int bFenkMode;
