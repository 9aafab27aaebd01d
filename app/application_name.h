#pragma once
// The application object's own name, and the name the desktop shows for the program (its task-bar
// entry and window class).

inline constexpr const char kApplicationName[] = "ZADErazedaz";
inline constexpr const char kDesktopName[] = "Ravlen";
