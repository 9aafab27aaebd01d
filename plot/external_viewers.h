#pragma once
// The external plot viewers: six programs of one viewer set, kept in the "bin" sub-folder of the
// program folder, each started by a command of the "Plot" menu with a command line of numbers.
// At start the program looks for them once; the menu items of missing viewers are removed.
//
// Thread: the GUI thread.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kViewerCount = 6;

// Executable names of the viewer set, viewer 1..6 at index 0..5 (an installation setting):
// 3-D data, sedimentation movie, data-fit-residuals, data-fit-residuals-distribution,
// size-and-shape, triangulated structure.
extern const std::array<const char*, kViewerCount> kViewerExeNames;
// The commands that start viewer 1..6 (878..883).
extern const std::array<int, kViewerCount> kViewerCommands;
// The number every viewer of the set expects as its second argument.
inline constexpr int kViewerCode = 2718;

// Vimbo, the plotting program: its executable in the sub-folder "Vimbo" of the program folder (an
// installation setting like the viewers' names).  It is looked for only when it is started.
inline constexpr const char* kVimboFolder = "Vimbo";
inline constexpr const char* kVimboExeName = "Vimbo.exe";
// programFolder ends with '/'.
std::string VimboExePath(const std::string& programFolder);

// The kind of the loaded scans that the viewers are told: 3 fluorescence (before interference),
// 2 interference, 1 absorbance and the others.
int ViewerDataKind();

// Paths of the viewers and whether each exists, filled by FindExternalViewers.
extern std::array<std::string, kViewerCount> szViewerExe;
extern std::array<std::uint8_t, kViewerCount> bViewerPresent;

// Builds the viewers' paths in programFolder + "bin/" (the folder ends with '/'), records which
// exist and returns the commands of the missing ones.
std::vector<int> FindExternalViewers(const std::string& programFolder);
