#pragma once
// The text editor that shows a scan, a report or a log to the user.
//
// The setting is a program and its arguments; the file to open is appended as the last argument
// and the program starts from an argument list, never through a shell.  Without a program the
// desktop's handler for text files opens the file.  The application takes the program from the
// environment variable RAVLEN_TEXT_EDITOR when it is set.
//
// Thread: GUI thread.

#include <string>
#include <vector>

#include "platform/core/services.h"

namespace platform {

struct TextEditorSetting {
  std::string program;            // empty: the desktop's handler for text files
  std::vector<std::string> args;  // before the file name
};

void SetTextEditor(const TextEditorSetting& setting);
TextEditorSetting TextEditor();

// Opens the file in the editor without waiting for it.  started is false when neither the
// program nor the desktop could open it (error tells why); nothing is shown to the user.
LaunchResult OpenInTextEditor(const std::string& path);

}  // namespace platform
