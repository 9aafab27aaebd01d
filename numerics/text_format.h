#pragma once
// printf into a std::string of whatever length the values need: the program's composed texts
// (fit information rows, status lines) that the original fixed buffers would have cut.
//
// Thread: any.

#include <string>

std::string StringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
