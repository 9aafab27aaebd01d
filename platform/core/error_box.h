#pragma once
// The shared error box.  Every subsystem reports a failed condition through ErrorBox; the main
// window installs the handler that plays the error sound, shows the box (caption "Error",
// information icon) and, for a fatal error, asks the program to end once the caller has wound
// down.  Without an installed handler the box goes straight to the dialog host.
//
// Safe from any thread: off the GUI thread the box is handed to the GUI thread and the call
// returns at once.

#include <functional>
#include <string>

void ErrorBox(const char* text, int fatal);

namespace platform {

using ErrorBoxHandler = std::function<void(const std::string& text, bool fatal)>;
// Installs a handler and returns the previous one.
ErrorBoxHandler SetErrorBoxHandler(ErrorBoxHandler handler);

// The behaviour without a handler: the box through the dialog host, then a quit request when
// fatal.
void ShowPlainErrorBox(const std::string& text, bool fatal);

}  // namespace platform
