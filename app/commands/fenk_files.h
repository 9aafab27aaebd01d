#pragma once
// The file questions of the planning commands (the Fenk mode's and Minimize Time to Equilibrium):
// the open and save dialogs on a proposed path, and the pick of a rotor speed file with the
// question for the parameter file saved beside it.  Defined in fenk_commands.cpp.
//
// GUI thread only.

#include <optional>
#include <string>

// An open (save == false: an existing file) or save dialog with title, starting in the folder of
// proposal with its name; no default extension.  The chosen path, or nothing on Cancel.
std::optional<std::string> AskPlanningFile(bool save, const std::string& proposal, const char* title);

// The open dialog "Pick Rotor Speed File" for szRotorSpeedFile; false (nothing changed) on Cancel.
// When "simparams.txt" lies in the folder of the picked file the question "also use associated
// simparams.txt file?" (caption "Pick Rotor Speed File"): *useParams is the answer and
// *paramFile that file's path (empty on no or without the file).
bool PickRotorSpeedFile(bool* useParams, std::string* paramFile);
