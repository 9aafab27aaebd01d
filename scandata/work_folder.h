#pragma once
// Where the work files of a loaded data set go: the parameter file (szTmpParsFile), the grid file
// of the continuous distributions (szSdistFile) and the notes file (szNotesFile) sit beside the
// scans, where the user finds them again, unless that folder cannot be written (an instrument
// export on a read-only share): then they go to the program's temp folder (szTempFolder), and the
// user is told so once per data folder rather than meeting an error box at every Run and Fit.
//
// Thread: GUI thread only (the loaders call it).

#include <functional>
#include <string>

// True when a file can be made in the folder (folder ends with a separator, "" is the current
// folder): a probe file is created there and removed at once.
bool FolderAcceptsFiles(const std::string& folder);

// Tests replace the probe, e.g. to make a folder refuse writes when they run as a user whom the
// permission bits do not stop; an empty function restores the real probe.  Returns the previous.
using FolderWriteProbe = std::function<bool(const std::string& folder)>;
FolderWriteProbe SetFolderWriteProbe(FolderWriteProbe probe);

// The folder for the work files of a data set in dataFolder: dataFolder itself when it accepts
// files, else the program's temp folder, with the one information box (caption "LOAD") "the data
// folder <folder> cannot be written to:\nwork files of this data set go to <temp folder>" the
// first time a load meets that folder.
std::string WorkFolderFor(const std::string& dataFolder);

// The folder a save dialog proposes when it would propose folder (a data folder, with or without
// its trailing separator): folder itself when it accepts files, else the program's temp folder
// (with a trailing separator exactly when folder has one), where the work files of such a data set
// go, so that no dialog proposes a folder the program knows it cannot write.  No box; "", a folder
// that does not exist and a program without a temp folder leave folder as it is.
std::string SaveFolderFor(const std::string& folder);
