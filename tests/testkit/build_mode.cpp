// The test programs are built in the analysis mode; a test of another mode sets these before it
// makes its window and restores them afterwards (testkit.h: BuildModeScope).

#include "platform/core/build_mode.h"

BuildMode nBuildMode = BuildMode::Analysis;
int bFenkMode = 0;
