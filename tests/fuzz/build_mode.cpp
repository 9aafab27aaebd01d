// The fuzz targets read files as the analysis program does (each program defines its mode).

#include "platform/core/build_mode.h"

BuildMode nBuildMode = BuildMode::Analysis;
int bFenkMode = 0;
